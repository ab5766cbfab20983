#include "render/raster_renderer.h"

#include <zlib.h>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "core/errors.h"
#include "core/sizing/dpi.h"
#include "core/sizing/logo_geometry.h"
#include "core/sizing/raster_budget.h"
#include "core/symbols/barcode_factory.h"
#include "core/symbols/layout.h"
#include "core/text.h"
#include "render/element_painter.h"
#include "render/glyph_masks.h"

namespace kavelo {

namespace {

double dotsOf(double mm, double dpi) {
    return mm / 25.4 * dpi;
}

// The caption band under an image, laid out before anything is allocated so that the whole image is
// allocated once, at its final size. The text is laid out against an image of the result's resolution,
// so that the measured height is the drawn height.
class CaptionBand {
public:
    CaptionBand(const LabelCaption& caption, long long imageWidth, double dpi)
        : measure_(1, 1, QImage::Format_RGB32),
          gap_(Dpi::dots(2.5, dpi)),
          bottom_(Dpi::dots(1.5, dpi)),
          wrapWidth_(std::max(1.0, static_cast<double>(imageWidth) - 2 * dotsOf(1.5, dpi))) {
        doc_.documentLayout()->setPaintDevice(&measure_);
        doc_.setDocumentMargin(0);
        QTextOption option;
        option.setAlignment(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);  // a URL has no spaces to break at
        doc_.setDefaultTextOption(option);
        doc_.setDefaultFont(monospaceFont(dotsOf(2.2, dpi), &measure_));
        // Up to this size the painter draws glyphs from its own cache, which is fast already.
        constexpr double kPainterCachesGlyphsUpTo = 64;
        masks_ = dotsOf(2.2, dpi) > kPainterCachesGlyphsUpTo;
        doc_.setTextWidth(wrapWidth_);
        QTextCursor cursor(&doc_);
        QTextBlockFormat block;
        block.setAlignment(Qt::AlignHCenter);
        block.setLineHeight(130, QTextBlockFormat::ProportionalHeight);
        cursor.setBlockFormat(block);
        QTextCharFormat regular;
        regular.setForeground(Qt::black);
        regular.setFontWeight(QFont::Normal);
        QTextCharFormat bold = regular;
        bold.setFontWeight(QFont::Bold);
        if (!caption.text.empty()) cursor.insertText(QString::fromStdString(caption.text), regular);
        if (!caption.boldTail.empty()) cursor.insertText(QString::fromStdString(caption.boldTail), bold);
        textHeight_ = static_cast<long long>(std::ceil(doc_.size().height()));
    }

    // Dots the band adds under the image.
    long long height() const { return gap_ + textHeight_ + bottom_; }

