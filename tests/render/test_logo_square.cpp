// The logo's white square as each writer prints it, measured on the output the way a loupe would:
// every writer clears the same whole-module square and draws the logo into the same box, the ones
// LogoGeometry gives, and the symbol still scans with a logo within its budget.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <functional>
#include <string>
#include <vector>

#include "core/compose/batch_build.h"
#include "core/model/label_spec.h"
#include "core/sizing/logo_geometry.h"
#include "core/sizing/sizer.h"
#include "export_support.h"
#include "render/batch_pdf.h"
#include "render/label_export.h"
#include "render/pdf_exporter.h"
#include "render/raster_renderer.h"
#include "render/svg_exporter.h"
#include "render_support.h"

namespace kavelo {
namespace {

// A square logo that is transparent inside a thin red frame: its box shows as the frame, and the
// white square shows through it.
QImage framedLogo() {
    QImage logo(64, 64, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.fillRect(0, 0, 64, 2, Qt::red);
    p.fillRect(0, 62, 64, 2, Qt::red);
    p.fillRect(0, 0, 2, 64, Qt::red);
    p.fillRect(62, 0, 2, 64, Qt::red);
    return logo;
}

std::string pngBytes(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

bool dark(QRgb p) {
    return qRed(p) < 128 && qGreen(p) < 128 && qBlue(p) < 128;
}
bool red(QRgb p) {
    return qRed(p) > 160 && qGreen(p) < 110 && qBlue(p) < 110;
}

// The symbol's modules (quiet zone excluded), from the drawing without a logo: the top-left module is
// dark in both symbologies; a QR Code's top row ends in a dark finder, a Data Matrix's left column
// is dark all the way down. Whatever is printed under the symbol is below it.
QRect symbolBox(const QImage& image, Symbology symbology) {
    for (int y = 0; y < image.height(); ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (dark(image.pixel(x, y))) {
                if (left < 0) left = x;
                right = x;
            }
        if (left < 0) continue;
        if (symbology == Symbology::qrCode) return QRect(left, y, right - left + 1, right - left + 1);
        int bottom = y;
        while (bottom + 1 < image.height() && dark(image.pixel(left, bottom + 1))) ++bottom;
        return QRect(left, y, bottom - y + 1, bottom - y + 1);
    }
    return {};
}

// The bounding box of the pixels that satisfy `hit` within `area`.
QRect boxOf(const QRect& area, const std::function<bool(int, int)>& hit) {
    int left = area.right() + 1, right = area.left() - 1, top = area.bottom() + 1, bottom = area.top() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (hit(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

void expectEdges(const QRect& measured, double left, double top, double side, double tolerance) {
    EXPECT_NEAR(measured.left(), left, tolerance);
    EXPECT_NEAR(measured.top(), top, tolerance);
    EXPECT_NEAR(measured.right() + 1, left + side, tolerance);
    EXPECT_NEAR(measured.bottom() + 1, top + side, tolerance);
}

AppSettings settingsFor(Symbology symbology, AppMode mode, double logoSideMm) {
    AppSettings s;
    s.mode = mode;
    s.twoDSymbology = symbology;
    s.ecLevel = QrEcLevel::high;
    s.dpi = 300;
    s.xDimensionMm = 0.5;
    s.logoSideMm = logoSideMm;
    s.rulersInExports = false;
    s.batchCount = 1;
    s.batchCopies = 1;
    return s;
}

LabelSpec symbolOnly() {
    LabelSpec spec;
    spec.titleOn = false;
    spec.hriOn = false;
    spec.framePrinted = false;
    return spec;
}

// One writer: the page (or image) for the settings, with the logo when asked for.
struct Writer {
    const char* name;
    AppMode mode;
    std::function<QImage(const AppSettings&, bool withLogo)> draw;
};

const std::vector<Writer>& writers() {
    static const QImage logo = framedLogo();
    static const std::string bytes = pngBytes(logo);
    const auto onlyPage = [](const std::string& pdf, int dpi) {
        const std::vector<QImage> pages = test::rasterisePdf(pdf, dpi);
        return pages.size() == 1 ? pages.front() : QImage();
    };
    static const std::vector<Writer> all = {
        {"raster", AppMode::twoD,
         [](const AppSettings& s, bool withLogo) {
             return RasterRenderer::render(s.singleConfig(), std::nullopt, withLogo ? logo : QImage());
         }},
        {"label image", AppMode::twoD,
         [](AppSettings s, bool withLogo) {
             s.labelOn = true;
             s.dpi = 600;  // the label draws its symbol smaller than natural: keep modules measurable
             return LabelExport::renderImage(s, symbolOnly(), withLogo ? logo : QImage());
         }},
        {"single PDF", AppMode::twoD,
         [onlyPage](const AppSettings& s, bool withLogo) {
             const EncodeConfig c = s.singleConfig();
             return onlyPage(PdfExporter::exportPdf(c, Sizer::compute(c), LabelCaption{}, false,
                                                    withLogo ? std::optional(bytes) : std::nullopt),
                             300);
         }},
        {"SVG", AppMode::twoD,
         [](const AppSettings& s, bool withLogo) {
             const EncodeConfig c = s.singleConfig();
             const int n = Sizer::compute(c).modulesWide;
             return test::rasteriseSvg(SvgExporter::exportSvg(c, {}, withLogo ? std::optional(bytes) : std::nullopt),
                                       8 * n);
         }},
        {"batch PDF", AppMode::twoDSerial,
         [onlyPage](const AppSettings& s, bool withLogo) {
             return onlyPage(BatchPdf::build(*buildBatchFor(s), false, withLogo ? std::optional(bytes) : std::nullopt),
                             300);
         }},
        {"label sheets", AppMode::twoDSerial,
         [onlyPage](AppSettings s, bool withLogo) {
             s.labelOn = true;
             return onlyPage(LabelExport::sheetPdf(s, symbolOnly(), *buildBatchFor(s),
                                                   withLogo ? std::optional(bytes) : std::nullopt),
                             450);  // a Letter page: more would pass what an image may hold
         }},
    };
    return all;
}

TEST(LogoSquare, EveryWriterClearsTheSameSquareAndTheSymbolScans) {
    struct Case {
        Symbology symbology;
        double logoModules;  // not whole, so the logo box and the white square differ
    };
    // 44 bytes: QR version 5 at level H (37 modules), a 26 × 26 Data Matrix; both logos within budget.
    for (const Case& c : {Case{Symbology::qrCode, 10.4}, Case{Symbology::dataMatrix, 5.4}}) {
        for (const Writer& w : writers()) {
            SCOPED_TRACE(std::string(w.name) + ", " + std::string(name(c.symbology)));
            const double moduleMm = 6 / 300.0 * 25.4;
            const AppSettings s = settingsFor(c.symbology, w.mode, c.logoModules * moduleMm);
            const EncodeConfig config = settingsFor(c.symbology, AppMode::twoD, s.logoSideMm).singleConfig();
            const SizeResult size = Sizer::compute(config);
            ASSERT_TRUE(size.logo);
            EXPECT_LE(size.logo->coverage, size.logo->budget);
            const std::optional<LogoGeometry> g = LogoGeometry::forConfig(config, size.modulesWide);
            ASSERT_TRUE(g);
            ASSERT_NE(g->logoModules, g->squareModules);

            const QImage plain =
                w.draw(settingsFor(c.symbology, w.mode, 0), false).convertToFormat(QImage::Format_RGB32);
            const QImage logo = w.draw(s, true).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(plain.isNull());
            ASSERT_EQ(plain.size(), logo.size());

            const QRect symbol = symbolBox(plain, c.symbology);
            const double unit = symbol.width() / static_cast<double>(g->symbolModules);
            ASSERT_GE(unit, 4.0) << "modules too small to measure a square to the module";
            // The square: modules that were dark without the logo and are cleared with it.
            const QRect cleared = boxOf(symbol, [&](int x, int y) {
                return dark(plain.pixel(x, y)) && !dark(logo.pixel(x, y)) && !red(logo.pixel(x, y));
            });
            ASSERT_FALSE(cleared.isEmpty());
            expectEdges(cleared, symbol.left() + g->squareOffsetModules() * unit,
                        symbol.top() + g->squareOffsetModules() * unit, g->squareModules * unit, 1.5);
            // The logo box: the frame of the logo image.
            const QRect frame = boxOf(logo.rect(), [&](int x, int y) { return red(logo.pixel(x, y)); });
            ASSERT_FALSE(frame.isEmpty());
            expectEdges(frame, symbol.left() + g->logoOffsetModules() * unit,
                        symbol.top() + g->logoOffsetModules() * unit, g->logoModules * unit, 1.5);

            // Read on its own, with paper round it: ZXing 1.4 does not find a small Data Matrix on a
            // whole page reliably, with or without a logo.
            const QImage paper = test::padded(logo, 80);
            EXPECT_EQ(test::decodeAll(paper.copy(symbol.translated(80, 80).adjusted(-60, -60, 60, 60))),
                      std::vector<std::string>{config.data});
        }
    }
}

}  // namespace
}  // namespace kavelo
