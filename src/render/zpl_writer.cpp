#include "render/zpl_writer.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/compose/batch_build.h"
#include "core/compose/combined_label.h"
#include "core/errors.h"
#include "core/gs1/ai_table.h"
#include "core/gs1/element_string.h"
#include "core/sizing/dpi.h"
#include "core/sizing/logo_geometry.h"
#include "core/sizing/symbol_image.h"
#include "core/symbols/layout.h"
#include "core/text.h"
#include "render/image_file.h"
#include "render/label_export.h"
#include "render/label_renderer.h"
#include "render/raster_renderer.h"

namespace kavelo {

namespace {

const std::string kZplType = "ZPL label";

// The bar and space widths of Code 128's symbol characters 0 to 105, and the stop character.
constexpr std::array<std::string_view, 107> kCode128Widths{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

std::string n(long long v) {
    return std::to_string(v);
}

// The symbol characters a Code 128 row of modules spells, start to stop; none when it is not one.
std::optional<std::vector<int>> code128Values(const Symbol& symbol) {
    if (symbol.rows != 1 || symbol.columns <= 0) return std::nullopt;
    std::string runs;
    int x = 0;
    while (x < symbol.columns) {
        const bool dark = symbol.dark(x, 0);
        int w = 0;
        while (x < symbol.columns && symbol.dark(x, 0) == dark) ++x, ++w;
        if (w > 4) return std::nullopt;
        runs.push_back(static_cast<char>('0' + w));
    }
    std::vector<int> values;
    std::size_t at = 0;
    while (at + 6 <= runs.size()) {
        if (runs.size() - at == 7) {
            if (runs.substr(at) != kCode128Widths[106]) return std::nullopt;
            return values;
        }
        const std::string_view piece(runs.data() + at, 6);
        const auto it = std::find(kCode128Widths.begin(), kCode128Widths.begin() + 106, piece);
        if (it == kCode128Widths.begin() + 106) return std::nullopt;
        values.push_back(static_cast<int>(it - kCode128Widths.begin()));
        at += 6;
    }
    return std::nullopt;
}

// A field's text for ^FD behind ^FH\ (see fieldHex), one byte at a time.
void appendHexEscaped(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (c >= 0x20 && c < 0x7f && c != '^' && c != '~' && c != '\\') {
        out.push_back(static_cast<char>(c));
        return;
    }
    out.push_back('\\');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
}

// A text field of one line in a box: ^A0 at the height given, centred (or aligned) in the width.
std::string textField(long long x, long long y, long long width, long long height, const std::string& text,
                      TextAlign align = TextAlign::center) {
    if (text.empty() || height <= 0) return {};
    const char a = align == TextAlign::left ? 'L' : align == TextAlign::right ? 'R' : 'C';
    return "^FO" + n(x) + "," + n(y) + "^A0N," + n(height) + "," + n(height) + "^FB" + n(std::max(1LL, width)) +
           ",1,0," + a + "^FH\\^FD" + ZplWriter::fieldHex(text) + "^FS\n";
}

// What the caption band under a single symbol holds, with the raster's metrics: 2.5 mm above, 1.5 mm
// below, lines of a 2.2 mm face 1.3 lines apart, wrapped at the image's width less 1.5 mm a side.
// The bold tail (a run's counter) follows the plain text on its line, as the raster sets it.
struct CaptionLines {
    std::vector<std::string> lines;
    std::vector<std::size_t> plainBytes;  // how much of each line is plain text; the rest is the bold tail
    long long gap = 0, lineHeight = 0, lineAdvance = 0, wrapWidth = 0;

    static CaptionLines of(const LabelCaption& caption, long long imageWidth, double dpi) {
        CaptionLines c;
        const double dotsPerMm = dpi / 25.4;
        c.gap = Dpi::dots(2.5, dpi);
        c.lineHeight = std::max(1LL, std::llround(2.2 * dotsPerMm));
        c.lineAdvance = std::max(1LL, std::llround(2.2 * 1.3 * dotsPerMm));
        c.wrapWidth = std::max(1LL, imageWidth - 2 * std::llround(1.5 * dotsPerMm));
        const std::string text = caption.text + caption.boldTail;
        const std::size_t tailStart = caption.text.size();
        const auto addLine = [&](std::size_t from, std::size_t length) {
            c.lines.push_back(text.substr(from, length));
            c.plainBytes.push_back(std::clamp(tailStart, from, from + length) - from);
        };
        // ^A0 is narrower than the raster's monospace face; a line holds what a monospace line holds.
        const auto perLine = static_cast<std::size_t>(
            std::max(1.0, std::floor(static_cast<double>(c.wrapWidth) / (0.6 * static_cast<double>(c.lineHeight)))));
        // Each paragraph (ended by a line separator or a line feed, as every writer breaks a caption)
        // wraps on its own.
        constexpr std::string_view kLineSeparator = "\u2028";
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.size(), next = text.size() + 1;
            const std::size_t sep = text.find(kLineSeparator, start), feed = text.find('\n', start);
            if (sep != std::string::npos && (feed == std::string::npos || sep < feed))
                end = sep, next = sep + kLineSeparator.size();
            else if (feed != std::string::npos)
                end = feed, next = feed + 1;
            const std::string paragraph = text.substr(start, end - start);
            std::size_t at = 0;
            if (paragraph.empty()) addLine(start, 0);
            while (at < paragraph.size()) {
                std::size_t take = 0, chars = 0;
                while (at + take < paragraph.size() && chars < perLine) {
                    // Whole UTF-8 sequences only.
                    ++take;
                    while (at + take < paragraph.size() &&
                           (static_cast<unsigned char>(paragraph[at + take]) & 0xC0) == 0x80)
                        ++take;
                    ++chars;
                }
                addLine(start + at, take);
                at += take;
            }
            start = next;
        }
        return c;
    }

    std::string fields(long long imageWidth, long long top) const {
        std::string out;
        const long long left = (imageWidth - wrapWidth) / 2;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const long long y = top + gap + static_cast<long long>(i) * lineAdvance;
            const std::string& line = lines[i];
            const std::size_t plain = plainBytes[i];
            if (plain == line.size()) {
                out += textField(left, y, wrapWidth, lineHeight, line);
            } else if (plain == 0) {
                out += boldField(left, y, wrapWidth, line, TextAlign::center);
            } else {
                // ^A0 is proportional and the printer's widths are its own: the line is split where
                // the tail begins, the plain part ending there and the tail starting there, so the two
                // always meet. The split is placed so that the whole line, at ^A0's average advance
                // of half its height, is centred as the raster centres it.
                std::string head = line.substr(0, plain), tail = line.substr(plain);
                // Spaces at the meeting point would be dropped by the alignment: they become distance.
                std::size_t headSpaces = 0, tailSpaces = 0;
                while (!head.empty() && head.back() == ' ') head.pop_back(), ++headSpaces;
                while (tailSpaces < tail.size() && tail[tailSpaces] == ' ') ++tailSpaces;
                tail.erase(0, tailSpaces);
                const double advance = lineHeight / 2.0;
                const double headWidth = static_cast<double>(text::utf8Length(head) + headSpaces) * advance;
                const double lineWidth = headWidth + static_cast<double>(text::utf8Length(tail) + tailSpaces) * advance;
                const long long split = std::llround(static_cast<double>(left) +
                                                     (static_cast<double>(wrapWidth) - lineWidth) / 2 + headWidth);
                const long long headEnd = split - std::llround(static_cast<double>(headSpaces) * advance);
                const long long tailStartX = split + std::llround(static_cast<double>(tailSpaces) * advance);
                // Each box reaches to the image's edge, so a line wider than the estimate does not wrap.
                out += textField(0, y, std::max(1LL, headEnd), lineHeight, head, TextAlign::right);
                out += boldField(tailStartX, y, std::max(1LL, imageWidth - tailStartX), tail, TextAlign::left);
            }
        }
        return out;
    }

