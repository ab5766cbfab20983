// Rendered symbols as a scanner and a printer see them: decoded back with ZXing from the PNG bytes,
// measured in pixels against the sizer, and read with libpng for the filter and resolution chunks.
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "core/errors.h"
#include "core/sizing/dpi.h"
#include "core/sizing/raster_budget.h"
#include "core/sizing/sizer.h"
#include "render/label_export.h"
#include "render/label_renderer.h"
#include "render/raster_renderer.h"
#include "render/ruler.h"
#include "render_support.h"

namespace kavelo {
namespace {

using test::decode;
using test::readPng;
using ZXing::BarcodeFormat;

struct Payload {
    Symbology symbology;
    std::string data;
    bool gs1ElementString;
    std::string expected;  // what a scanner reports, symbology identifier first for GS1
    BarcodeFormat format;
};

const std::string kGs = "\x1D";
const std::vector<Payload> kPayloads = {
    {Symbology::qrCode, "https://id.gs1.org/01/09506000134352/21/6789", false,
     "https://id.gs1.org/01/09506000134352/21/6789", BarcodeFormat::QRCode},
    {Symbology::qrCode, "(01)09506000134352(10)AB-12(21)6789", true, "]Q3010950600013435210AB-12" + kGs + "216789",
     BarcodeFormat::QRCode},
    {Symbology::dataMatrix, "https://id.gs1.org/01/09506000134352/21/6789", false,
     "https://id.gs1.org/01/09506000134352/21/6789", BarcodeFormat::DataMatrix},
    {Symbology::dataMatrix, "(01)09506000134352(10)AB-12(21)6789", true, "]d2010950600013435210AB-12" + kGs + "216789",
     BarcodeFormat::DataMatrix},
    {Symbology::gs1_128, "(01)09506000134352(10)AB-12(21)6789", false, "]C1010950600013435210AB-12" + kGs + "216789",
     BarcodeFormat::Code128},
    {Symbology::code128, "Kavelo 128, ok!", false, "Kavelo 128, ok!", BarcodeFormat::Code128},
    {Symbology::code39, "KAVELO-39", false, "KAVELO-39", BarcodeFormat::Code39},
    {Symbology::ean13, "4006381333931", false, "4006381333931", BarcodeFormat::EAN13},
    {Symbology::ean8, "96385074", false, "96385074", BarcodeFormat::EAN8},
    {Symbology::upcA, "036000291452", false, "036000291452", BarcodeFormat::UPCA},
};

EncodeConfig configFor(const Payload& p, double dpi, double xMm) {
    EncodeConfig c;
    c.symbology = p.symbology;
    c.data = p.data;
    c.gs1ElementString = p.gs1ElementString;
    c.dpi = dpi;
    c.xDimensionMm = xMm;
    c.barHeightMm = 15;
    return c;
}

// The smallest X-dimension (in whole micrometres) that still gives two dots per module.
// The sanitizer pass sets KAVELO_QUICK_SWEEP: the round trip then runs at 300 dpi only, which takes
// every path the other two take, and the sweep stops costing minutes there.
std::vector<double> sweepDpis() {
    if (std::getenv("KAVELO_QUICK_SWEEP")) return {300.0};
    return {203.0, 300.0, 600.0};
}

double smallestTwoDotX(double dpi) {
    double x = std::ceil(1.5 * 25.4 / dpi * 1000) / 1000;
    while (Dpi::moduleDots(x, dpi) < 2) x += 0.001;
    return x;
}

enum class Extras { none, caption, captionAndRulers };

TEST(RasterRoundTrip, EverySymbologyDecodesAtEveryResolutionAndSize) {
    for (const double dpi : sweepDpis()) {
        for (const double x : {smallestTwoDotX(dpi), 0.5, 1.0}) {
            for (const Payload& p : kPayloads) {
                const EncodeConfig config = configFor(p, dpi, x);
                const SizeResult size = Sizer::compute(config);
                for (const Extras extras : {Extras::none, Extras::caption, Extras::captionAndRulers}) {
                    SCOPED_TRACE(std::string(label(p.symbology)) + " " + p.data + " at " + std::to_string(dpi) +
                                 " dpi, X " + std::to_string(x) + " mm, extras " + std::to_string(int(extras)));
                    std::optional<LabelCaption> caption;
                    if (extras != Extras::none) caption = LabelCaption::hri(config.data);
                    QImage image = RasterRenderer::render(config, caption);
                    const QImage symbolOnly = image;
                    if (extras == Extras::captionAndRulers) image = Ruler::addRulers(image, dpi);
                    const auto png = readPng(RasterRenderer::toPng(image, dpi));
                    ASSERT_TRUE(png.ok);
                    QImage scanned = png.image;
                    if (p.symbology == Symbology::dataMatrix && extras != Extras::none) {
                        // ZXing's Data Matrix detector looks for white all round the symbol and gives up
                        // on a caption 2.5 mm below a one-module quiet zone; read the symbol part.
                        scanned = png.image.copy(0, 0, symbolOnly.width(), size.physical.heightPx);
                    }
                    EXPECT_EQ(decode(scanned, p.format), p.expected);

                    if (extras == Extras::none) {
                        // Print-true: exactly the size the readout shows.
                        EXPECT_EQ(png.width, size.physical.widthPx);
                        if (is2D(p.symbology)) {
                            EXPECT_EQ(png.height, size.physical.heightPx);
                        }
                    } else {
                        const long long band = extras == Extras::captionAndRulers ? Ruler::bandPx(dpi) : 0;
                        EXPECT_EQ(png.width, size.physical.widthPx + band);
                        EXPECT_GT(symbolOnly.height(), is2D(p.symbology) ? size.physical.heightPx : 0);
                    }
                }
            }
        }
    }
}

TEST(RasterPng, CarriesTheResolutionAndPaethOnEveryRow) {
    EncodeConfig config;
    config.data = "https://kavelo.example/hello";
    for (const auto& [dpi, perMetre] :
         std::vector<std::pair<double, png_uint_32>>{{300, 11811}, {600, 23622}, {203, 7992}, {299.6, 11811}}) {
        config.dpi = dpi;
        const auto png = readPng(RasterRenderer::toPng(RasterRenderer::render(config), dpi));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB_ALPHA);
        ASSERT_TRUE(png.hasPhys);
        EXPECT_EQ(png.physUnit, PNG_RESOLUTION_METER);
        EXPECT_EQ(png.physX, perMetre) << dpi;
        EXPECT_EQ(png.physY, perMetre);
        ASSERT_EQ(png.rowFilters.size(), static_cast<std::size_t>(png.height));
        for (int f : png.rowFilters) ASSERT_EQ(f, 4);
        // Every pixel opaque.
        for (int y = 0; y < png.height; y += 7)
            for (int x = 0; x < png.width; x += 5) ASSERT_EQ(qAlpha(png.image.pixel(x, y)), 255);
    }
    const auto rulerPng = readPng(Ruler::png(Ruler::vernier(300)));
    ASSERT_TRUE(rulerPng.ok);
    EXPECT_FALSE(rulerPng.hasPhys);
    for (int f : rulerPng.rowFilters) ASSERT_EQ(f, 4);
}

// The encoder skips re-deflating a run of rows equal to the one above; every run length around that
// cut-over, alpha, and images that are converted first must come back pixel for pixel.
TEST(RasterPng, DecodesToTheSamePixelsWhateverTheRunsOfEqualRows) {
    const std::vector<int> runs = {1, 2, 7, 8, 9, 300, 1, 64, 3};
    int height = 0;
    for (int r : runs) height += r;
    QImage rgb(37, height, QImage::Format_RGB32);
    int y = 0;
    for (std::size_t i = 0; i < runs.size(); ++i)
        for (int k = 0; k < runs[i]; ++k, ++y)
            for (int x = 0; x < rgb.width(); ++x)
                rgb.setPixel(x, y,
                             qRgb((x * 7 + static_cast<int>(i) * 31) & 255, (x * x + 3 * static_cast<int>(i)) & 255,
                                  x % 3 ? 0 : 255));
    QImage argb = rgb.convertToFormat(QImage::Format_ARGB32);
    for (int yy = 0; yy < argb.height(); yy += 3)
        for (int x = 0; x < argb.width(); ++x) argb.setPixel(x, yy, (argb.pixel(x, yy) & 0xFFFFFF) | (x * 9u << 24));
    const QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8);
    const QImage tiny(1, 1, QImage::Format_RGB32);
    for (const QImage& source : {rgb, argb, indexed, argb.convertToFormat(QImage::Format_ARGB32_Premultiplied), tiny}) {
        const auto png = readPng(encodePng(source, 300.0));
        ASSERT_TRUE(png.ok) << source.format();
        ASSERT_EQ(png.width, source.width());
        ASSERT_EQ(png.height, source.height());
        for (int f : png.rowFilters) ASSERT_EQ(f, 4);
        const QImage expected = source.convertToFormat(QImage::Format_ARGB32);
        const QImage decoded = png.image.convertToFormat(QImage::Format_ARGB32);
        for (int yy = 0; yy < expected.height(); ++yy)
            for (int x = 0; x < expected.width(); ++x)
                ASSERT_EQ(decoded.pixel(x, yy), expected.pixel(x, yy)) << source.format() << " at " << x << "," << yy;
    }
}

