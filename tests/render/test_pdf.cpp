// Single-symbol PDFs and PDF rulers as a printer and a scanner see them: rasterised with pdftoppm,
// measured in pixels, page sizes from pdfinfo, every symbol decoded back with ZXing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPdfWriter>
#include <cmath>
#include <cstdio>

#include "core/errors.h"
#include "core/sizing/dpi.h"
#include "core/sizing/sizer.h"
#include "core/symbols/barcode_factory.h"
#include "export_support.h"
#include "pdf_content.h"
#include "render/pdf_exporter.h"
#include "render/pdf_ruler.h"
#include "render/pdf_support.h"
#include "render/raster_renderer.h"
#include "render/ruler.h"
#include "render_support.h"

namespace kavelo {
namespace {

using test::decodeAll;
using test::pdfPageSizes;
using test::rasterisePdf;

const std::string kGs = "\x1D";

struct Payload {
    Symbology symbology;
    std::string data;
    bool gs1ElementString;
    std::string expected;
};

const std::vector<Payload> kPayloads = {
    {Symbology::qrCode, "https://id.gs1.org/01/09506000134352/21/6789", false,
     "https://id.gs1.org/01/09506000134352/21/6789"},
    {Symbology::qrCode, "(01)09506000134352(21)6789", true,
     "]Q3010950600013435221"
     "6789"},
    {Symbology::dataMatrix, "https://id.gs1.org/01/09506000134352/21/6789", false,
     "https://id.gs1.org/01/09506000134352/21/6789"},
    {Symbology::dataMatrix, "(01)09506000134352(10)AB-12(21)6789", true, "]d2010950600013435210AB-12" + kGs + "216789"},
    {Symbology::gs1_128, "(01)09506000134352(10)AB-12(21)6789", false, "]C1010950600013435210AB-12" + kGs + "216789"},
    {Symbology::code128, "Kavelo 128, ok!", false, "Kavelo 128, ok!"},
    {Symbology::code39, "KAVELO-39", false, "KAVELO-39"},
    {Symbology::ean13, "4006381333931", false, "4006381333931"},
    {Symbology::ean8, "96385074", false, "96385074"},
    {Symbology::upcA, "036000291452", false, "036000291452"},
};

EncodeConfig configFor(Symbology s, const std::string& data, bool gs1 = false) {
    EncodeConfig c;
    c.symbology = s;
    c.data = data;
    c.gs1ElementString = gs1;
    c.dpi = 300;
    c.xDimensionMm = 0.5;
    c.barHeightMm = 15;
    return c;
}

double pt(double mm) {
    return mm * 72 / 25.4;
}

// Bounding box of the dark pixels inside a region.
QRect inkBox(const QImage& image, const QRect& region) {
    int l = region.right() + 1, t = region.bottom() + 1, r = region.left() - 1, b = region.top() - 1;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
            }
    return r < l ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

TEST(SymbolPdf, EverySymbologyDecodesWithPageSizeAsSpecified) {
    for (const Payload& p : kPayloads) {
        const EncodeConfig config = configFor(p.symbology, p.data, p.gs1ElementString);
        const SizeResult size = Sizer::compute(config);
        for (const bool withCaption : {false, true}) {
            for (const bool rulers : {false, true}) {
                SCOPED_TRACE(std::string(label(p.symbology)) + " caption " + std::to_string(withCaption) + " rulers " +
                             std::to_string(rulers));
                const LabelCaption caption = withCaption ? LabelCaption::hri(config.data) : LabelCaption{};
                const std::string pdf = PdfExporter::exportPdf(config, size, caption, rulers, std::nullopt);
                ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);

                const double e = PdfExporter::captionBandMm(size.physical.widthMm, caption);
                const double band = rulers ? 16 : 0;
                const auto pages = pdfPageSizes(pdf);
                ASSERT_EQ(pages.size(), 1u);
                EXPECT_NEAR(pages[0].widthPt, pt(size.physical.widthMm + band), 0.01);
                EXPECT_NEAR(pages[0].heightPt, pt(size.physical.heightMm + e + band), 0.01);

                const auto images = rasterisePdf(pdf, 600);
                ASSERT_EQ(images.size(), 1u);
                // The symbol box alone: what a scanner aims at (a one-module Data Matrix quiet zone next
                // to a caption confuses ZXing's detector, as it would on paper next to any print).
                const int boxW = static_cast<int>(std::lround(size.physical.widthMm / 25.4 * 600));
                const int boxH = static_cast<int>(std::lround(size.physical.heightMm / 25.4 * 600));
                const QImage box = test::padded(images[0].copy(0, 0, boxW, boxH), 40);
                EXPECT_EQ(decodeAll(box), std::vector<std::string>{p.expected});
            }
        }
    }
}

TEST(SymbolPdf, SymbolKeepsItsModuleSizeAndBlankQuietZones) {
    // At the configuration's own resolution every module is exactly moduleDots pixels and the quiet
    // zones are white: the printed X-dimension is the one the readout shows.
    struct Case {
        Symbology s;
        std::string data;
        double dpi;
        double x;
    };
    for (const Case& c :
         {Case{Symbology::qrCode, "https://kavelo.example/hello", 300, 0.5},
          Case{Symbology::dataMatrix, "KAVELO-DM-0001", 300, 0.5}, Case{Symbology::qrCode, "Q", 600, 0.254},
          Case{Symbology::code128, "KAVELO", 300, 0.33}, Case{Symbology::ean13, "4006381333931", 300, 0.5}}) {
        SCOPED_TRACE(std::string(label(c.s)) + " " + c.data);
        EncodeConfig config = configFor(c.s, c.data);
        config.dpi = c.dpi;
        config.xDimensionMm = c.x;
        const SizeResult size = Sizer::compute(config);
        const long long m = Dpi::moduleDots(c.x, c.dpi);
        const auto images =
            rasterisePdf(PdfExporter::exportPdf(config, size, {}, false, std::nullopt), static_cast<int>(c.dpi));
        ASSERT_EQ(images.size(), 1u);
        const QImage& page = images[0];
        EXPECT_NEAR(page.width(), size.physical.widthPx, 1);
        EXPECT_NEAR(page.height(), size.physical.heightPx, 1);
        const QRect ink = inkBox(
            page, QRect(0, 0, page.width(), page.height() * (is2D(c.s) ? 1 : 0) + (is2D(c.s) ? 0 : page.height() / 2)));
        ASSERT_FALSE(ink.isNull());
        const long long qL = m * quietZoneModules(c.s);
        const long long qR = m * rightQuietZoneModules(c.s);
        EXPECT_NEAR(ink.left(), qL, 1);
        EXPECT_NEAR(page.width() - 1 - ink.right(), qR, 1);
        if (is2D(c.s)) {
            EXPECT_NEAR(ink.top(), qL, 1);
            EXPECT_NEAR(page.height() - 1 - ink.bottom(), qL, 1);
        }
    }
}

// Runs of dark modules along each row: what one rectangle of a symbol's path covers.
std::size_t darkRuns(const Symbol& symbol) {
    std::size_t runs = 0;
    for (int y = 0; y < symbol.rows; ++y)
        for (int x = 0; x < symbol.columns; ++x)
            if (symbol.dark(x, y) && (x == 0 || !symbol.dark(x - 1, y))) ++runs;
    return runs;
}

// The symbol is one path and one fill: a rectangle for each run of dark modules in a row, in whole
// modules under a transform whose scale is the module size, so every edge lies where the module grid
// puts it.
TEST(SymbolPdf, SymbolIsOneFilledPathOfWholeModuleRuns) {
    for (const EncodeConfig& config :
         {configFor(Symbology::qrCode, "https://kavelo.example/one-path"), configFor(Symbology::code128, "KAVELO")}) {
        SCOPED_TRACE(std::string(label(config.symbology)));
        const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
        const std::vector<std::string> lines =
            pdfcontent::contentLines(PdfExporter::exportPdf(config, Sizer::compute(config), {}, false, std::nullopt));
        EXPECT_EQ(pdfcontent::countOperator(lines, "f") + pdfcontent::countOperator(lines, "f*"), 1u);
        EXPECT_EQ(pdfcontent::countOperator(lines, "re"), darkRuns(symbol));
        const double modulePt = static_cast<double>(Dpi::moduleDots(config.xDimensionMm, config.dpi)) / config.dpi * 72;
        bool scaled = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].size() < 3 || lines[i].compare(lines[i].size() - 3, 3, " re") != 0) continue;
            double x = 0, y = 0, w = 0, h = 0;
            ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h), 4) << lines[i];
            EXPECT_EQ(x, std::round(x)) << lines[i];
            EXPECT_EQ(w, std::round(w)) << lines[i];
            if (is2D(config.symbology)) {
                EXPECT_EQ(y, std::round(y)) << lines[i];
                EXPECT_EQ(h, 1) << lines[i];
            }
            if (!scaled) {
                // The transform just before the first rectangle.
                ASSERT_GT(i, 0u);
                double a = 0, b = 0, c = 0, d = 0;
                ASSERT_EQ(std::sscanf(lines[i - 1].c_str(), "%lf %lf %lf %lf", &a, &b, &c, &d), 4) << lines[i - 1];
                EXPECT_NEAR(a, modulePt, 1e-6);
                EXPECT_NEAR(d, modulePt, 1e-6);
                scaled = true;
            }
        }
        EXPECT_TRUE(scaled);
    }
}