    // ^A0 has no bold weight: the text is struck again, shifted right a dot at a time by a 24th of
    // its height (the usual strength of a synthetic bold: one dot at 203 and 300 dpi, two at 600), so
    // its vertical strokes thicken the way a bold face's do, its counters stay open, and its left
    // edge stays where the plain text would start.
    std::string boldField(long long x, long long y, long long width, const std::string& text, TextAlign align) const {
        std::string out;
        for (long long shift = 0; shift <= boldShift(); ++shift)
            out += textField(x + shift, y, width, lineHeight, text, align);
        return out;
    }
    long long boldShift() const { return std::max(1LL, std::llround(static_cast<double>(lineHeight) / 24.0)); }
};

// The raw GS1 data of an element string for a printer's encoder: the AIs and values, FNC1 (`fnc1`)
// first and after every field whose length is not predefined, except the last.
std::string gs1Raw(const std::string& elementString, const std::string& fnc1) {
    const std::vector<AiField> fields = splitElementString(elementString, ElementStringLayout::typed);
    std::string out = fnc1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        out += fields[i].ai + fields[i].value;
        if (i + 1 < fields.size() && !gs1::hasPredefinedLength(fields[i].ai)) out += fnc1;
    }
    return out;
}

std::string digitsOf(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c >= '0' && c <= '9') out.push_back(c);
    return out;
}

