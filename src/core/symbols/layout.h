#pragma once
#include <string>
#include <variant>
#include <vector>

#include "core/symbols/barcode_factory.h"

namespace kavelo {

// A run of modules of one colour. Light runs are listed too so that a reader can count modules;
// painters draw only the dark ones.
struct BarElement {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool black = true;
};

enum class TextAlign { left, center, right };

// One piece of human-readable text, drawn in the box with its top at the box top.
struct TextElement {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    std::string text;
    TextAlign align = TextAlign::center;
};

using LayoutElement = std::variant<BarElement, TextElement>;

struct LayoutOptions {
    bool withText = false;
    double textHeight = 0;  // the human-readable band at the bottom of the box
    double textGap = 0;     // between the bars and that band
};

// Lays a symbol out in a box (origin top left, y down). Every module of a linear symbol is
// boxWidth / columns wide: the outer digits of EAN-13 and UPC-A are placed in the quiet zones, left
// of 0 and right of boxWidth, so that the bars keep whole-dot modules. A matrix symbol is scaled to
// fit the box with its aspect ratio kept and centred in it.
std::vector<LayoutElement> layout(const Symbol& symbol, double boxWidth, double boxHeight,
                                  const LayoutOptions& options = {});

// The human-readable line of a linear symbol as it is printed under the bars (one text for the
// whole symbol; the per-digit split of EAN/UPC and Code 39 is made by layout()).
std::string humanReadableLine(Symbology symbology, const std::string& data);

}  // namespace kavelo