TEST(SymbolPdf, LinearDigitsSitInTheBottomBandInCourier) {
    EncodeConfig config = configFor(Symbology::ean13, "4006381333931");
    const SizeResult size = Sizer::compute(config);
    const std::string pdf = PdfExporter::exportPdf(config, size, {}, false, std::nullopt);
    const std::string file = test::freshPath("fonts.pdf");
    test::writeFile(file, pdf);
    const std::string fonts = test::run("pdffonts '" + file + "'");
    EXPECT_NE(fonts.find("NimbusMonoPS"), std::string::npos) << fonts;
    // Bars end 12 pt above the bottom; the digits are drawn there, the leading one left of the bars.
    const auto images = rasterisePdf(pdf, 300);
    ASSERT_EQ(images.size(), 1u);
    const QImage& page = images[0];
    const int band = static_cast<int>(std::lround(12.0 / 72 * 300));
    int x = 11 * 6 + 5 * 6;  // into the left digits' bars, past the guard
    while (x < page.width() && qGray(page.pixel(x, 10)) >= 128) ++x;
    int y = 10;
    while (y < page.height() && qGray(page.pixel(x, y)) < 128) ++y;
    EXPECT_NEAR(page.height() - y, band, 2);  // an ordinary bar, not a guard
    const QRect leading = inkBox(page, QRect(0, page.height() - band, 11 * 6, band));
    EXPECT_FALSE(leading.isNull());
}