// Text a printer's encoder takes byte for byte. Field data above 127 goes through the printer's
// character set (^CI) first, so a 2D symbol carrying it could come out with other bytes than ours.
bool ascii(const std::string& data) {
    return std::all_of(data.begin(), data.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// One symbol placed on a label: its raster image's geometry with its top-left corner at (x, y).
struct Placement {
    const EncodeConfig& config;
    const Symbol& symbol;
    const SymbolImage& image;
    long long x = 0;
    long long y = 0;
};

// The native command for a symbol (bars or modules only, at the symbol box), or none when ZPL cannot
// draw it exactly as the readout gives it.
std::optional<std::string> nativeSymbol(const Placement& p) {
    const EncodeConfig& c = p.config;
    const long long m = p.image.moduleDots;
    const std::string at = "^FO" + n(p.x + p.image.boxLeftPx) + "," + n(p.y + p.image.boxTopPx);
    const long long bars = std::max(1LL, std::llround(p.image.barsHeightPx));
    const std::string by = "^BY" + n(m);
    switch (c.symbology) {
        case Symbology::gs1_128:
        case Symbology::code128: {
            if (m > 10) return std::nullopt;
            const auto data = ZplWriter::code128Data(p.symbol);
            if (!data) return std::nullopt;
            return at + by + "^BCN," + n(bars) + ",N,N,N,N^FH\\^FD" + *data + "^FS\n";
        }
        case Symbology::code39: {
            if (m > 10) return std::nullopt;
            // Each character is 6 narrow and 3 wide elements, characters one narrow space apart.
            const long long chars = static_cast<long long>(c.data.size()) + 2;
            const long long perChar = (p.symbol.columns + 1) / chars;
            if ((p.symbol.columns + 1) % chars != 0 || (perChar - 7) % 3 != 0) return std::nullopt;
            const long long ratio = (perChar - 7) / 3;
            if (ratio < 2 || ratio > 3) return std::nullopt;
            return at + by + "," + n(ratio) + ".0^B3N,N," + n(bars) + ",N,N^FH\\^FD" + ZplWriter::fieldHex(c.data) +
                   "^FS\n";
        }
        case Symbology::ean13:
        case Symbology::ean8:
        case Symbology::upcA: {
            if (m > 10) return std::nullopt;
            const std::string digits = digitsOf(p.symbol.humanReadable);
            const std::size_t want = c.symbology == Symbology::ean13 ? 12 : c.symbology == Symbology::ean8 ? 7 : 11;
            if (digits.size() < want) return std::nullopt;
            const std::string cmd = c.symbology == Symbology::ean13  ? "^BEN,"
                                    : c.symbology == Symbology::ean8 ? "^B8N,"
                                                                     : "^BUN,";
            return at + by + cmd + n(bars) + ",N,N" + (c.symbology == Symbology::upcA ? ",N" : "") + "^FD" +
                   digits.substr(0, want) + "^FS\n";
        }
        case Symbology::dataMatrix: {
            if (p.symbol.columns != p.symbol.rows || !ascii(c.data)) return std::nullopt;
            // The escape character is always given (firmware versions differ in their default), and is
            // one the data does not hold, so no character of the data starts an escape sequence. A GS1
            // value may hold '_'; none holds '`'.
            const std::string candidates = "_`|{}";
            const auto free = std::find_if(candidates.begin(), candidates.end(),
                                           [&](char e) { return c.data.find(e) == std::string::npos; });
            if (free == candidates.end()) return std::nullopt;
            const char escape = *free;
            const std::string data = c.gs1ElementString ? gs1Raw(c.data, std::string{escape, '1'}) : c.data;
            return at + "^BXN," + n(m) + ",200," + n(p.symbol.columns) + "," + n(p.symbol.rows) + ",6," + escape +
                   ",1^FH\\^FD" + ZplWriter::fieldHex(data) + "^FS\n";
        }
        case Symbology::qrCode: {
            // ^BQ magnifies up to 10 dots a module, has no GS1 mode, and picks its own version: the
            // symbol is native only when the encoder's own choice is the version the readout gives.
            if (m > 10 || c.gs1ElementString || !ascii(c.data)) return std::nullopt;
            const int version = (p.symbol.columns - 17) / 4;
            if (BarcodeFactory::matrixSize(c).size != version) return std::nullopt;
            // The printers draw ^BQ below its field origin by the bar height ^BY last set, which a
            // printer keeps from job to job: it is set here, and the origin raised by it, so the symbol
            // and the logo's square sit where the raster puts them on any printer.
            constexpr long long kQrDrop = 10;
            const long long top = p.y + p.image.boxTopPx - kQrDrop;
            if (top < 0) return std::nullopt;
            const char level = std::string_view("LMQH")[static_cast<std::size_t>(c.ecLevel)];
            return "^BY" + n(m) + ",3," + n(kQrDrop) + "^FO" + n(p.x + p.image.boxLeftPx) + "," + n(top) + "^BQN,2," +
                   n(m) + "," + level + "^FH\\^FD" + level + "A," + ZplWriter::fieldHex(c.data) + "^FS\n";
        }
    }
    return std::nullopt;
}

// The symbol as a graphic from our own raster: exactly the pixels of the PNG export's symbol image.
std::string symbolGraphic(const Placement& p, const QImage& logo) {
    QImage image = budgetedWhiteImage(p.image.widthPx, p.image.heightPx, p.config.dpi, {}, RasterBudget::kSymbolRemedy,
                                      logo.isNull() ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    {
        QPainter painter(&image);
        RasterRenderer::paintSymbol(painter, p.config, p.symbol, p.image, logo, true);
    }
    return ZplWriter::graphicField(image, p.x, p.y);
}

// A symbol with everything the raster draws with it: native bars or modules, the human-readable line
// under a linear symbol as text fields, the logo's white square and the logo as a graphic.
std::string symbolFields(const Placement& p, const QImage& logo, const ZplOptions& options) {
    std::optional<std::string> native = options.symbolsAsImages ? std::nullopt : nativeSymbol(p);
    if (!native) return symbolGraphic(p, logo);
    std::string out = *native;
    const long long left = p.x + p.image.boxLeftPx, top = p.y + p.image.boxTopPx;
    if (is2D(p.config.symbology)) {
        if (const auto g = LogoGeometry::forConfig(p.config, std::max(p.symbol.columns, p.symbol.rows))) {
            const long long m = p.image.moduleDots;
            const long long o = g->squareOffsetModules() * m, side = g->squareModules * m;
            if (side > 0)
                out += "^FO" + n(left + o) + "," + n(top + o) + "^GB" + n(side) + "," + n(side) + "," + n(side) +
                       ",W,0^FS\n";
            const long long lo = std::llround(g->logoOffsetModules() * static_cast<double>(m));
            const long long ls = std::llround(g->logoModules * static_cast<double>(m));
            if (!logo.isNull() && ls > 0) {
                const QImage scaled = logo.convertToFormat(QImage::Format_ARGB32)
                                          .scaled(static_cast<int>(ls), static_cast<int>(ls), Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation);
                out += ZplWriter::graphicField(scaled, left + lo, top + lo);
            }
        }
        return out;
    }
    for (const LayoutElement& e : layout(p.symbol, static_cast<double>(p.image.boxWidthPx), p.image.boxHeightPx,
                                         LayoutOptions{true, p.image.textHeightPx, p.image.textGapPx}))
        if (const auto* t = std::get_if<TextElement>(&e))
            out += textField(left + std::llround(t->left), top + std::llround(t->top), std::llround(t->width),
                             std::llround(t->height), t->text, t->align);
    return out;
}

struct Encoded {
    Symbol symbol;
    SymbolImage image;

    static Encoded of(const EncodeConfig& config) {
        Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
        const SymbolImage image = SymbolImage::of(config, symbol.columns, symbol.rows);
        return Encoded{std::move(symbol), image};
    }
};

std::string labelStart(long long width, long long height) {
    return "^XA\n^CI28\n^LH0,0\n^PW" + n(width) + "\n^LL" + n(height) + "\n";
}

std::string labelEnd() {
    return "^XZ\n";
}

// A single symbol with its caption band, as the PNG export lays it out.
std::string singleLabel(const EncodeConfig& config, const LabelCaption& caption, const QImage& logo,
                        const ZplOptions& options, std::optional<long long> heightPx = std::nullopt) {
    const Encoded e = Encoded::of(config);
    std::optional<CaptionLines> band;
    if (caption.isNotEmpty()) band = CaptionLines::of(caption, e.image.widthPx, config.dpi);
    const long long height =
        e.image.heightPx +
        (band ? band->gap + band->lineHeight + static_cast<long long>(band->lines.size() - 1) * band->lineAdvance +
                    Dpi::dots(1.5, config.dpi)
              : 0);
    std::string out = labelStart(e.image.widthPx, heightPx.value_or(height));
    out += symbolFields(Placement{config, e.symbol, e.image, 0, 0}, logo, options);
    if (band) out += band->fields(e.image.widthPx, e.image.heightPx);
    return out + labelEnd();
}

std::string combinedLabel(const CombinedLabel& label, const QImage& logo, const ZplOptions& options) {
    const Encoded oneD = Encoded::of(label.oneD);
    const Encoded twoD = Encoded::of(label.twoD);
    const CombinedPlacement p =
        label.placement(oneD.image.widthPx, oneD.image.heightPx, twoD.image.widthPx, twoD.image.heightPx);
    std::string out = labelStart(p.widthPx, p.heightPx);
    const auto place = [&](const Encoded& e, const EncodeConfig& config, const LabelBox& box, const QImage& withLogo) {
        const QPoint at =
            LabelRenderer::centredIn(e.image.widthPx, e.image.heightPx, box.left, box.top, box.width, box.height);
        out += symbolFields(Placement{config, e.symbol, e.image, at.x(), at.y()}, withLogo, options);
    };
    place(twoD, label.twoD, p.twoD, logo);
    place(oneD, label.oneD, p.oneD, QImage());
    return out + labelEnd();
}

// A wrapped, centred paragraph in a box of the label: ^A0 at the raster's text size, ^FB wrapping at
// the box's width.
std::string paragraphField(double x, double y, double width, double fontDots, const std::string& text) {
    const long long h = std::max(1LL, std::llround(fontDots));
    const long long w = std::max(1LL, std::llround(width));
    // More lines than the box can hold: ^FB prints any excess over its last line.
    constexpr int kMaxLines = 20;
    // A line separator (or a line feed) starts a paragraph of its own under the lines the one before
    // wraps to, counted at ^A0's average width of about half its height.
    const auto perLine = std::max<std::size_t>(1, static_cast<std::size_t>(w / std::max(1LL, h / 2)));
    std::string out;
    long long top = std::llround(y);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.size(), next = text.size() + 1;
        const std::size_t sep = text.find("\u2028", start), feed = text.find('\n', start);
        if (sep != std::string::npos && (feed == std::string::npos || sep < feed))
            end = sep, next = sep + 3;
        else if (feed != std::string::npos)
            end = feed, next = feed + 1;
        const std::string paragraph = text.substr(start, end - start);
        out += "^FO" + n(std::llround(x)) + "," + n(top) + "^A0N," + n(h) + "," + n(h) + "^FB" + n(w) + "," +
               n(kMaxLines) + ",0,C^FH\\^FD" + ZplWriter::fieldHex(paragraph) + "^FS\n";
        const std::size_t chars = static_cast<std::size_t>(text::utf8Length(paragraph));
        top += h * static_cast<long long>(std::max<std::size_t>(1, (chars + perLine - 1) / perLine));
        start = next;
    }
    return out;
}

// The dashed frame the raster draws around a designed label, as short boxes along its edges.
std::string dashedFrame(long long width, long long height, long long stroke) {
    constexpr long long kDash = 12, kGap = 9;
    std::string out;
    const auto box = [&](long long x, long long y, long long w, long long h) {
        out += "^FO" + n(x) + "," + n(y) + "^GB" + n(w) + "," + n(h) + "," + n(std::min(w, h)) + "^FS\n";
    };
    for (long long x = 0; x < width; x += kDash + kGap) {
        const long long w = std::min(kDash, width - x);
        box(x, 0, w, stroke);
        box(x, height - stroke, w, stroke);
    }
    for (long long y = 0; y < height; y += kDash + kGap) {
        const long long h = std::min(kDash, height - y);
        box(0, y, stroke, h);
        box(width - stroke, y, stroke, h);
    }
    return out;
}

// A designed label laid out as the label export draws it (LabelExport::renderImage): the background
// as a graphic, each symbol at the largest whole-dot module that fits its rectangle and centred there,
// the title and the shared human-readable line as text fields, the frame when it prints.
std::string designedLabel(const AppSettings& settings, const LabelSpec& spec, const QImage& logo,
                          const std::optional<std::string>& serial, const ZplOptions& options) {
    if (!(std::isfinite(spec.wMm) && std::isfinite(spec.hMm) && spec.wMm > 0 && spec.hMm > 0))
        throw FormatError("The label needs a width and a height above 0 mm.");
    const LabelSpec a = LabelExport::arrange(settings, spec, serial);
    const LabelTexts texts = labelTextsFor(settings, a, serial);
    const double dpi = settings.safeDpi();
    const double k = dpi / 25.4;
    const long long width = std::llround(a.wMm * k), height = std::llround(a.hMm * k);
    if (width < 1 || height < 1)
        throw FormatError("A " + text::fixed(a.wMm, 1) + " \u00d7 " + text::fixed(a.hMm, 1) +
                          " mm label cannot be drawn at " + text::fixed(dpi, 0) + " dpi.");
    std::string out = labelStart(width, height);
    bool background = false;
    if (a.bgImagePath) {
        Result<std::optional<ImageFile>> file = ImageFile::read(*a.bgImagePath, "background image");
        if (!file) throw FormatError(file.error().message);
        if (*file && !(*file)->image.isNull()) {
            background = true;
            out += ZplWriter::graphicField((*file)
                                               ->image.convertToFormat(QImage::Format_ARGB32)
                                               .scaled(static_cast<int>(width), static_cast<int>(height),
                                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                           0, 0);
        }
    }
    const auto symbolIn = [&](const ElRect& r, const EncodeConfig& config, const QImage& withLogo) {
        const double rx = r.x * k, ry = r.y * k, rw = r.w * k, rh = r.h * k;
        const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
        const SymbolImage image = SymbolImage::fitted(config, symbol.columns, symbol.rows, rw, rh);
        // The rectangle is white under a symbol, so a background never shows through its quiet zones.
        if (background) {
            const long long w = std::llround(rw), h = std::llround(rh);
            out += "^FO" + n(std::llround(rx)) + "," + n(std::llround(ry)) + "^GB" + n(w) + "," + n(h) + "," +
                   n(std::min(w, h)) + ",W,0^FS\n";
        }
        const long long x = std::llround(rx + (rw - static_cast<double>(image.widthPx)) / 2);
        const long long y = std::llround(ry + (rh - static_cast<double>(image.heightPx)) / 2);
        out += symbolFields(Placement{config, symbol, image, x, y}, withLogo, options);
    };
    if (labelElementShown(a, "twoD", settings.mode))
        if (const ElRect* r = a.el.find("twoD"))
            symbolIn(*r, settings.encodeConfig(settings.twoDSymbology, texts.twoD, false), logo);
    if (labelElementShown(a, "oneD", settings.mode))
        if (const ElRect* r = a.el.find("oneD"))
            symbolIn(*r,
                     settings.encodeConfig(settings.oneDSymbology, texts.oneD, texts.oneDElementString,
                                           PrintUse::withoutLogo),
                     QImage());
    if (a.titleOn && !a.title.empty())
        if (const ElRect* r = a.el.find("title"))
            out += paragraphField(r->x * k, r->y * k, r->w * k, titleFontMm(r->h) * k, a.title);
    if (a.hriOn)
        if (const ElRect* r = a.el.find("hri"))
            out += paragraphField(r->x * k, r->y * k, r->w * k, hriFontMmFor(a, r->h) * k, texts.hri);
    if (a.framePrinted)
        out += dashedFrame(width, height, std::max(1LL, std::llround(std::max(a.wMm * 0.002 * k, 1.0))));
    return out + labelEnd();
}

// The same reasons the PNG and PDF exports give for a run.
std::optional<ExportPlan> runRefusal(const AppSettings& settings, const std::optional<Batch>& batch) {
    if (batch) {
        if (batch->items.empty()) return ExportPlan::nothing("The run has no items.");
        return std::nullopt;
    }
    if (auto problem = runProblem(settings)) return ExportPlan::failed(*problem);
    const Resolution resolution = settings.data.resolve();
    return ExportPlan::nothing(resolution.error.value_or("The run could not be built from the data."));
}

std::string runLabels(const AppSettings& settings, const LabelSpec* label, const Batch& batch, const QImage& logo,
                      const ZplOptions& options) {
    const auto itemLabel = [&](const BatchItem& item) {
        if (settings.labelOn && label)
            return designedLabel(itemSettings(settings, item), *label, logo, item.serial(), options);
        if (batch.oneDConfig && batch.twoDConfig && item.oneDPayload && item.twoDPayload) {
            CombinedLabel combined;
            combined.oneD = *batch.oneDConfig;
            combined.oneD.data = *item.oneDPayload;
            combined.twoD = *batch.twoDConfig;
            combined.twoD.data = *item.twoDPayload;
            if (batch.oneDSize) combined.oneDSize = *batch.oneDSize;
            if (batch.twoDSize) combined.twoDSize = *batch.twoDSize;
            combined.arrangement = settings.arrangement;
            combined.gapMm = settings.safeLabelGapMm();
            combined.paddingMm = settings.safeLabelPaddingMm();
            return combinedLabel(combined, logo, options);
        }
        EncodeConfig config = batch.twoDConfig ? *batch.twoDConfig : *batch.oneDConfig;
        config.data = batch.twoDConfig ? item.twoDPayload.value_or("") : item.oneDPayload.value_or("");
        const LabelCaption caption =
            is2D(config.symbology) ? LabelCaption::hri(config.data, item.digits) : singleSymbolCaption(config);
        return singleLabel(config, caption, is2D(config.symbology) ? logo : QImage(), options);
    };
    // A sheet of copies prints each run of identical labels once with ^PQ. Its copies are numbered
    // when the data carries a serial: then every copy is a label of its own, never one serial printed
    // many times.
    const bool copies = isSheetOfCopies(settings.mode);
    std::string out, previous;
    int repeats = 0;
    const auto flush = [&] {
        if (repeats > 0)
            out += repeats > 1 ? previous.substr(0, previous.size() - 4) + "^PQ" + n(repeats) + "\n^XZ\n" : previous;
    };
    for (const BatchItem& item : batch.items) {
        std::string next = itemLabel(item);
        if (copies && repeats > 0 && next == previous) {
            ++repeats;
            continue;
        }
        flush();
        previous = std::move(next);
        repeats = 1;
    }
    flush();
    return out;
}

}  // namespace

std::optional<int> ZplWriter::dotsPerMm(double dpi) {
    if (dpi == 203) return 8;
    if (dpi == 300) return 12;
    if (dpi == 600) return 24;
    return std::nullopt;
}

std::optional<std::string> ZplWriter::dpiProblem(double dpi) {
    if (dotsPerMm(dpi)) return std::nullopt;
    return "A label printer prints at 203, 300 or 600 dpi; set the resolution to one of them (it is " +
           text::fixed(dpi, dpi == std::floor(dpi) ? 0 : 1) + " dpi).";
}

int ZplWriter::labelCount(const std::string& zpl) {
    int count = 0;
    for (std::size_t at = zpl.find("^XA"); at != std::string::npos; at = zpl.find("^XA", at + 3)) ++count;
    return count;
}

std::string ZplWriter::fieldHex(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) appendHexEscaped(out, static_cast<unsigned char>(c));
    return out;
}

std::string ZplWriter::graphicField(const QImage& image, long long x, long long y) {
    if (image.isNull()) return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width(), h = argb.height();
    const int rowBytes = (w + 7) / 8;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(static_cast<std::size_t>(rowBytes) * h * 2 + h);
    for (int row = 0; row < h; ++row) {
        const auto* px = reinterpret_cast<const QRgb*>(argb.constScanLine(row));
        for (int b = 0; b < rowBytes; ++b) {
            unsigned byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int col = b * 8 + bit;
                if (col >= w) break;
                // Over white: a transparent pixel is white, a half-transparent one half as dark.
                const int a = qAlpha(px[col]);
                const int grey = (qGray(px[col]) * a + 255 * (255 - a)) / 255;
                if (grey < 128) byte |= 0x80u >> bit;
            }
            hex.push_back(kHex[byte >> 4]);
            hex.push_back(kHex[byte & 15]);
        }
        hex.push_back('\n');
    }
    const long long total = static_cast<long long>(rowBytes) * h;
    return "^FO" + n(x) + "," + n(y) + "^GFA," + n(total) + "," + n(total) + "," + n(rowBytes) + ",\n" + hex + "^FS\n";
}