    // Draws the text under an image of imageWidth × imageHeight already painted at the origin.
    void paint(QPainter& painter, long long imageWidth, long long imageHeight) {
        const QPointF origin((static_cast<double>(imageWidth) - wrapWidth_) / 2,
                             static_cast<double>(imageHeight + gap_));
        QImage* image = painter.device() && painter.device()->devType() == QInternal::Image
                            ? static_cast<QImage*>(painter.device())
                            : nullptr;
        const QTransform t = painter.deviceTransform();
        const bool blendable =
            image && (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_Grayscale8);
        if (masks_ && blendable && t.type() <= QTransform::TxTranslate && !painter.hasClipping() &&
            painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver) {
            // The painter draws into this very buffer; the blend goes through constBits so that the
            // image is never detached from under it.
            QImage view(const_cast<uchar*>(image->constBits()), image->width(), image->height(), image->bytesPerLine(),
                        image->format());
            GlyphMasks().paint(doc_, view, origin + QPointF(t.dx(), t.dy()));
            return;
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(origin);
        doc_.drawContents(&painter);
        painter.restore();
    }

private:
    QImage measure_;
    QTextDocument doc_;
    long long gap_, bottom_;
    double wrapWidth_;
    long long textHeight_ = 0;
    bool masks_ = false;
};

// Paints laid-out elements as paintElements does, but writes every bar that lies on whole dots
// straight into the image's pixels: a print-resolution symbol has tens of thousands of runs, and a
// painter fill per run costs more than the pixels it sets. The pixels are the ones the painter would
// set for such a bar (an opaque colour over the whole dots, nothing at the edges); anything else
// (texts, bars off the dot grid, a painter that clips, scales or blends) still goes through the painter.
void paintElementsOnDots(QPainter& painter, const std::vector<LayoutElement>& elements,
                         const QColor& colour = Qt::black) {
    QImage* image = painter.device() && painter.device()->devType() == QInternal::Image
                        ? static_cast<QImage*>(painter.device())
                        : nullptr;
    const QTransform t = painter.deviceTransform();
    const bool direct =
        image &&
        (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
         image->format() == QImage::Format_ARGB32_Premultiplied || image->format() == QImage::Format_Grayscale8) &&
        t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy()) &&
        !painter.hasClipping() && painter.opacity() == 1.0 &&
        painter.compositionMode() == QPainter::CompositionMode_SourceOver && colour.alpha() == 255;
    if (!direct) {
        paintElements(painter, elements, colour);
        return;
    }
    // The painter draws into this very buffer; constBits never detaches it from under the painter.
    auto* bits = const_cast<uchar*>(image->constBits());
    const qsizetype stride = image->bytesPerLine();
    const QRgb pixel = colour.rgba();
    const bool grey = image->format() == QImage::Format_Grayscale8;
    const auto greyPixel = static_cast<uchar>(qGray(pixel));
    const double w = image->width(), h = image->height();
    for (const LayoutElement& e : elements) {
        const auto* bar = std::get_if<BarElement>(&e);
        if (!bar) {
            paintText(painter, std::get<TextElement>(e), colour);
            continue;
        }
        if (!bar->black) continue;
        const double x0 = bar->left + t.dx(), y0 = bar->top + t.dy();
        const double x1 = x0 + bar->width, y1 = y0 + bar->height;
        if (x0 != std::floor(x0) || y0 != std::floor(y0) || x1 != std::floor(x1) || y1 != std::floor(y1)) {
            painter.fillRect(QRectF(bar->left, bar->top, bar->width, bar->height), colour);
            continue;
        }
        const auto left = static_cast<qsizetype>(std::clamp(x0, 0.0, w));
        const auto right = static_cast<qsizetype>(std::clamp(x1, 0.0, w));
        const auto top = static_cast<qsizetype>(std::clamp(y0, 0.0, h));
        const auto bottom = static_cast<qsizetype>(std::clamp(y1, 0.0, h));
        for (qsizetype y = top; y < bottom; ++y) {
            if (grey) {
                std::fill(bits + y * stride + left, bits + y * stride + right, greyPixel);
                continue;
            }
            auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
            std::fill(row + left, row + right, pixel);
        }
    }
}

using Byte = unsigned char;

// A print-resolution image is tens of megabytes, and touching it a page at a time made the first
// fill cost more in page faults than in pixels: ask for huge pages where the kernel gives them on
// request. Only advice, and only for the pages wholly inside the buffer.
void preferHugePages([[maybe_unused]] QImage& image) {
#ifdef __linux__
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t kWorthIt = std::size_t{8} << 20;
    const auto bytes = static_cast<std::size_t>(image.sizeInBytes());
    if (bytes < kWorthIt || page == 0) return;
    const auto start = reinterpret_cast<std::uintptr_t>(image.bits());
    const std::uintptr_t from = (start + page - 1) / page * page, to = (start + bytes) / page * page;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

void putU32(std::string& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    out.append(b, 4);
}

void putChunk(std::string& out, const char* type, const char* data, std::size_t length) {
    putU32(out, static_cast<std::uint32_t>(length));
    const std::size_t start = out.size();
    out.append(type, 4);
    out.append(data, length);
    putU32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(length + 4))));
}

