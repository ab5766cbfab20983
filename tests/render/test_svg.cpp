// SVG documents of single symbols: their exact structure, the embedded logo with its real media type,
// and every symbology drawn by rsvg-convert and decoded back with ZXing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QXmlStreamReader>
#include <regex>

#include "core/errors.h"
#include "core/symbols/barcode_factory.h"
#include "export_support.h"
#include "render/svg_exporter.h"
#include "render_support.h"

namespace kavelo {
namespace {

const std::string kGs = "\x1D";

EncodeConfig configFor(Symbology s, const std::string& data, bool gs1 = false) {
    EncodeConfig c;
    c.symbology = s;
    c.data = data;
    c.gs1ElementString = gs1;
    return c;
}

std::string attr(const std::string& doc, const std::string& element, const std::string& name, int nth = 0) {
    const std::regex re("<" + element + R"(\b[^>]*?\s)" + name + R"(="([^"]*)\")");
    auto it = std::sregex_iterator(doc.begin(), doc.end(), re);
    for (int i = 0; i < nth && it != std::sregex_iterator(); ++i) ++it;
    return it == std::sregex_iterator() ? std::string("<none>") : (*it)[1].str();
}

std::size_t count(const std::string& doc, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = doc.find(what); at != std::string::npos; at = doc.find(what, at + 1)) ++n;
    return n;
}

TEST(SvgStructure, LinearSymbolWithCaption) {
    const EncodeConfig config = configFor(Symbology::code128, "KAVELO");
    const std::string svg = SvgExporter::exportSvg(config, LabelCaption::hri("KAVELO"), std::nullopt);
    const std::string head =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600.0\" height=\"288.6\" viewBox=\"0 0 600.0 288.6\">"
        "<svg viewBox=\"0.00000 0.00000 600.00000 240.00000\" xmlns=\"http://www.w3.org/2000/svg\" x=\"0\" y=\"0\" "
        "width=\"600.0\" height=\"240.0\">"
        "<path d=\"M 0.00000 0.00000 h ";
    EXPECT_EQ(svg.substr(0, head.size()), head);
    // Bars 180 high (240 less the 48 text band and the 12 gap), each as an M h v h z run.
    EXPECT_NE(svg.find(" v 180.00000 h -"), std::string::npos);
    EXPECT_NE(svg.find(" z \" style=\"fill: #000000\"/>"), std::string::npos);
    EXPECT_NE(svg.find("<text style=\"fill: #000000; font-family: &quot;monospace&quot;; font-size: 48.00000px\" "
                       "x=\"0.00000\" y=\"0.00000\"><tspan style=\"text-anchor: middle\" x=\"300.00000\" "
                       "y=\"228.00000\">KAVELO</tspan></text></svg>"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("<text x=\"300.0\" y=\"273.3\" text-anchor=\"middle\" font-family=\"monospace\" "
                       "font-size=\"18.0\" fill=\"#000000\">KAVELO</text></svg>"),
              std::string::npos);
    EXPECT_EQ(svg.find('\n'), std::string::npos);

    const std::string two = SvgExporter::exportSvg(config, LabelCaption{std::string(60, 'A'), ""}, std::nullopt);
    EXPECT_EQ(attr(two, "svg", "height"), "313.8");
    EXPECT_EQ(attr(two, "text", "y", 2), "298.5");  // the symbol's own text element comes first
}

TEST(SvgStructure, MatrixSymbolCaptionLinesAndNoText) {
    const EncodeConfig config = configFor(Symbology::qrCode, "https://kavelo.example/hello");
    const std::string caption = std::string(51, 'x') + "abcdefghi";
    const std::string svg = SvgExporter::exportSvg(config, LabelCaption{caption, ""}, std::nullopt);
    EXPECT_EQ(attr(svg, "svg", "height"), "673.8");
    // The symbol keeps its own box rather than the document's.
    EXPECT_EQ(attr(svg, "svg", "height", 1), "600.0");
    EXPECT_EQ(count(svg, "<text "), 2u);  // two caption lines, no human-readable text in a 2D symbol
    EXPECT_EQ(attr(svg, "text", "y", 0), "633.3000000000001");
    EXPECT_NE(svg.find(">" + std::string(51, 'x') + "</text>"), std::string::npos);
    EXPECT_NE(svg.find(">abcdefghi</text>"), std::string::npos);
    // Without a caption the document is the symbol's own svg, with no width or height.
    const std::string bare = SvgExporter::exportSvg(config, LabelCaption{}, std::nullopt);
    EXPECT_EQ(bare.rfind("<svg viewBox=\"0.00000 0.00000 600.00000 600.00000\"", 0), 0u);
    EXPECT_EQ(attr(bare, "svg", "width"), "<none>");
}

// The symbol is one path: a subpath for each run of dark modules in a row, none for each module.
TEST(SvgStructure, SymbolIsOnePathOfRowRuns) {
    for (const EncodeConfig& config :
         {configFor(Symbology::qrCode, "https://kavelo.example/one-path"), configFor(Symbology::code128, "KAVELO")}) {
        SCOPED_TRACE(std::string(label(config.symbology)));
        const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
        std::size_t runs = 0, dark = 0;
        for (int y = 0; y < symbol.rows; ++y)
            for (int x = 0; x < symbol.columns; ++x) {
                if (!symbol.dark(x, y)) continue;
                ++dark;
                if (x == 0 || !symbol.dark(x - 1, y)) ++runs;
            }
        const std::string svg = SvgExporter::exportSvg(config, LabelCaption::hri(config.data), std::nullopt);
        EXPECT_EQ(count(svg, "<path"), 1u);
        EXPECT_EQ(count(svg, "<rect"), 0u);
        EXPECT_EQ(count(svg, "M "), runs);
        EXPECT_LT(runs, dark);
    }
}

TEST(SvgStructure, TextIsEscaped) {
    const std::string svg = SvgExporter::exportSvg(configFor(Symbology::code128, "A/B\"C'D&<>"),
                                                   LabelCaption{"a&b<c>d\"e'f", ""}, std::nullopt);
    EXPECT_NE(svg.find(">A&#47;B&quot;C&#39;D&amp;&lt;&gt;</tspan>"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">a&amp;b&lt;c&gt;d\"e'f</text>"), std::string::npos);
}

TEST(SvgStructure, ControlCharactersNeverBreakTheXml) {
    const std::string data = std::string(
        "A\x01"
        "B\x1b"
        "C",
        5);
    const std::string svg =
        SvgExporter::exportSvg(configFor(Symbology::qrCode, data), LabelCaption::hri(data), std::nullopt);
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    while (!xml.atEnd()) xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_NE(svg.find("A\uFFFDB\uFFFDC"), std::string::npos) << "the caption shows what it cannot hold as U+FFFD";
    // The symbol still carries the real characters.
    const QImage image = test::rasteriseSvg(svg, 1200);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(test::decodeAll(test::padded(image, 120)), std::vector<std::string>{data});

    const std::string withNul = std::string("x\0y", 3);
    const std::string nulSvg =
        SvgExporter::exportSvg(configFor(Symbology::code128, "xy"), LabelCaption::hri(withNul), std::nullopt);
    QXmlStreamReader nulXml(QByteArray::fromStdString(nulSvg));
    while (!nulXml.atEnd()) nulXml.readNext();
    EXPECT_FALSE(nulXml.hasError()) << nulXml.errorString().toStdString();
}

TEST(SvgStructure, NumbersAreShortestRoundTrip) {
    EXPECT_EQ(SvgExporter::number(600), "600.0");
    EXPECT_EQ(SvgExporter::number(18), "18.0");
    EXPECT_EQ(SvgExporter::number(273.3), "273.3");
    EXPECT_EQ(SvgExporter::number(600 + 0.8 * 18 + 1.4 * 18 - 0.25 * 1.4 * 18), "633.3000000000001");
}

std::string imageBytes(const char* format) {
    QImage logo(16, 16, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, format);
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

TEST(SvgLogo, EmbeddedWithItsRealMediaType) {
    EncodeConfig config = configFor(Symbology::qrCode, "https://kavelo.example/hello");
    config.logoSideMm = 5;
    const std::string png = imageBytes("PNG"), jpeg = imageBytes("JPEG");
    const std::string withPng = SvgExporter::exportSvg(config, {}, png);
    // 28 bytes at level M: version 3, 29 modules of 600 / 29 units. 5 mm is 9.84 modules of 0.508 mm:
    // the white square is 11 whole modules, 9 in from each side; the image box is the logo's own side,
    // centred.
    const double u = 600.0 / 29;
    const double logo = 5 / 0.508 * u, at = (600 - logo) / 2;
    EXPECT_EQ(count(withPng, "<rect"), 1u);
    EXPECT_EQ(attr(withPng, "rect", "fill"), "#ffffff");
    for (const char* a : {"x", "y"}) EXPECT_NEAR(std::stod(attr(withPng, "rect", a)), 9 * u, 1e-9) << a;
    for (const char* a : {"width", "height"}) EXPECT_NEAR(std::stod(attr(withPng, "rect", a)), 11 * u, 1e-9) << a;
    for (const char* a : {"x", "y"}) EXPECT_NEAR(std::stod(attr(withPng, "image", a)), at, 1e-9) << a;
    for (const char* a : {"width", "height"}) EXPECT_NEAR(std::stod(attr(withPng, "image", a)), logo, 1e-9) << a;
    EXPECT_NE(withPng.find("href=\"data:image/png;base64,"), std::string::npos);
    // Inserted before the first closing tag: inside the symbol's own svg.
    EXPECT_LT(withPng.find("<image"), withPng.find("</svg>"));
    const std::string withJpeg = SvgExporter::exportSvg(config, {}, jpeg);
    EXPECT_NE(withJpeg.find("href=\"data:image/jpeg;base64,/9j/"), std::string::npos);
    // A logo larger than the symbol clears the whole symbol, no more; its image keeps its own side.
    EncodeConfig huge = config;
    huge.logoSideMm = 40;
    const std::string whole = SvgExporter::exportSvg(huge, {}, png);
    EXPECT_NEAR(std::stod(attr(whole, "rect", "x")), 0, 1e-9);
    EXPECT_NEAR(std::stod(attr(whole, "rect", "width")), 600, 1e-9);
    EXPECT_NEAR(std::stod(attr(whole, "image", "width")), 40 / 0.508 * u, 1e-9);

    // No logo elements without bytes, with a logo side of 0, or on a linear symbol.
    EXPECT_EQ(SvgExporter::exportSvg(config, {}, std::nullopt).find("<image"), std::string::npos);
    EncodeConfig noSide = config;
    noSide.logoSideMm = 0;
    EXPECT_EQ(SvgExporter::exportSvg(noSide, {}, png).find("<rect"), std::string::npos);
    EncodeConfig linear = configFor(Symbology::code128, "KAVELO");
    linear.logoSideMm = 5;
    EXPECT_EQ(SvgExporter::exportSvg(linear, {}, png).find("<image"), std::string::npos);
    // Bytes that are neither PNG nor JPEG are refused rather than embedded under a false type.
    EXPECT_THROW(SvgExporter::exportSvg(config, {}, std::string("GIF89a....")), FormatError);
}

TEST(SvgRoundTrip, EverySymbologyDecodesWithAndWithoutCaption) {
    struct Case {
        Symbology s;
        std::string data;
        bool gs1;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Symbology::qrCode, "https://id.gs1.org/01/09506000134352/21/6789", false,
         "https://id.gs1.org/01/09506000134352/21/6789"},
        {Symbology::qrCode, "(01)09506000134352(21)6789", true,
         "]Q301095060001343522"
         "16789"},
        {Symbology::dataMatrix, "(01)09506000134352(10)AB-12(21)6789", true,
         "]d2010950600013435210AB-12" + kGs + "216789"},
        {Symbology::gs1_128, "(01)09506000134352(21)6789", false,
         "]C101095060001343522"
         "16789"},
        {Symbology::code128, "Kavelo 128, ok!", false, "Kavelo 128, ok!"},
        {Symbology::code39, "KAVELO-39", false, "KAVELO-39"},
        {Symbology::ean13, "4006381333931", false, "4006381333931"},
        {Symbology::ean8, "96385074", false, "96385074"},
        {Symbology::upcA, "036000291452", false, "036000291452"},
    };
    for (const Case& c : cases) {
        for (const bool withCaption : {false, true}) {
            SCOPED_TRACE(std::string(label(c.s)) + " caption " + std::to_string(withCaption));
            const EncodeConfig config = configFor(c.s, c.data, c.gs1);
            const LabelCaption caption = withCaption ? LabelCaption::hri(c.data) : LabelCaption{};
            const QImage image = test::rasteriseSvg(SvgExporter::exportSvg(config, caption, std::nullopt), 1200);
            ASSERT_FALSE(image.isNull());
            // The drawing has no quiet zone of its own; paper round it does that job.
            EXPECT_EQ(test::decodeAll(test::padded(image, 120)), std::vector<std::string>{c.expected});
        }
    }
}

// At 600 px one user unit is one pixel: the symbol must start at the top-left corner and end above the
// caption, as a renderer that fits a nested svg into its parent's box would otherwise centre it lower.
TEST(SvgRoundTrip, SymbolStaysInItsBoxAboveTheCaption) {
    struct Case {
        Symbology s;
        std::string data;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Symbology::qrCode, "https://id.gs1.org/01/09506000134352/21/6789",
         "https://id.gs1.org/01/09506000134352/21/6789"},
        {Symbology::dataMatrix, "(01)09506000134352(21)6789", "]d20109506000134352216789"},
        {Symbology::gs1_128, "(01)09506000134352(21)6789", "]C10109506000134352216789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(label(c.s));
        const EncodeConfig config = configFor(c.s, c.data, c.s != Symbology::qrCode);
        const int h = static_cast<int>(SvgExporter::innerHeight(config));
        const QImage image =
            test::rasteriseSvg(SvgExporter::exportSvg(config, LabelCaption{"KAVELO 0123", ""}, std::nullopt), 600);
        ASSERT_EQ(image.width(), 600);
        ASSERT_GT(image.height(), h + 30);
        auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
        int top = -1, left = -1;
        for (int y = 0; y < image.height() && top < 0; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (dark(x, y)) {
                    top = y, left = x;
                    break;
                }
        EXPECT_LE(top, 1);
        EXPECT_LE(left, 1);
        // The caption's capitals start about 20 units under the box; nothing of the symbol reaches there.
        for (int y = h + 2; y < h + 17; ++y)
            for (int x = 0; x < image.width(); ++x) ASSERT_FALSE(dark(x, y)) << x << "," << y;
        bool captionDrawn = false;
        for (int y = h + 17; y < image.height() && !captionDrawn; ++y)
            for (int x = 0; x < image.width() && !captionDrawn; ++x) captionDrawn = dark(x, y);
        EXPECT_TRUE(captionDrawn);
        EXPECT_EQ(test::decodeAll(test::padded(image, 60)), std::vector<std::string>{c.expected});
    }
}

TEST(SvgStructure, Gs1_128LineShowsTheAisInParentheses) {
    const std::string svg = SvgExporter::exportSvg(configFor(Symbology::gs1_128, "(01)80614141123458(21)6789", true),
                                                   LabelCaption{}, std::nullopt);
    EXPECT_NE(svg.find(">(01) 80614141123458 (21) 6789</tspan>"), std::string::npos) << svg;
}

TEST(SvgRoundTrip, QrWithLogoDecodes) {
    EncodeConfig config = configFor(Symbology::qrCode, "https://id.gs1.org/01/09506000134352/21/6789");
    config.ecLevel = QrEcLevel::high;
    config.logoSideMm = 4;
    const QImage image = test::rasteriseSvg(SvgExporter::exportSvg(config, {}, imageBytes("PNG")), 800);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.pixelColor(400, 400).red(), 200);
    EXPECT_LT(image.pixelColor(400, 400).green(), 60);  // the logo is drawn
    EXPECT_EQ(test::decodeAll(test::padded(image, 100)),
              std::vector<std::string>{"https://id.gs1.org/01/09506000134352/21/6789"});
}

}  // namespace
}  // namespace kavelo