std::optional<std::string> ZplWriter::code128Data(const Symbol& symbol) {
    const auto values = code128Values(symbol);
    if (!values || values->size() < 2) return std::nullopt;
    enum class Set { a, b, c } set;
    std::string out;
    switch (values->front()) {
        case 103:
            set = Set::a, out = ">9";
            break;
        case 104:
            set = Set::b, out = ">:";
            break;
        case 105:
            set = Set::c, out = ">;";
            break;
        default:
            return std::nullopt;
    }
    // The last value is the check character, which the printer adds itself.
    for (std::size_t i = 1; i + 1 < values->size(); ++i) {
        const int v = (*values)[i];
        if (v == 102) {
            out += ">8";
        } else if (set == Set::c) {
            if (v < 100) {
                out.push_back(static_cast<char>('0' + v / 10));
                out.push_back(static_cast<char>('0' + v % 10));
            } else if (v == 100) {
                out += ">6", set = Set::b;
            } else if (v == 101) {
                out += ">7", set = Set::a;
            } else {
                return std::nullopt;
            }
        } else if (v < 64 || (set == Set::b && v < 96)) {
            const char c = static_cast<char>(v + 32);
            // '>' as ">0": the one spelling every reader of ZPL takes for the character itself.
            if (c == '>')
                out += ">0";
            else
                appendHexEscaped(out, static_cast<unsigned char>(c));
        } else if (v == 99) {
            out += ">5", set = Set::c;
        } else if (set == Set::a && v == 100) {
            out += ">6", set = Set::b;
        } else if (set == Set::b && v == 101) {
            out += ">7", set = Set::a;
        } else {
            // Control characters, shifts and FNC2 to FNC4 are left to the graphic.
            return std::nullopt;
        }
    }
    return out;
}