// A raw deflate stream at zlib's default level; the caller writes the zlib header and checksum.
class Deflater {
public:
    Deflater() {
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void write(const Byte* data, std::size_t length, int flush, std::string& out) {
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(length);
        do {
            const std::size_t at = out.size();
            out.resize(at + kSlice);
            z_.next_out = reinterpret_cast<Bytef*>(out.data() + at);
            z_.avail_out = kSlice;
            if (deflate(&z_, flush) == Z_STREAM_ERROR) throw Error("PNG encoding failed");
            out.resize(at + kSlice - z_.avail_out);
        } while (z_.avail_out == 0);
    }

private:
    static constexpr uInt kSlice = 1u << 16;
    z_stream z_{};
};

// The rows of an image, or of a part of it, as PNG scanlines (filter byte 4, Paeth, then RGBA), as a
// raw deflate stream; encodePng puts the zlib header and checksum around the parts. A row equal to the one above
// filters to nothing but zeros, and a tall symbol is mostly such rows (every module is many dots high), so a run of
// them is not deflated again and again: the stream is flushed (Z_FULL_FLUSH: byte-aligned, nothing after it refers
// back) and the run is copied in from pieces of 2^k zero rows, each deflated once at the same level and ending in a
// full flush itself. The result is one ordinary zlib stream that any inflater reads.
class ScanlineStream {
public:
    explicit ScanlineStream(std::size_t rowBytes) : zero_(rowBytes + 1, 0) {
        zero_[0] = 4;
        zeroAdler_ = adler32(1, zero_.data(), static_cast<uInt>(zero_.size()));
    }

    void row(const Byte* scanline) {
        flushZeros();
        main_.write(scanline, zero_.size(), Z_NO_FLUSH, out_);
        adler_ = adler32(adler_, scanline, static_cast<uInt>(zero_.size()));
        length_ += zero_.size();
    }
    void zeroRow() {
        ++pendingZeros_;
        length_ += zero_.size();
    }

    // Ends this part: with the final block, or with a full flush that a following part can continue
    // from (it refers back to nothing before it).
    void finish(bool last) {
        flushZeros();
        main_.write(nullptr, 0, last ? Z_FINISH : Z_FULL_FLUSH, out_);
    }
    std::string& bytes() { return out_; }
    uLong adler() const { return adler_; }
    unsigned long long length() const { return length_; }

private:
    struct Piece {
        std::string bytes;
        uLong adler = 1;
    };
    // Fewer zero rows than this go through the main stream: a flush is a few bytes, and it forgets the
    // window the next row would have matched against.
    static constexpr long long kRunOfPieces = 8;

    void flushZeros() {
        const long long n = std::exchange(pendingZeros_, 0);
        if (n < kRunOfPieces) {
            for (long long i = 0; i < n; ++i) {
                main_.write(zero_.data(), zero_.size(), Z_NO_FLUSH, out_);
                adler_ = adler32_combine(adler_, zeroAdler_, static_cast<z_off_t>(zero_.size()));
            }
            return;
        }
        main_.write(nullptr, 0, Z_FULL_FLUSH, out_);
        for (int k = 62; k >= 0; --k) {
            if (!((n >> k) & 1)) continue;
            const Piece& p = piece(k);
            out_.append(p.bytes);
            adler_ = adler32_combine(adler_, p.adler, static_cast<z_off_t>(zero_.size()) << k);
        }
    }

    const Piece& piece(int k) {
        if (pieces_.size() <= static_cast<std::size_t>(k)) pieces_.resize(static_cast<std::size_t>(k) + 1);
        if (!pieces_[static_cast<std::size_t>(k)]) {
            Piece p;
            Deflater d;
            for (long long i = 0; i < (1LL << k); ++i) {
                d.write(zero_.data(), zero_.size(), Z_NO_FLUSH, p.bytes);
                p.adler = adler32_combine(p.adler, zeroAdler_, static_cast<z_off_t>(zero_.size()));
            }
            d.write(nullptr, 0, Z_FULL_FLUSH, p.bytes);
            pieces_[static_cast<std::size_t>(k)] = std::move(p);
        }
        return *pieces_[static_cast<std::size_t>(k)];
    }