// Modules on whole dots are written straight into the image; a painter that clips takes the painter's
// own path. Both must leave the same pixels, the 1D text band and the logo square included.
TEST(RasterPaint, ModulesWrittenStraightIntoPixelsMatchThePainter) {
    struct Case {
        Symbology symbology;
        std::string data;
        double dpi, xMm, logoMm;
    };
    QImage logo(20, 20, QImage::Format_RGB32);
    logo.fill(qRgb(200, 30, 90));
    for (const Case& c : std::vector<Case>{{Symbology::qrCode, "https://kavelo.example/pixels", 600, 0.4, 0},
                                           {Symbology::qrCode, "https://kavelo.example/logo/pixels", 600, 0.4, 5},
                                           {Symbology::dataMatrix, "DM 12345", 300, 0.5, 0},
                                           {Symbology::ean13, "4006381333931", 600, 0.33, 0},
                                           {Symbology::code128, "ABC-12345", 203, 0.33, 0}}) {
        EncodeConfig config;
        config.symbology = c.symbology;
        config.data = c.data;
        config.dpi = c.dpi;
        config.xDimensionMm = c.xMm;
        config.logoSideMm = c.logoMm;
        // Grey where no logo picture is drawn: compared as the RGB32 it stands for.
        const QImage fast = RasterRenderer::render(config, std::nullopt, logo).convertToFormat(QImage::Format_RGB32);
        const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
        QImage painted(fast.size(), QImage::Format_RGB32);
        painted.fill(Qt::white);
        {
            QPainter painter(&painted);
            painter.setClipRect(painted.rect());
            RasterRenderer::paintSymbol(painter, config, symbol, SymbolImage::of(config, symbol.columns, symbol.rows),
                                        logo);
        }
        ASSERT_EQ(fast.size(), painted.size());
        for (int y = 0; y < fast.height(); ++y)
            ASSERT_EQ(std::memcmp(fast.constScanLine(y), painted.constScanLine(y), fast.width() * 4), 0)
                << c.data << " row " << y;
    }
}

