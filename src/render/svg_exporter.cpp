#include "render/svg_exporter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/errors.h"
#include "core/sizing/logo_geometry.h"
#include "core/symbols/barcode_factory.h"
#include "core/symbols/layout.h"
#include "core/text.h"

namespace kavelo {

namespace {

constexpr const char* kSvgNs = "http://www.w3.org/2000/svg";

std::string f5(double v) {
    return text::fixed(v, 5);
}

// Characters XML 1.0 forbids (C0 controls other than tab, line feed and carriage return; U+FFFE and
// U+FFFF) would make every XML reader reject the file. The caption shows them as U+FFFD; the symbol
// itself still carries the real data.
std::string xmlCharsOnly(const std::string& s) {
    static const std::string kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += kReplacement;
        } else if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF)) {
            out += kReplacement;
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Text inside the symbol's own drawing: every character that could end an attribute or a tag.
std::string escapeHtml(const std::string& s) {
    return text::escapeChars(
        xmlCharsOnly(s),
        {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}, {'/', "&#47;"}});
}

std::string escapeText(const std::string& s) {
    return text::escapeChars(xmlCharsOnly(s), {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}});
}

std::string base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Consecutive pieces of at most `perLine` UTF-16 code units; a surrogate pair is never split.
std::vector<std::string> cutIntoLines(const std::string& s, std::size_t perLine) {
    std::vector<std::string> lines;
    std::string piece;
    std::size_t units = 0;
    for (char32_t cp : text::toCodePoints(s)) {
        // A line separator (or a line feed) ends the line where it stands, as the raster and PDF
        // layouts do; it is not drawn.
        if (cp == 0x2028 || cp == '\n') {
            lines.push_back(std::move(piece));
            piece.clear();
            units = 0;
            continue;
        }
        const std::size_t n = cp > 0xFFFF ? 2 : 1;
        if (units + n > perLine && units > 0) {
            lines.push_back(std::move(piece));
            piece.clear();
            units = 0;
        }
        piece += text::fromCodePoint(cp);
        units += n;
    }
    if (!piece.empty()) lines.push_back(std::move(piece));
    return lines;
}

}  // namespace

std::string SvgExporter::number(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, res.ptr);
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

std::optional<std::string> SvgExporter::imageMediaType(const std::string& bytes) {
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "image/png";
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) return "image/jpeg";
    return std::nullopt;
}

double SvgExporter::innerHeight(const EncodeConfig& config) {
    return is2D(config.symbology) ? 600.0 : 240.0;
}

namespace {

std::string innerSvgOf(const EncodeConfig& config, const Symbol& symbol) {
    const double h = SvgExporter::innerHeight(config);
    const double kWidth = SvgExporter::kWidth;
    const bool withText = !is2D(config.symbology);
    const double textHeight = 0.2 * h;

    // EAN-13 and UPC-A print their outer digits beside the bars; with no quiet zone in this drawing the
    // bars make room for them inside the 600-unit width.
    double marginLeft = 0, marginRight = 0;
    if (withText && config.symbology == Symbology::ean13) marginLeft = textHeight;
    if (withText && config.symbology == Symbology::upcA) marginLeft = marginRight = textHeight;

    const std::vector<LayoutElement> elements =
        layout(symbol, kWidth - marginLeft - marginRight, h,
               withText ? LayoutOptions{true, textHeight, 0.05 * h} : LayoutOptions{});

    std::string out;
    out.reserve(elements.size() * 64 + 256);
    out += "<svg viewBox=\"" + f5(0) + " " + f5(0) + " " + f5(kWidth) + " " + f5(h) + "\" xmlns=\"" + kSvgNs + "\">";
    out += "<path d=\"";
    for (const LayoutElement& e : elements) {
        const auto* bar = std::get_if<BarElement>(&e);
        if (!bar || !bar->black) continue;
        out += "M " + f5(bar->left + marginLeft) + " " + f5(bar->top) + " h " + f5(bar->width) + " v " +
               f5(bar->height) + " h " + f5(-bar->width) + " z ";
    }
    out += "\" style=\"fill: #000000\"/>";

    std::string spans;
    for (const LayoutElement& e : elements) {
        const auto* t = std::get_if<TextElement>(&e);
        if (!t) continue;
        const double left = t->left + marginLeft;
        const char* anchor = t->align == TextAlign::left ? "start" : t->align == TextAlign::right ? "end" : "middle";
        const double x = t->align == TextAlign::left    ? left
                         : t->align == TextAlign::right ? left + t->width
                                                        : left + t->width / 2;
        spans += std::string("<tspan style=\"text-anchor: ") + anchor + "\" x=\"" + f5(x) + "\" y=\"" +
                 f5(t->top + 0.75 * t->height) + "\">" + escapeHtml(t->text) + "</tspan>";
    }
    if (!spans.empty())
        out += "<text style=\"fill: #000000; font-family: &quot;monospace&quot;; font-size: " + f5(textHeight) +
               "px\" x=\"" + f5(0) + "\" y=\"" + f5(0) + "\">" + spans + "</text>";
    out += "</svg>";
    return out;
}

}  // namespace