    std::vector<Byte> zero_;
    uLong zeroAdler_ = 1;
    uLong adler_ = 1;
    long long pendingZeros_ = 0;
    unsigned long long length_ = 0;
    Deflater main_;
    std::vector<std::optional<Piece>> pieces_;
    std::string out_;
};

// PNG's Paeth predictor over 4-byte pixels; `up` is the row above (zeros above the first row).
void paethRow(const Byte* cur, const Byte* up, Byte* out, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const int a = i >= 4 ? cur[i - 4] : 0;
        const int b = up[i];
        const int c = i >= 4 ? up[i - 4] : 0;
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        out[i] = static_cast<Byte>(cur[i] - predictor);
    }
}

// Paeth over a grey row as the RGBA row it stands for: the three colour channels hold the grey value,
// so one predictor serves all three, and the opaque alpha channel filters to 255 at the first pixel of
// a row with no row above and to 0 everywhere else. `up` is the grey row above, or none.
void paethGreyRow(const Byte* cur, const Byte* up, Byte* out, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x) {
        const int a = x > 0 ? cur[x - 1] : 0;
        const int b = up ? up[x] : 0;
        const int c = up && x > 0 ? up[x - 1] : 0;
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        const auto v = static_cast<Byte>(cur[x] - predictor);
        Byte* o = out + x * 4;
        o[0] = o[1] = o[2] = v;
        o[3] = !up && x == 0 ? 255 : 0;
    }
}

}  // namespace

QImage budgetedWhiteImage(long long width, long long height, double dpi, const RasterHold& hold,
                          const std::string& remedy, QImage::Format format) {
    width = std::max(1LL, width);
    height = std::max(1LL, height);
    RasterBudget::require(static_cast<double>(width), static_cast<double>(height), dpi, hold, remedy);
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull())
        throw FormatError("Not enough memory for a " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
                          " px image at " + text::fixed(dpi, 0) + " dpi.");
    preferHugePages(image);
    image.fill(Qt::white);
    return image;
}

QRect RasterRenderer::centredModuleHole(int moduleCount, double logoDots, long long moduleDots, long long quietDots) {
    // At 25.4 dpi a millimetre is a dot.
    const LogoGeometry g = LogoGeometry::forSymbol(moduleCount, logoDots, moduleDots, 25.4);
    const long long o = quietDots + g.squareOffsetModules() * moduleDots;
    const long long side = g.squareModules * moduleDots;
    return QRect(static_cast<int>(o), static_cast<int>(o), static_cast<int>(side), static_cast<int>(side));
}

void RasterRenderer::paintSymbol(QPainter& painter, const EncodeConfig& config, const Symbol& symbol,
                                 const SymbolImage& image, const QImage& logo, bool onWhite) {
    if (image.empty()) return;
    const long long m = image.moduleDots;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!onWhite)
        painter.fillRect(QRect(0, 0, static_cast<int>(image.widthPx), static_cast<int>(image.heightPx)), Qt::white);
    painter.translate(static_cast<double>(image.boxLeftPx), static_cast<double>(image.boxTopPx));
    if (is2D(config.symbology)) {
        paintElementsOnDots(painter, layout(symbol, static_cast<double>(image.boxWidthPx), image.boxHeightPx));
        // The dead-space in modules, drawn at this image's module: a label that draws the symbol at
        // another module size clears the same modules.
        if (const auto g = LogoGeometry::forConfig(config, std::max(symbol.columns, symbol.rows))) {
            const long long o = g->squareOffsetModules() * m, side = g->squareModules * m;
            painter.fillRect(
                QRect(static_cast<int>(o), static_cast<int>(o), static_cast<int>(side), static_cast<int>(side)),
                Qt::white);
            const double lo = g->logoOffsetModules() * static_cast<double>(m);
            const double ls = g->logoModules * static_cast<double>(m);
            if (!logo.isNull()) painter.drawImage(QRectF(lo, lo, ls, ls), logo);
        }
    } else {
        paintElementsOnDots(painter, layout(symbol, static_cast<double>(image.boxWidthPx), image.boxHeightPx,
                                            LayoutOptions{true, image.textHeightPx, image.textGapPx}));
    }
    painter.restore();
}