// Dark pixel runs along one row: (start, length).
std::vector<std::pair<int, int>> darkRuns(const QImage& image, int y, int from = 0, int to = -1) {
    if (to < 0) to = image.width();
    std::vector<std::pair<int, int>> runs;
    for (int x = from; x < to;) {
        if (qGray(image.pixel(x, y)) >= 128) {
            ++x;
            continue;
        }
        int start = x;
        while (x < to && qGray(image.pixel(x, y)) < 128) ++x;
        runs.push_back({start, x - start});
    }
    return runs;
}

TEST(Raster1D, EanAndUpcBarsStayOnWholeDotsWithOuterDigitsInTheQuietZones) {
    struct Case {
        Symbology s;
        std::string data;
        bool rightDigit;
    };
    for (const Case& c : {Case{Symbology::ean13, "4006381333931", false}, Case{Symbology::upcA, "036000291452", true},
                          Case{Symbology::ean8, "96385074", false}}) {
        SCOPED_TRACE(std::string(label(c.s)));
        EncodeConfig config;
        config.symbology = c.s;
        config.data = c.data;
        config.dpi = 300;
        config.xDimensionMm = 0.5;
        config.barHeightMm = 15;
        const QImage image = RasterRenderer::render(config);
        const int m = 6, qL = m * quietZoneModules(c.s), qR = m * rightQuietZoneModules(c.s);
        if (c.s == Symbology::ean13) {
            EXPECT_EQ(image.width(), 678);
            EXPECT_EQ(image.height(), 348);
        }
        // A row through the bars: pure black and white, every edge on the 6-dot module grid.
        const int y = qL + 20;
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            ASSERT_TRUE(g == 0 || g == 255) << x;
        }
        const auto runs = darkRuns(image, y);
        ASSERT_FALSE(runs.empty());
        for (const auto& [start, length] : runs) {
            EXPECT_EQ((start - qL) % m, 0) << start;
            EXPECT_EQ(length % m, 0) << start;
        }
        EXPECT_EQ(runs.front().first, qL);
        EXPECT_EQ(runs.back().first + runs.back().second, image.width() - qR);
        // The text band: the leading digit (and UPC-A's last one) are drawn left (right) of the bars.
        const double g = 15 / 25.4 * 300;
        const int textRow = static_cast<int>(qL + g + 0.04 * g + 0.09 * g);
        bool leftInk = false, rightInk = false;
        for (int yy = textRow - 8; yy < textRow + 8; ++yy) {
            leftInk = leftInk || !darkRuns(image, yy, 0, qL).empty();
            rightInk = rightInk || !darkRuns(image, yy, image.width() - qR, image.width()).empty();
        }
        EXPECT_EQ(leftInk, c.s != Symbology::ean8);
        EXPECT_EQ(rightInk, c.rightDigit);
    }
}

