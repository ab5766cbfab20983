#pragma once
// Shared by the render tests: a QGuiApplication for the whole test run, an independent PNG reader
// (libpng for pixels and pHYs, zlib for the per-row filter bytes) and a ZXing decoder.
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kavelo::test {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "render_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};

inline ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

struct PngFile {
    bool ok = false;
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = 0;
    bool hasPhys = false;
    png_uint_32 physX = 0, physY = 0;
    int physUnit = -1;
    std::vector<int> rowFilters;  // the filter byte in front of every row
    QImage image;                 // the decoded pixels, RGBA
};

inline PngFile readPng(const std::string& bytes) {
    PngFile f;
    // Header fields and pHYs through the classic reader.
    struct Reader {
        const std::string* bytes;
        std::size_t pos;
    } reader{&bytes, 8};
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) return f;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngFile{};
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t n) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        if (r->pos + n > r->bytes->size()) png_error(p, "short read");
        std::memcpy(out, r->bytes->data() + r->pos, n);
        r->pos += n;
    });
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    f.width = static_cast<int>(png_get_image_width(png, info));
    f.height = static_cast<int>(png_get_image_height(png, info));
    f.bitDepth = png_get_bit_depth(png, info);
    f.colourType = png_get_color_type(png, info);
    int unit = 0;
    if (png_get_pHYs(png, info, &f.physX, &f.physY, &unit)) {
        f.hasPhys = true;
        f.physUnit = unit;
    }
    QImage image(f.width, f.height, QImage::Format_RGBA8888);
    if (f.colourType == PNG_COLOR_TYPE_RGB_ALPHA && f.bitDepth == 8)
        for (int y = 0; y < f.height; ++y) png_read_row(png, image.scanLine(y), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    f.image = image;

    // Filter bytes: inflate the IDAT stream and read the first byte of every row.
    std::string idat;
    std::size_t pos = 8;
    while (pos + 12 <= bytes.size()) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
        const std::size_t len = (std::size_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
        const std::string type(bytes.data() + pos + 4, 4);
        if (type == "IDAT") idat.append(bytes.data() + pos + 8, len);
        pos += 12 + len;
    }
    const std::size_t stride = 1 + std::size_t(f.width) * 4;
    std::vector<unsigned char> raw(stride * f.height);
    uLongf rawLen = raw.size();
    if (uncompress(raw.data(), &rawLen, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) == Z_OK &&
        rawLen == raw.size())
        for (int y = 0; y < f.height; ++y) f.rowFilters.push_back(raw[y * stride]);
    f.ok = true;
    return f;
}

// The decoded text, with the symbology identifier in front for GS1 symbols; empty when nothing was read.
inline std::string decode(const QImage& image, ZXing::BarcodeFormats formats = {}) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setFormats(formats);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return {};
    const std::string id = result.symbologyIdentifier();
    if (id == "]C1" || id == "]d2" || id == "]Q3") return id + result.text();
    return result.text();
}

}  // namespace kavelo::test