QImage RasterRenderer::render(const EncodeConfig& config, const std::optional<LabelCaption>& caption,
                              const QImage& logo, const RasterHold& hold) {
    // forConfig fixes the QR version and Data Matrix size the sizer reported, so the image and the
    // size readout agree; encode raises FormatError before anything is drawn.
    const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
    const SymbolImage geometry = SymbolImage::of(config, symbol.columns, symbol.rows);
    std::optional<CaptionBand> band;
    if (caption && caption->isNotEmpty()) band.emplace(*caption, geometry.widthPx, config.dpi);
    // Without a logo picture the symbol is black and white with grey edges: one byte a pixel instead of
    // four, which at print resolution is most of the cost of an export (the kernel clears every page
    // the image takes, then it is filled white and read back by the encoder).
    const bool picture = !logo.isNull() && is2D(config.symbology) && config.logoSideMm > 0;
    const QImage::Format format = picture ? QImage::Format_RGB32 : QImage::Format_Grayscale8;
    QImage image = budgetedWhiteImage(geometry.widthPx, geometry.heightPx + (band ? band->height() : 0), config.dpi,
                                      hold, RasterBudget::kSymbolRemedy, format);
    QPainter painter(&image);
    paintSymbol(painter, config, symbol, geometry, logo, true);
    if (band) band->paint(painter, geometry.widthPx, geometry.heightPx);
    return image;
}

QImage RasterRenderer::addCaption(const QImage& image, const LabelCaption& caption, double dpi) {
    if (!caption.isNotEmpty()) return image;
    CaptionBand band(caption, image.width(), dpi);
    // The given image stays alive beside the result.
    QImage out = budgetedWhiteImage(image.width(), image.height() + band.height(), dpi, RasterHold{2, 0});
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    band.paint(painter, image.width(), image.height());
    return out;
}

namespace {

// The chunks around the image data: signature, IHDR (8-bit RGBA), pHYs when dpi is given, the IDAT
// chunks of the zlib stream, IEND.
std::string pngFile(int width, int height, std::optional<double> dpi, const std::string& zlibStream) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, deflate, adaptive filters, no interlace
    putChunk(png, "IHDR", header.data(), header.size());
    if (dpi) {
        const auto perMetre = static_cast<std::uint32_t>(std::lround(std::round(*dpi) * 39.3701));
        std::string phys;
        putU32(phys, perMetre);
        putU32(phys, perMetre);
        phys += '\x01';  // pixels per metre
        putChunk(png, "pHYs", phys.data(), phys.size());
    }
    constexpr std::size_t kIdat = 1 << 16;
    for (std::size_t at = 0; at < zlibStream.size(); at += kIdat)
        putChunk(png, "IDAT", zlibStream.data() + at, std::min(kIdat, zlibStream.size() - at));
    putChunk(png, "IEND", "", 0);
    return png;
}

}  // namespace