ExportPlan ZplWriter::exportZpl(const AppSettings& settings, const LabelSpec* label, const ZplOptions& options) {
    if (auto problem = dpiProblem(settings.dpi)) return ExportPlan::nothing(*problem);
    try {
        const bool logoWanted = settings.safeLogoSideMm() > 0 && use2D(settings.mode);
        const LogoFile logo = logoWanted ? LogoFile::read(settings.logoImagePath) : LogoFile{};
        if (logo.error) return ExportPlan::failed(*logo.error);
        std::string zpl;
        if (isSerialized(settings.mode)) {
            if (use2D(settings.mode))
                if (auto carry = settings.data.carryError(settings.twoDSymbology)) return ExportPlan::nothing(*carry);
            if (use1D(settings.mode))
                if (auto carry = settings.data.carryError(settings.oneDSymbology)) return ExportPlan::nothing(*carry);
            const std::optional<Batch> batch = buildBatchFor(settings);
            if (auto refusal = runRefusal(settings, batch)) return *refusal;
            zpl = runLabels(settings, label, *batch, logo.image, options);
        } else {
            // The PNG export's own decision and reasons; its image is the designed label itself.
            ImagePlan image = ExportActions::renderImage(settings, label);
            if (!image.produced())
                return image.outcome == ExportOutcome::failed ? ExportPlan::failed(image.reason)
                                                              : ExportPlan::nothing(image.reason);
            if (settings.labelOn && label) {
                zpl = designedLabel(settings, *label, logo.image, std::nullopt, options);
            } else if (settings.mode == AppMode::combo) {
                zpl = combinedLabel(*CombinedLabel::forSettings(settings), logo.image, options);
            } else {
                const EncodeConfig config = settings.singleConfig();
                // The label is the PNG's size, caption band included.
                zpl = singleLabel(config, singleSymbolCaption(config), logo.image, options, image.image.height());
            }
        }
        return ExportPlan::of({std::move(zpl), "label.zpl", kZplType, {"zpl"}});
    } catch (const Error& e) {
        return ExportPlan::failed(e.what());
    }
}

}  // namespace kavelo
