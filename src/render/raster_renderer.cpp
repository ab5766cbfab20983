#include "render/raster_renderer.h"

#include <png.h>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/errors.h"
#include "core/sizing/dpi.h"
#include "core/sizing/logo_geometry.h"
#include "core/symbols/barcode_factory.h"
#include "core/symbols/layout.h"
#include "render/element_painter.h"

namespace kavelo {

namespace {

double dotsOf(double mm, double dpi) {
    return mm / 25.4 * dpi;
}

QImage whiteImage(long long width, long long height) {
    QImage image(static_cast<int>(std::max(1LL, width)), static_cast<int>(std::max(1LL, height)), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

}  // namespace

QRect RasterRenderer::centredModuleHole(int moduleCount, double logoDots, long long moduleDots, long long quietDots) {
    // At 25.4 dpi a millimetre is a dot.
    const LogoGeometry g = LogoGeometry::forSymbol(moduleCount, logoDots, moduleDots, 25.4);
    const long long o = quietDots + g.squareOffsetModules() * moduleDots;
    const long long side = g.squareModules * moduleDots;
    return QRect(static_cast<int>(o), static_cast<int>(o), static_cast<int>(side), static_cast<int>(side));
}

void RasterRenderer::paintSymbol(QPainter& painter, const EncodeConfig& config, const Symbol& symbol,
                                 const SymbolImage& image, const QImage& logo) {
    if (image.empty()) return;
    const long long m = image.moduleDots;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, static_cast<int>(image.widthPx), static_cast<int>(image.heightPx)), Qt::white);
    painter.translate(static_cast<double>(image.boxLeftPx), static_cast<double>(image.boxTopPx));
    if (is2D(config.symbology)) {
        paintElements(painter, layout(symbol, static_cast<double>(image.boxWidthPx), image.boxHeightPx));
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
        paintElements(painter, layout(symbol, static_cast<double>(image.boxWidthPx), image.boxHeightPx,
                                      LayoutOptions{true, image.textHeightPx, image.textGapPx}));
    }
    painter.restore();
}

QImage RasterRenderer::render(const EncodeConfig& config, const std::optional<LabelCaption>& caption,
                              const QImage& logo) {
    // forConfig fixes the QR version and Data Matrix size the sizer reported, so the image and the
    // size readout agree; encode raises FormatError before anything is drawn.
    const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
    const SymbolImage geometry = SymbolImage::of(config, symbol.columns, symbol.rows);
    QImage image = whiteImage(geometry.widthPx, geometry.heightPx);
    {
        QPainter painter(&image);
        paintSymbol(painter, config, symbol, geometry, logo);
    }
    if (caption && caption->isNotEmpty()) return addCaption(image, *caption, config.dpi);
    return image;
}

QImage RasterRenderer::addCaption(const QImage& image, const LabelCaption& caption, double dpi) {
    if (!caption.isNotEmpty()) return image;
    const long long gap = Dpi::dots(2.5, dpi);
    const double side = dotsOf(1.5, dpi);
    const long long bottom = Dpi::dots(1.5, dpi);
    const double wrapWidth = std::max(1.0, image.width() - 2 * side);

    // Lay the text out against an image of the same resolution as the result, so that the measured
    // height is the drawn height.
    QImage measure(1, 1, QImage::Format_RGB32);
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&measure);
    doc.setDocumentMargin(0);
    QTextOption option;
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);  // a URL has no spaces to break at
    doc.setDefaultTextOption(option);
    doc.setDefaultFont(monospaceFont(dotsOf(2.2, dpi), &measure));
    doc.setTextWidth(wrapWidth);
    QTextCursor cursor(&doc);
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

    const long long h = static_cast<long long>(std::ceil(doc.size().height()));
    QImage out = whiteImage(image.width(), image.height() + gap + h + bottom);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(0, 0, image);
    painter.translate((image.width() - wrapWidth) / 2, static_cast<double>(image.height() + gap));
    doc.drawContents(&painter);
    return out;
}

std::string encodePng(const QImage& image, std::optional<double> dpi) {
    // Rendered images are RGB32; rows are converted one at a time rather than copying a whole
    // print-resolution image (a 1200 dpi symbol is tens of megabytes).
    const bool direct = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    const QImage rgba = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    std::vector<png_byte> row(static_cast<std::size_t>(rgba.width()) * 4);
    const bool opaque = rgba.format() == QImage::Format_RGB32;
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw Error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgba.width()), static_cast<png_uint_32>(rgba.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    if (dpi) {
        const auto perMetre = static_cast<png_uint_32>(std::lround(std::round(*dpi) * 39.3701));
        png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    for (int y = 0; y < rgba.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(rgba.constScanLine(y));
        for (int x = 0; x < rgba.width(); ++x) {
            const QRgb px = src[x];
            png_byte* out = &row[static_cast<std::size_t>(x) * 4];
            out[0] = static_cast<png_byte>(qRed(px));
            out[1] = static_cast<png_byte>(qGreen(px));
            out[2] = static_cast<png_byte>(qBlue(px));
            out[3] = opaque ? png_byte(255) : static_cast<png_byte>(qAlpha(px));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string RasterRenderer::toPng(const QImage& image, double dpi) {
    return encodePng(image, dpi);
}

}  // namespace kavelo
