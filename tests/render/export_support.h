#pragma once
// Shared by the export tests: PDFs rasterised with pdftoppm, SVGs with rsvg-convert, page sizes
// from pdfinfo, and every symbol on an image decoded with ZXing.
#include <ZXing/ReadBarcode.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace kavelo::test {

// A path in a fresh directory of its own.
inline std::string freshPath(const std::string& name) {
    return tempDir() + "/" + name;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Standard output of a shell command; the exit status in `status`.
inline std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int rc = pclose(pipe);
    if (status) *status = rc;
    return out;
}

// Every page of the PDF as an image at the given resolution, in page order.
inline std::vector<QImage> rasterisePdf(const std::string& pdf, int dpi = 300) {
    const std::string file = freshPath("doc.pdf");
    writeFile(file, pdf);
    const std::string folder = file.substr(0, file.find_last_of('/'));
    run("pdftoppm -r " + std::to_string(dpi) + " -png '" + file + "' '" + folder + "/page' 2>&1");
    QDir dir(QString::fromStdString(folder));
    // pdftoppm pads the page numbers to one width, so the names sort in page order.
    const QStringList names = dir.entryList({"page-*.png"}, QDir::Files, QDir::Name);
    std::vector<QImage> pages;
    for (const QString& name : names) pages.emplace_back(dir.filePath(name));
    return pages;
}

// The SVG drawn `widthPx` pixels wide on white.
inline QImage rasteriseSvg(const std::string& svg, int widthPx = 1200) {
    const std::string file = freshPath("doc.svg");
    writeFile(file, svg);
    const std::string png = file + ".png";
    run("rsvg-convert -b white -w " + std::to_string(widthPx) + " -o '" + png + "' '" + file + "' 2>&1");
    return QImage(QString::fromStdString(png));
}

struct PageSize {
    double widthPt = 0;
    double heightPt = 0;
};

// The page sizes pdfinfo reports, in page order.
inline std::vector<PageSize> pdfPageSizes(const std::string& pdf) {
    const std::string file = freshPath("info.pdf");
    writeFile(file, pdf);
    const std::string info = run("pdfinfo -f 1 -l 100000 '" + file + "' 2>/dev/null");
    std::vector<PageSize> sizes;
    const std::regex line(R"(Page\s+\d+\s+size:\s+([0-9.]+)\s+x\s+([0-9.]+)\s+pts)");
    for (std::sregex_iterator it(info.begin(), info.end(), line), end; it != end; ++it)
        sizes.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    if (sizes.empty()) {  // a one-page document is reported without a page number
        const std::regex single(R"(Page size:\s+([0-9.]+)\s+x\s+([0-9.]+)\s+pts)");
        std::smatch m;
        if (std::regex_search(info, m, single)) sizes.push_back({std::stod(m[1]), std::stod(m[2])});
    }
    return sizes;
}

inline QImage padded(const QImage& image, int border) {
    QImage out(image.width() + 2 * border, image.height() + 2 * border, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(border, border, image);
    return out;
}

inline std::string withIdentifier(const ZXing::Result& r) {
    const std::string id = r.symbologyIdentifier();
    return id == "]C1" || id == "]d2" || id == "]Q3" ? id + r.text() : r.text();
}

// The symbols ZXing finds on the image, each with the symbology identifier in front for GS1 data,
// sorted: every QR Code and Data Matrix, and one linear symbol (ZXing 1.4 asserts when it compares
// linear results of a multi-symbol search, so linear symbols are read one per image).
inline std::vector<std::string> decodeAll(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    std::vector<std::string> texts;
    ZXing::DecodeHints matrix;
    matrix.setTryHarder(true);
    matrix.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::DataMatrix);
    matrix.setMaxNumberOfSymbols(255);
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, matrix))
        if (r.isValid()) texts.push_back(withIdentifier(r));
    ZXing::DecodeHints linear;
    linear.setTryHarder(true);
    linear.setFormats(ZXing::BarcodeFormat::LinearCodes);
    const ZXing::Result r = ZXing::ReadBarcode(view, linear);
    if (r.isValid()) texts.push_back(withIdentifier(r));
    std::sort(texts.begin(), texts.end());
    return texts;
}

}  // namespace kavelo::test