TEST(SymbolPdf, CaptionBandFollowsTheLineEstimate) {
    EXPECT_NEAR(PdfExporter::captionBandMm(30, LabelCaption{std::string(100, 'a'), ""}), 16.81, 0.005);
    EXPECT_NEAR(PdfExporter::captionBandMm(30, LabelCaption{}), 0, 1e-12);
    // Narrower than 10.5 mm still assumes 8 characters per line: 9 characters make two lines.
    EXPECT_NEAR(PdfExporter::captionBandMm(5, LabelCaption{std::string(9, 'a'), ""}), 2 * 6 * 1.4 / 2.835 + 2, 1e-9);
    // A bold tail alone is one line.
    EXPECT_NEAR(PdfExporter::captionBandMm(30, LabelCaption{"", "0001"}), 6 * 1.4 / 2.835 + 2, 1e-9);
}

TEST(SymbolPdf, CaptionIsSetInSansWithBoldTail) {
    EncodeConfig config = configFor(Symbology::qrCode, "https://kavelo.example/item/0001");
    const SizeResult size = Sizer::compute(config);
    const std::string pdf =
        PdfExporter::exportPdf(config, size, LabelCaption::hri(config.data, "0001"), false, std::nullopt);
    const std::string file = test::freshPath("caption.pdf");
    test::writeFile(file, pdf);
    const std::string fonts = test::run("pdffonts '" + file + "'");
    EXPECT_NE(fonts.find("NimbusSans-Regular"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("NimbusSans-Bold"), std::string::npos) << fonts;
    const std::string text = test::run("pdftotext '" + file + "' -");
    EXPECT_NE(text.find("kavelo.example"), std::string::npos) << text;
}

TEST(SymbolPdf, LogoDecodesAndIsEmbeddedLosslessly) {
    QImage logo(64, 64, QImage::Format_RGB32);
    logo.fill(QColor(200, 30, 30));
    const std::string logoPng = RasterRenderer::toPng(logo, 300);
    EncodeConfig config = configFor(Symbology::qrCode, "https://id.gs1.org/01/09506000134352/21/6789");
    config.ecLevel = QrEcLevel::high;
    config.logoSideMm = 4;
    const SizeResult size = Sizer::compute(config);
    const std::string pdf = PdfExporter::exportPdf(config, size, {}, true, logoPng);
    EXPECT_EQ(pdf.find("/DCTDecode"), std::string::npos);  // no JPEG re-compression of any image
    const auto images = rasterisePdf(pdf, 600);
    ASSERT_EQ(images.size(), 1u);
    const QImage& page = images[0];
    const QColor centre = page.pixelColor(static_cast<int>(size.physical.widthMm / 25.4 * 300),
                                          static_cast<int>(size.physical.heightMm / 25.4 * 300));
    EXPECT_GT(centre.red(), 150);
    EXPECT_LT(centre.green(), 80);
    EXPECT_EQ(decodeAll(page), std::vector<std::string>{"https://id.gs1.org/01/09506000134352/21/6789"});

    // Bytes that are no image: a clear error, no document.
    EXPECT_THROW(PdfExporter::exportPdf(config, size, {}, false, std::string("not an image")), FormatError);
    // A logo on a linear symbol is ignored.
    EncodeConfig linear = configFor(Symbology::code128, "KAVELO");
    linear.logoSideMm = 4;
    EXPECT_NO_THROW(PdfExporter::exportPdf(linear, Sizer::compute(linear), {}, false, std::string("not an image")));
}

TEST(SymbolPdf, EncoderErrorProducesNoDocument) {
    const EncodeConfig config = configFor(Symbology::ean13, "40063813339");
    SizeResult size;
    size.physical.widthMm = 40;
    size.physical.heightMm = 15;
    EXPECT_THROW(PdfExporter::exportPdf(config, size, {}, false, std::nullopt), FormatError);
}

// The PDF rulers are drawn as vectors: the box sizes, and the same picture as the raster ruler.
TEST(PdfRuler, PiecesAreSizedInPointsAndDrawTheRasterRuler) {
    const PdfRuler r = PdfRuler::build(30, 20, 300);
    EXPECT_EQ(r.bandMm, 13);
    EXPECT_NEAR(r.horizontal.boxPt.width(), pt(30), 1e-9);
    EXPECT_NEAR(r.horizontal.boxPt.height(), 36.85039370078741, 1e-9);
    EXPECT_NEAR(r.vertical.boxPt.width(), 36.85039370078741, 1e-9);
    EXPECT_NEAR(r.vertical.boxPt.height(), pt(20), 1e-9);
    EXPECT_NEAR(r.vernier.boxPt.width(), r.vernier.boxPt.height(), 1e-9);

    // Painted at 300 dpi (points scaled to dots) the vernier is the raster vernier, pixel for pixel
    // but for anti-aliasing noise.
    const QImage raster = Ruler::vernier(300).convertToFormat(QImage::Format_Grayscale8);
    QImage drawn(raster.size(), QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    {
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(300.0 / 72, 300.0 / 72);
        r.vernier.draw(p, QPointF(0, 0));
    }
    const QImage grey = drawn.convertToFormat(QImage::Format_Grayscale8);
    int differ = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            if (std::abs(grey.pixelColor(x, y).value() - raster.pixelColor(x, y).value()) > 96) ++differ;
    EXPECT_LT(differ, grey.width() * grey.height() / 100) << differ;
}

TEST(PdfRuler, AVeryLongRulerStaysSmall) {
    // A continuous roll's page can be tens of metres tall; its ruler must not become a huge image.
    const PdfRuler r = PdfRuler::build(200, 50000, 1200);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(
        QPageSize(QSizeF(60, r.vertical.boxPt.height()), QPageSize::Point, "roll", QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    {
        QPainter p(&writer);
        r.vertical.draw(p, QPointF(0, 0));
    }
    EXPECT_LT(buffer.size(), 8 * 1024 * 1024);
}

TEST(PdfRuler, ScalesOnThePageStartAtTheSymbolEdges) {
    // Page (W + 16) × (H + 16) mm: the horizontal ruler's zero tick is at the left page edge, 3 mm below
    // the symbol; the vertical ruler's zero tick at the top edge, 3 mm right of the symbol.
    EncodeConfig config = configFor(Symbology::qrCode, "https://kavelo.example/hello");
    const SizeResult size = Sizer::compute(config);
    const auto images = rasterisePdf(PdfExporter::exportPdf(config, size, {}, true, std::nullopt), 300);
    ASSERT_EQ(images.size(), 1u);
    const QImage& page = images[0];
    const int w = static_cast<int>(size.physical.widthPx), h = static_cast<int>(size.physical.heightPx);
    const int three = static_cast<int>(std::lround(3 / 25.4 * 300));
    // Zero tick of the millimetre scale: a dark column at x≈0 just below the 3 mm clearance.
    const QRect hZero = inkBox(page, QRect(0, h + three + 1, 4, 20));
    EXPECT_FALSE(hZero.isNull());
    const QRect vZero = inkBox(page, QRect(w + three + 1, 0, 20, 4));
    EXPECT_FALSE(vZero.isNull());
    // Nothing printed in the 3 mm clearance.
    EXPECT_TRUE(inkBox(page, QRect(0, h + 2, w, three - 4)).isNull());
    EXPECT_TRUE(inkBox(page, QRect(w + 2, 0, three - 4, h)).isNull());
}

TEST(PdfSupport, ImagePageIsThePrintSizeOfTheImage) {
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    const auto pages = pdfPageSizes(imagePagePdf(image, 300));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].widthPt, 144, 0.01);
    EXPECT_NEAR(pages[0].heightPt, 72, 0.01);
}

}  // namespace
}  // namespace kavelo