TEST(Raster2D, DataMatrixIsDrawnAtTheSizeTheReadoutReports) {
    // 34 digits: the byte table would say 24×24, but the encoder packs two digits a codeword into 18×18.
    EncodeConfig config;
    config.symbology = Symbology::dataMatrix;
    config.data = "0123456789012345678901234567890123";
    config.dpi = 300;
    config.xDimensionMm = 0.5;
    const QImage image = RasterRenderer::render(config);
    EXPECT_EQ(image.width(), (18 + 2) * 6);
    EXPECT_EQ(image.width(), Sizer::compute(config).physical.widthPx);
    EXPECT_EQ(decode(image, BarcodeFormat::DataMatrix), config.data);

    EncodeConfig qr;
    qr.data = "abcdefghijklmnopq";  // 17 bytes at L: version 1
    qr.ecLevel = QrEcLevel::low;
    EXPECT_EQ(RasterRenderer::render(qr).width(), 174);
}

TEST(Raster2D, LogoWithinBudgetDecodesAtEveryLevel) {
    QImage logo(60, 60, QImage::Format_ARGB32);
    logo.fill(QColor(20, 40, 160));
    {
        QPainter p(&logo);
        p.setBrush(Qt::white);
        p.drawEllipse(10, 10, 40, 40);
    }
    for (Symbology s : {Symbology::qrCode, Symbology::dataMatrix}) {
        for (QrEcLevel level : {QrEcLevel::low, QrEcLevel::medium, QrEcLevel::quartile, QrEcLevel::high}) {
            if (s == Symbology::dataMatrix && level != QrEcLevel::medium) continue;  // one fixed level
            EncodeConfig config;
            config.symbology = s;
            config.ecLevel = level;
            config.data = "https://id.gs1.org/01/09506000134352/21/6789";
            config.dpi = 300;
            config.xDimensionMm = 0.5;
            config.logoEcBudget = 0.5;
            config.logoSideMm = 1;
            config.logoSideMm = Sizer::compute(config).logo->maxSafeSideMm * 0.98;
            SCOPED_TRACE(std::string(label(s)) + " " + std::string(label(level)) + " logo " +
                         std::to_string(config.logoSideMm));
            const QImage image = RasterRenderer::render(config, std::nullopt, logo);
            // The logo is drawn into the dead-space (its corner is blue, its centre a white disc).
            const double l = config.logoSideMm / 25.4 * 300, corner = (image.width() - l) / 2 + 0.1 * l;
            EXPECT_EQ(image.pixelColor(int(corner), int(corner)), QColor(20, 40, 160));
            EXPECT_EQ(decode(image, s == Symbology::qrCode ? BarcodeFormat::QRCode : BarcodeFormat::DataMatrix),
                      config.data);
        }
    }
}