std::string SvgExporter::innerSvg(const EncodeConfig& config) {
    return innerSvgOf(config, BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data));
}

std::string SvgExporter::wrapWithCaption(const std::string& inner, const LabelCaption& caption, double innerHeight) {
    const double font = kCaptionFont;
    const auto perLine = static_cast<std::size_t>(std::clamp(std::floor(576 / (0.62 * font)), 8.0, 99999.0));
    const std::vector<std::string> lines = cutIntoLines(caption.text + caption.boldTail, perLine);
    std::string body;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double n = static_cast<double>(i + 1);
        const double y = innerHeight + 0.8 * font + n * 1.4 * font - 0.25 * 1.4 * font;
        body += "<text x=\"300.0\" y=\"" + number(y) +
                "\" text-anchor=\"middle\" font-family=\"monospace\" font-size=\"" + number(font) +
                "\" fill=\"#000000\">" + escapeText(lines[i]) + "</text>";
    }
    const double total = static_cast<double>(lines.size()) * 1.4 * font + 0.8 * font + 0.5 * font + innerHeight;
    // A nested svg without a box of its own fills its whole parent and centres its view box there, which
    // would push the symbol down into the caption; pin it to its 600 × innerHeight box at the top.
    std::string placed = inner;
    if (placed.rfind("<svg", 0) == 0) {
        if (const auto end = placed.find('>'); end != std::string::npos)
            placed.insert(end,
                          " x=\"0\" y=\"0\" width=\"" + number(kWidth) + "\" height=\"" + number(innerHeight) + "\"");
    }
    return std::string("<svg xmlns=\"") + kSvgNs + "\" width=\"" + number(kWidth) + "\" height=\"" + number(total) +
           "\" viewBox=\"0 0 " + number(kWidth) + " " + number(total) + "\">" + placed + body + "</svg>";
}

std::string SvgExporter::exportSvg(const EncodeConfig& config, const LabelCaption& caption,
                                   const std::optional<std::string>& logoBytes) {
    const double h = innerHeight(config);
    const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
    std::string inner = innerSvgOf(config, symbol);
    const int n = std::max(symbol.columns, symbol.rows);
    const std::optional<LogoGeometry> g = logoBytes ? LogoGeometry::forConfig(config, n) : std::nullopt;
    if (g) {
        const std::optional<std::string> type = imageMediaType(*logoBytes);
        if (!type) throw FormatError("The logo file is neither a PNG nor a JPEG image.");
        // The symbol fills the 600-unit box edge to edge (no quiet zone), centred on both axes.
        const double u = std::min(kWidth / symbol.columns, h / symbol.rows);
        const double x = (kWidth - u * n) / 2, y = (h - u * n) / 2;
        const double so = g->squareOffsetModules() * u, ss = g->squareModules * u;
        const double lo = g->logoOffsetModules() * u, ls = g->logoModules * u;
        const std::string logo = "<rect x=\"" + number(x + so) + "\" y=\"" + number(y + so) + "\" width=\"" +
                                 number(ss) + "\" height=\"" + number(ss) + "\" fill=\"#ffffff\"/>" + "<image x=\"" +
                                 number(x + lo) + "\" y=\"" + number(y + lo) + "\" width=\"" + number(ls) +
                                 "\" height=\"" + number(ls) + "\" href=\"data:" + *type + ";base64," +
                                 base64(*logoBytes) + "\"/>";
        inner.insert(inner.find("</svg>"), logo);
    }
    if (!caption.isNotEmpty()) return inner;
    return wrapWithCaption(inner, caption, h);
}

}  // namespace kavelo