std::string encodePng(const QImage& image, std::optional<double> dpi) {
    // Rendered images are RGB32 or, without a logo picture, grey; rows are widened to RGBA one at a
    // time rather than copying a whole print-resolution image (a 1200 dpi symbol is tens of megabytes).
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const bool direct = grey || image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    const QImage source = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    if (source.isNull()) throw std::bad_alloc();
    const bool opaque = source.format() != QImage::Format_ARGB32;
    const auto width = static_cast<std::size_t>(source.width());
    const int height = source.height();
    const std::size_t rowBytes = width * 4;
    const std::size_t sourceBytes = grey ? width : rowBytes;
    const auto same = [&](int y) {
        return std::memcmp(source.constScanLine(y), source.constScanLine(y - 1), sourceBytes) == 0;
    };

    // Rows from..to as one part of the stream. The first row is filtered against the row above it,
    // so the parts join into the stream one pass would give, byte for byte before deflating.
    const auto encodeRows = [&](int from, int to, bool last, ScanlineStream& stream) {
        // The scanline being filtered, the row above it (zeros above the first), and the filtered line.
        std::vector<Byte> cur(rowBytes), up(rowBytes, 0), line(rowBytes + 1);
        line[0] = 4;  // Paeth
        const auto widen = [&](const uchar* scan, std::vector<Byte>& into) {
            const auto* src = reinterpret_cast<const QRgb*>(scan);
            for (std::size_t x = 0; x < width; ++x) {
                const QRgb px = src[x];
                Byte* out = &into[x * 4];
                out[0] = static_cast<Byte>(qRed(px));
                out[1] = static_cast<Byte>(qGreen(px));
                out[2] = static_cast<Byte>(qBlue(px));
                out[3] = opaque ? Byte(255) : static_cast<Byte>(qAlpha(px));
            }
        };
        const uchar* previous = from > 0 ? source.constScanLine(from - 1) : nullptr;
        if (previous && !grey) widen(previous, up);
        for (int y = from; y < to; ++y) {
            const uchar* scan = source.constScanLine(y);
            if (previous && std::memcmp(scan, previous, sourceBytes) == 0) {
                stream.zeroRow();
                continue;
            }
            if (grey) {
                paethGreyRow(scan, previous, line.data() + 1, width);
            } else {
                widen(scan, cur);
                paethRow(cur.data(), up.data(), line.data() + 1, rowBytes);
                std::swap(cur, up);
            }
            previous = scan;
            stream.row(line.data());
        }
        stream.finish(last);
    };

    // A large image is deflated in two parts on two threads, split where half of the rows that are
    // not repeats of the row above lie (those are the work); each part starts with an empty window,
    // as a deflater restarting after a full flush does.
    int split = 0;
    if (height >= 2 && sourceBytes * static_cast<std::size_t>(height) >= (std::size_t{8} << 20) &&
        std::thread::hardware_concurrency() > 1) {
        std::vector<int> distinct;
        for (int y = 1; y < height; ++y)
            if (!same(y)) distinct.push_back(y);
        if (distinct.size() >= 64) split = distinct[distinct.size() / 2];
    }
    ScanlineStream tail(rowBytes);
    if (split == 0) {
        encodeRows(0, height, true, tail);
        std::string zlib("\x78\x9c", 2);  // deflate, 32 KiB window, default level
        zlib += tail.bytes();
        putU32(zlib, static_cast<std::uint32_t>(tail.adler()));
        return pngFile(source.width(), height, dpi, zlib);
    }
    ScanlineStream head(rowBytes);
    std::exception_ptr failed;
    std::thread worker([&] {
        try {
            encodeRows(0, split, false, head);
        } catch (...) {
            failed = std::current_exception();
        }
    });
    try {
        encodeRows(split, height, true, tail);
    } catch (...) {
        worker.join();
        throw;
    }
    worker.join();
    if (failed) std::rethrow_exception(failed);
    std::string zlib("\x78\x9c", 2);
    zlib.reserve(2 + head.bytes().size() + tail.bytes().size() + 4);
    zlib += head.bytes();
    zlib += tail.bytes();
    putU32(zlib, static_cast<std::uint32_t>(
                     adler32_combine(head.adler(), tail.adler(), static_cast<z_off_t>(tail.length()))));
    return pngFile(source.width(), height, dpi, zlib);
}

std::string RasterRenderer::toPng(const QImage& image, double dpi) {
    return encodePng(image, dpi);
}

}  // namespace kavelo