TEST(Raster2D, LogoHoleFollowsTheModuleGrid) {
    struct Case {
        int n;
        double logoModules;
        int expectModules;
    };
    const int m = 6, q = 24;
    for (const Case& c :
         {Case{21, 2, 3}, Case{21, 3, 3}, Case{21, 0.3, 1}, Case{24, 0.3, 2}, Case{24, 5.2, 6}, Case{21, 40, 21}}) {
        const QRect hole = RasterRenderer::centredModuleHole(c.n, c.logoModules * m, m, q);
        EXPECT_EQ(hole.width(), c.expectModules * m) << c.n << " " << c.logoModules;
        EXPECT_EQ(hole.left(), q + (c.n - c.expectModules) / 2 * m);
        EXPECT_EQ(hole.top(), hole.left());
    }
    // No dead-space: a logo image is ignored.
    EncodeConfig config;
    config.data = "https://kavelo.example/hello";
    QImage logo(10, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    EXPECT_EQ(RasterRenderer::render(config, std::nullopt, logo), RasterRenderer::render(config));
}

TEST(RasterCaption, EmptyLeavesTheImageAndLongTextWraps) {
    EncodeConfig config;
    config.data = "https://kavelo.example/hello";
    const QImage plain = RasterRenderer::render(config);
    EXPECT_EQ(RasterRenderer::render(config, LabelCaption{}), plain);
    const QImage one = RasterRenderer::render(config, LabelCaption::hri("SHORT"));
    const QImage many = RasterRenderer::render(config, LabelCaption::hri(std::string(120, 'W')));
    EXPECT_EQ(one.width(), plain.width());
    const long long gap = Dpi::dots(2.5, 300), bottom = Dpi::dots(1.5, 300);
    const double font = 2.2 / 25.4 * 300;
    EXPECT_NEAR(one.height() - plain.height() - gap - bottom, 1.3 * font, 0.3 * font);
    // 120 characters at about 0.6 em in a 186-dot line: several lines, each about 1.3 × the font.
    const double lines = (many.height() - plain.height() - gap - bottom) / (1.3 * font);
    EXPECT_GT(lines, 4.5);
    EXPECT_NEAR(lines, std::round(lines), 0.25);

    const LabelCaption split = LabelCaption::hri("(21)000123", "123");
    EXPECT_EQ(split.text, "(21)000");
    EXPECT_EQ(split.boldTail, "123");
    EXPECT_EQ(LabelCaption::hri("abc", "xy").text, "abc");
    EXPECT_EQ(LabelCaption::hri("abc", "").boldTail, "");
}

TEST(RasterErrors, DataTheSymbologyCannotCarryRaisesFormatError) {
    struct Case {
        Symbology s;
        std::string data;
        QrEcLevel level;
    };
    for (const Case& c :
         {Case{Symbology::ean13, "123", QrEcLevel::medium}, Case{Symbology::upcA, "03600029145X", QrEcLevel::medium},
          Case{Symbology::code39, "lower", QrEcLevel::medium},
          Case{Symbology::qrCode, std::string(3000, 'x'), QrEcLevel::high},
          Case{Symbology::dataMatrix, std::string(4000, 'x'), QrEcLevel::medium}}) {
        EncodeConfig config;
        config.symbology = c.s;
        config.data = c.data;
        config.ecLevel = c.level;
        try {
            RasterRenderer::render(config, LabelCaption::hri(c.data));
            ADD_FAILURE() << label(c.s) << " rendered data it cannot carry";
        } catch (const FormatError& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
}

TEST(CombinedLabelRender, BothSymbolsDecodeInEitherArrangement) {
    CombinedLabel label;
    label.oneD.symbology = Symbology::gs1_128;
    label.oneD.data = "(01)09506000134352(21)6789";
    label.twoD.symbology = Symbology::qrCode;
    label.twoD.data = "https://id.gs1.org/01/09506000134352/21/6789";
    label.gapMm = 3;
    label.paddingMm = 2;
    const QImage oneD = RasterRenderer::render(label.oneD), twoD = RasterRenderer::render(label.twoD);
    for (LabelArrangement a : {LabelArrangement::stacked, LabelArrangement::sideBySide}) {
        label.arrangement = a;
        const QImage image = LabelRenderer::render(label);
        const auto png = readPng(RasterRenderer::toPng(image, 300));
        EXPECT_EQ(decode(png.image, BarcodeFormat::QRCode), label.twoD.data);
        EXPECT_EQ(decode(png.image, BarcodeFormat::Code128),
                  "]C1010950600013435221"
                  "6789");
        if (a == LabelArrangement::stacked) {
            EXPECT_EQ(image.width(), std::max(oneD.width(), twoD.width()) + 48);
            EXPECT_EQ(image.height(), oneD.height() + twoD.height() + 35 + 48);
        } else {
            EXPECT_EQ(image.width(), oneD.width() + twoD.width() + 35 + 48);
            EXPECT_EQ(image.height(), std::max(oneD.height(), twoD.height()) + 48);
        }
    }
}

TEST(CombinedLabelRender, SymbolsAreCentredOnWholePixels) {
    EXPECT_EQ(LabelRenderer::centredIn(300, 300, 24, 24, 600, 300), QPoint(174, 24));
    EXPECT_EQ(LabelRenderer::centredIn(300, 300, 24, 0, 601, 10), QPoint(174, -145));  // odd: floored, not blurred
}

// Sets the pixel budget for one test and puts the default back.
struct BudgetOf {
    explicit BudgetOf(double megapixels) { RasterBudget::setMegapixels(megapixels); }
    ~BudgetOf() { RasterBudget::setMegapixels(RasterBudget::kDefaultMegapixels); }
};

TEST(RasterBudgetEdges, EveryRasterPathDrawsAtTheBudgetAndRefusesOnePixelOver) {
    EncodeConfig symbol;
    symbol.symbology = Symbology::qrCode;
    symbol.data = "https://id.gs1.org/01/09506000134352/21/6789";
    CombinedLabel combined;
    combined.oneD.symbology = Symbology::gs1_128;
    combined.oneD.data = "(01)09506000134352(21)6789";
    combined.twoD = symbol;
    AppSettings label;
    label.labelOn = true;
    const LabelSpec spec;
    const std::vector<std::pair<std::string, std::function<QImage(const RasterHold&)>>> paths = {
        {"symbol", [&](const RasterHold& h) { return RasterRenderer::render(symbol, LabelCaption::hri("x"), {}, h); }},
        {"combined label", [&](const RasterHold& h) { return LabelRenderer::render(combined, {}, h); }},
        {"designed label", [&](const RasterHold& h) { return LabelExport::renderImage(label, spec, {}, {}, h); }},
    };
    for (const auto& [name, render] : paths) {
        SCOPED_TRACE(name);
        const QImage full = render({});
        const std::string size = std::to_string(full.width()) + " \u00d7 " + std::to_string(full.height()) + " px";
        for (const RasterHold hold : {RasterHold{1, 0}, RasterHold{2, 0}, RasterHold{2, 154}}) {
            const double held =
                (full.width() + hold.marginDots) * double(full.height() + hold.marginDots) * hold.copies;
            {
                BudgetOf exact(held / 1e6);
                EXPECT_EQ(render(hold).size(), full.size());
            }
            BudgetOf under((held - 1) / 1e6);
            try {
                render(hold);
                ADD_FAILURE() << "drawn over the budget";
            } catch (const FormatError& e) {
                if (hold.marginDots == 0) {
                    EXPECT_NE(std::string(e.what()).find(size), std::string::npos) << e.what();
                }
                EXPECT_NE(std::string(e.what()).find("-megapixel limit; lower the resolution or the"),
                          std::string::npos)
                    << e.what();
            }
        }
    }
    // Rulers hold the image beside the ruled copy.
    QImage image(200, 100, QImage::Format_RGB32);
    BudgetOf rulers(2.0 * 354 * 254 / 1e6 - 1e-6);
    EXPECT_THROW(Ruler::addRulers(image, 300), FormatError);
    EXPECT_THROW(Ruler::addRulers(QImage(), 300), FormatError);
}

TEST(Rulers, SizesAndScales) {
    EXPECT_EQ(Ruler::bandPx(300), 154);
    const QImage h = Ruler::horizontal(30, 300);
    EXPECT_EQ(h.size(), QSize(354, 154));
    EXPECT_EQ(Ruler::vertical(30, 300).size(), QSize(154, 354));
    EXPECT_EQ(Ruler::vernier(600).size(), QSize(307, 307));
    // The 10-mm tick (3.6 mm long) is dark at its foot; a 1-mm tick stops well before that.
    const double d = 300 / 25.4;
    EXPECT_LT(qGray(h.pixel(static_cast<int>(std::round(10 * d)), static_cast<int>(3 * d))), 128);
    EXPECT_GT(qGray(h.pixel(static_cast<int>(std::round(1 * d)), static_cast<int>(2 * d))), 200);
    // The inch tick at 1" reaches up from the bottom edge.
    EXPECT_LT(qGray(h.pixel(300, 153 - static_cast<int>(3 * d))), 128);

    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    const QImage joined = Ruler::addRulers(image, 300);
    EXPECT_EQ(joined.size(), QSize(354, 254));
    EXPECT_EQ(joined.pixelColor(199, 99), QColor(Qt::black));  // the image itself is untouched
    EXPECT_LT(qGray(joined.pixel(0, 100 + 5)), 128);           // the 0 mm tick starts at the image edge
    EXPECT_LT(qGray(joined.pixel(200 + 5, 0)), 128);           // and the vertical one at its top
}

}  // namespace
}  // namespace kavelo
