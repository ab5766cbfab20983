// SVG documents of single symbols: their exact structure, the embedded logo with its real media type,
// and every symbology drawn by rsvg-convert and decoded back with ZXing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <regex>

#include "core/errors.h"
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
    const std::string svg = SvgExporter::exportSvg(config, LabelCaption::hri("KAVELO"), std::nullopt, 0);
    const std::string head =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600.0\" height=\"288.6\" viewBox=\"0 0 600.0 288.6\">"
        "<svg viewBox=\"0.00000 0.00000 600.00000 240.00000\" xmlns=\"http://www.w3.org/2000/svg\">"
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

    const std::string two = SvgExporter::exportSvg(config, LabelCaption{std::string(60, 'A'), ""}, std::nullopt, 0);
    EXPECT_EQ(attr(two, "svg", "height"), "313.8");
    EXPECT_EQ(attr(two, "text", "y", 2), "298.5");  // the symbol's own text element comes first
}

TEST(SvgStructure, MatrixSymbolCaptionLinesAndNoText) {
    const EncodeConfig config = configFor(Symbology::qrCode, "https://kavelo.example/hello");
    const std::string caption = std::string(51, 'x') + "abcdefghi";
    const std::string svg = SvgExporter::exportSvg(config, LabelCaption{caption, ""}, std::nullopt, 0);
    EXPECT_EQ(attr(svg, "svg", "height"), "673.8");
    EXPECT_EQ(count(svg, "<text "), 2u);  // two caption lines, no human-readable text in a 2D symbol
    EXPECT_EQ(attr(svg, "text", "y", 0), "633.3000000000001");
    EXPECT_NE(svg.find(">" + std::string(51, 'x') + "</text>"), std::string::npos);
    EXPECT_NE(svg.find(">abcdefghi</text>"), std::string::npos);
    // Without a caption the document is the symbol's own svg, with no width or height.
    const std::string bare = SvgExporter::exportSvg(config, LabelCaption{}, std::nullopt, 0);
    EXPECT_EQ(bare.rfind("<svg viewBox=\"0.00000 0.00000 600.00000 600.00000\"", 0), 0u);
    EXPECT_EQ(attr(bare, "svg", "width"), "<none>");
}

TEST(SvgStructure, TextIsEscaped) {
    const std::string svg = SvgExporter::exportSvg(configFor(Symbology::code128, "A/B\"C'D&<>"),
                                                   LabelCaption{"a&b<c>d\"e'f", ""}, std::nullopt, 0);
    EXPECT_NE(svg.find(">A&#47;B&quot;C&#39;D&amp;&lt;&gt;</tspan>"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">a&amp;b&lt;c&gt;d\"e'f</text>"), std::string::npos);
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
    const std::string withPng = SvgExporter::exportSvg(config, {}, png, 0.2);
    EXPECT_NE(withPng.find("<rect x=\"238.0\" y=\"238.0\" width=\"124.0\" height=\"124.0\" fill=\"#ffffff\"/>"
                           "<image x=\"240.0\" y=\"240.0\" width=\"120.0\" height=\"120.0\" "
                           "href=\"data:image/png;base64,"),
              std::string::npos)
        << withPng.substr(0, 400);
    // Inserted before the first closing tag: inside the symbol's own svg.
    EXPECT_LT(withPng.find("<image"), withPng.find("</svg>"));
    const std::string withJpeg = SvgExporter::exportSvg(config, {}, jpeg, 0.2);
    EXPECT_NE(withJpeg.find("href=\"data:image/jpeg;base64,/9j/"), std::string::npos);
    // A fraction above one half is limited to half the width.
    EXPECT_EQ(attr(SvgExporter::exportSvg(config, {}, png, 0.9), "image", "width"), "300.0");

    // No logo elements without bytes, with a logo side of 0, or on a linear symbol.
    EXPECT_EQ(SvgExporter::exportSvg(config, {}, std::nullopt, 0.2).find("<image"), std::string::npos);
    EncodeConfig noSide = config;
    noSide.logoSideMm = 0;
    EXPECT_EQ(SvgExporter::exportSvg(noSide, {}, png, 0.2).find("<rect"), std::string::npos);
    EncodeConfig linear = configFor(Symbology::code128, "KAVELO");
    linear.logoSideMm = 5;
    EXPECT_EQ(SvgExporter::exportSvg(linear, {}, png, 0.2).find("<image"), std::string::npos);
    // Bytes that are neither PNG nor JPEG are refused rather than embedded under a false type.
    EXPECT_THROW(SvgExporter::exportSvg(config, {}, std::string("GIF89a...."), 0.2), FormatError);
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
        {Symbology::qrCode, "(01)09506000134352(21)6789", true, "]Q301095060001343522" "16789"},
        {Symbology::dataMatrix, "(01)09506000134352(10)AB-12(21)6789", true,
         "]d2010950600013435210AB-12" + kGs + "216789"},
        {Symbology::gs1_128, "(01)09506000134352(21)6789", false, "]C101095060001343522" "16789"},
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
            const QImage image = test::rasteriseSvg(SvgExporter::exportSvg(config, caption, std::nullopt, 0), 1200);
            ASSERT_FALSE(image.isNull());
            // The drawing has no quiet zone of its own; paper round it does that job.
            EXPECT_EQ(test::decodeAll(test::padded(image, 120)), std::vector<std::string>{c.expected});
        }
    }
}

TEST(SvgRoundTrip, QrWithLogoDecodes) {
    EncodeConfig config = configFor(Symbology::qrCode, "https://id.gs1.org/01/09506000134352/21/6789");
    config.ecLevel = QrEcLevel::high;
    config.logoSideMm = 4;
    const QImage image = test::rasteriseSvg(SvgExporter::exportSvg(config, {}, imageBytes("PNG"), 0.15), 800);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.pixelColor(400, 400).red(), 200);
    EXPECT_LT(image.pixelColor(400, 400).green(), 60);  // the logo is drawn
    EXPECT_EQ(test::decodeAll(test::padded(image, 100)),
              std::vector<std::string>{"https://id.gs1.org/01/09506000134352/21/6789"});
}

}  // namespace
}  // namespace kavelo
