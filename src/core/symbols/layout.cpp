/*
 * Turns an encoded symbol into positioned rectangles and pieces of text, in the units of the box
 * it is given. Matrix symbols are scaled evenly and centred, while linear ones are stretched to
 * the full width, with an optional text band at the bottom. Neighbouring modules that look alike
 * are merged into one rectangle, and light runs are emitted as well as dark ones. The text is
 * first normalised per symbology, then placed as one line or character by character under the bars
 * it belongs to.
 */
#include "core/symbols/layout.h"

#include <algorithm>

#include "core/text.h"

namespace kavelo {

namespace {

// Modules [from, to) whose bars reach down into the text band: the guard patterns of EAN and UPC,
// and in UPC-A also the bars of the first and last digit.
struct Span {
    int from;
    int to;
};

// The spans hold only for the plain symbol width, so any other column count gets none and all its
// bars end level. EAN-13's 95 modules are 3 guard, 42 for six digits, 5 centre, 42 and 3; EAN-8
// has 28 in place of 42.
std::vector<Span> longBars(Symbology symbology, int columns) {
    switch (symbology) {
        case Symbology::ean13:
            if (columns == 95) return {{0, 3}, {45, 50}, {92, 95}};
            break;
        case Symbology::ean8:
            if (columns == 67) return {{0, 3}, {31, 36}, {64, 67}};
            break;
        case Symbology::upcA:
            if (columns == 95) return {{0, 10}, {45, 50}, {85, 95}};
            break;
        default:
            break;
    }
    return {};
}

bool inSpans(const std::vector<Span>& spans, int module) {
    for (const Span& s : spans)
        if (module >= s.from && module < s.to) return true;
    return false;
}

// Drops everything but ASCII digits; callers check the count afterwards, before they cut the
// result up by position.
std::string digitsOf(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

void layoutLinear(const Symbol& symbol, double boxWidth, double boxHeight, const LayoutOptions& options,
                  std::vector<LayoutElement>& out) {
    const int n = symbol.columns;
    if (n <= 0) return;
    const double w = boxWidth / n;
    const double barsHeight =
        options.withText ? std::max(0.0, boxHeight - options.textHeight - options.textGap) : boxHeight;
    // Long bars end halfway down the text band: a box 50 high with text 10 and gap 1 gives 39 for
    // normal bars and 45 for long ones.
    const double longHeight = barsHeight + options.textGap + options.textHeight / 2;
    const std::vector<Span> spans = options.withText ? longBars(symbol.symbology, n) : std::vector<Span>{};

    // Only dark modules are lengthened, so the light gaps inside a guard keep the normal height.
    // Comparing these heights with == below is exact, because each is one of the same two values.
    auto heightOf = [&](int x) { return symbol.dark(x, 0) && inSpans(spans, x) ? longHeight : barsHeight; };
    int start = 0;
    while (start < n) {
        const bool black = symbol.dark(start, 0);
        const double h = heightOf(start);
        int end = start + 1;
        while (end < n && symbol.dark(end, 0) == black && heightOf(end) == h) ++end;
        out.push_back(BarElement{start * w, 0, (end - start) * w, h, black});
        start = end;
    }

    if (!options.withText) return;
    const double top = boxHeight - options.textHeight;
    const double th = options.textHeight;
    auto text = [&](double left, double width, std::string s, TextAlign align) {
        out.push_back(TextElement{left, top, width, th, std::move(s), align});
    };
    // The outer digits of EAN-13 and UPC-A sit in the quiet zones, one module clear of the bars.
    auto outerWidth = [&](int quietModules) { return std::max(w, std::min(th, quietModules * w) - w); };

    // Digit positions and character counts below refer to this normalised line, not to the
    // encoder's raw text.
    const std::string line = humanReadableLine(symbol.symbology, symbol.humanReadable);
    switch (symbol.symbology) {
        case Symbology::code128:
        case Symbology::gs1_128:
            text(0, boxWidth, line, TextAlign::center);
            break;
        case Symbology::code39: {
            const std::u32string cps = text::toCodePoints(line);
            // The last character has no gap after it, hence n + 1: with 47 modules and three
            // characters each share is 16, and the texts are 15 wide at modules 0, 16 and 32. The
            // asterisks count as characters because they have bars too.
            if (cps.empty()) break;
            // Each character owns an equal share of the symbol, its inter-character gap included.
            const double per = (n + 1.0) / static_cast<double>(cps.size());
            for (std::size_t i = 0; i < cps.size(); ++i)
                text(i * per * w, std::max(1.0, per - 1) * w, text::fromCodePoint(cps[i]), TextAlign::center);
            break;
        }
        case Symbology::ean13: {
            const std::string d = digitsOf(line);
            // With an unexpected digit count or width the bars stay and the text is left out,
            // since fixed positions would put digits under the wrong bars.
            if (d.size() != 13 || n != 95) break;
            const double lw = outerWidth(quietZoneModules(Symbology::ean13));
            // The first digit has no bars of its own. Its box ends one module left of the symbol,
            // so its x is negative and lies outside the given box.
            text(-w - lw, lw, d.substr(0, 1), TextAlign::right);
            // Each digit is 7 modules wide: the left six fill modules 3 to 45, the right six 50 to
            // 92, leaving the guards free.
            for (int i = 0; i < 6; ++i) text((3 + 7 * i) * w, 7 * w, d.substr(1 + i, 1), TextAlign::center);
            for (int i = 0; i < 6; ++i) text((50 + 7 * i) * w, 7 * w, d.substr(7 + i, 1), TextAlign::center);
            break;
        }
        case Symbology::ean8: {
            const std::string d = digitsOf(line);
            if (d.size() != 8 || n != 67) break;
            for (int i = 0; i < 4; ++i) text((3 + 7 * i) * w, 7 * w, d.substr(i, 1), TextAlign::center);
            for (int i = 0; i < 4; ++i) text((36 + 7 * i) * w, 7 * w, d.substr(4 + i, 1), TextAlign::center);
            break;
        }
        case Symbology::upcA: {
            const std::string d = digitsOf(line);
            if (d.size() != 12 || n != 95) break;
            const double lw = outerWidth(quietZoneModules(Symbology::upcA));
            const double rw = outerWidth(rightQuietZoneModules(Symbology::upcA));
            text(-w - lw, lw, d.substr(0, 1), TextAlign::right);
            // The first and last digits do have bars here (modules 3 to 10 and 85 to 92), but are
            // printed outside, so only five digits stand on each side of the centre.
            for (int i = 0; i < 5; ++i) text((10 + 7 * i) * w, 7 * w, d.substr(1 + i, 1), TextAlign::center);
            for (int i = 0; i < 5; ++i) text((50 + 7 * i) * w, 7 * w, d.substr(6 + i, 1), TextAlign::center);
            text(boxWidth + w, rw, d.substr(11, 1), TextAlign::left);
            break;
        }
        default:
            break;
    }
}

void layoutMatrix(const Symbol& symbol, double boxWidth, double boxHeight, std::vector<LayoutElement>& out) {
    if (symbol.columns <= 0 || symbol.rows <= 0) return;
    // The smaller scale keeps modules square: 20×20 modules in a 100×60 box get side 3 and start
    // at x 20, y 0.
    const double s = std::min(boxWidth / symbol.columns, boxHeight / symbol.rows);
    const double ox = (boxWidth - s * symbol.columns) / 2;
    const double oy = (boxHeight - s * symbol.rows) / 2;
    for (int y = 0; y < symbol.rows; ++y) {
        int start = 0;
        while (start < symbol.columns) {
            const bool black = symbol.dark(start, y);
            int end = start + 1;
            while (end < symbol.columns && symbol.dark(end, y) == black) ++end;
            out.push_back(BarElement{ox + start * s, oy + y * s, (end - start) * s, s, black});
            start = end;
        }
    }
}

}  // namespace

// Safe to apply to Code 39 text with or without its asterisks: "AB" and "*AB*" both give "*AB*".
std::string humanReadableLine(Symbology symbology, const std::string& data) {
    std::string line;
    switch (symbology) {
        case Symbology::code128:
        case Symbology::gs1_128: {
            // GS1-128's text already has its AIs in parentheses (BarcodeFactory::encode); they stay.
            for (char32_t cp : text::toCodePoints(data))
                line += (cp >= 0x20 && cp < 0x7F) ? static_cast<char>(cp) : ' ';
            // Trimming comes after the replacement, so control characters at either end vanish,
            // while one in the middle stays as a space.
            return text::trim(line);
        }
        case Symbology::code39: {
            std::string inner = data;
            if (inner.size() >= 2 && inner.front() == '*' && inner.back() == '*')
                inner = inner.substr(1, inner.size() - 2);
            return "*" + inner + "*";
        }
        case Symbology::ean13:
        case Symbology::ean8:
        case Symbology::upcA:
            return digitsOf(data);
        default:
            return data;
    }
}

// The symbol must hold columns × rows modules, as dark() indexes them unchecked. Bars precede text
// in the result, and the text options have no effect on 2D symbols.
std::vector<LayoutElement> layout(const Symbol& symbol, double boxWidth, double boxHeight,
                                  const LayoutOptions& options) {
    std::vector<LayoutElement> out;
    if (is2D(symbol.symbology))
        layoutMatrix(symbol, boxWidth, boxHeight, out);
    else
        layoutLinear(symbol, boxWidth, boxHeight, options, out);
    return out;
}

}  // namespace kavelo
