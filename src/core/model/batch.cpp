#include "core/model/batch.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/text.h"

namespace kavelo {

namespace {

constexpr int kMaxCounterDigits = 12;
// A narrow cell still counts this many characters to a line of its human-readable text.
constexpr double kMinHriCharsPerLine = 8;

bool isLineBreakAt(const std::string& s, std::size_t i, std::size_t& width) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\n' || c == '\r') {
        width = 1;
        return true;
    }
    // U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
        width = 3;
        return true;
    }
    return false;
}

bool hasLineBreak(const std::string& s, std::size_t end) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (isLineBreakAt(s, i, width)) return true;
    }
    return false;
}

}  // namespace

SerialSplit splitSerial(const std::string& serial) {
    // The counter is the run of trailing ASCII digits, at most twelve; any further digits join the prefix.
    std::size_t n = 0;
    while (n < serial.size() && n < kMaxCounterDigits) {
        const char c = serial[serial.size() - 1 - n];
        if (c < '0' || c > '9') break;
        ++n;
    }
    const std::size_t cut = serial.size() - n;
    // A prefix spanning a line break is not a serial with a counter: the whole text stays the prefix.
    if (n == 0 || hasLineBreak(serial, cut)) return SerialSplit{serial, 1, 0};
    long long start = 0;
    std::from_chars(serial.data() + cut, serial.data() + serial.size(), start);
    return SerialSplit{serial.substr(0, cut), start, static_cast<int>(n)};
}

double Batch::effectiveWidthMm() const {
    return sheetSize(pageFormat, orientation).widthMm;
}

double Batch::effectiveHeightMm() const {
    return sheetSize(pageFormat, orientation).heightMm;
}

double Batch::cellWidthMm() const {
    const double w1 = oneDSize ? oneDSize->physical.widthMm : 0;
    const double w2 = twoDSize ? twoDSize->physical.widthMm : 0;
    return std::max(w1, w2);
}

// The room the cell's column needs; the space above the 1D symbol is kept even in a 2D-only run.
double Batch::cellHeightMm() const {
    double h = 0;
    if (twoDSize) h += twoDSize->physical.heightMm;
    if (twoDConfig) h += maxTwoDLines * kBatchHriLineMm;
    h += kBatchTwoDTextGapMm;
    if (oneDSize) h += oneDSize->physical.heightMm;
    if (oneDConfig) h += maxOneDLines * kBatchHriLineMm;
    return h + kBatchAboveOneDMm + kBatchOneDTextGapMm;
}

PageFlow Batch::flow() const {
    PageGeometryInput in;
    in.format = pageFormat;
    in.orientation = orientation;
    in.margins = kBatchPageMargins;
    in.cellWidthMm = cellWidthMm();
    in.cellHeightMm = cellHeightMm();
    in.gapMm = 2 * kBatchCellMarginMm;
    in.columnsSetting = columnsSetting;
    in.itemCount = items.size();
    return PageFlow::of(in);
}

PageFlow Batch::labelSheetFlow(double labelWidthMm, double labelHeightMm, bool rulers) const {
    PageGeometryInput in;
    in.format = pageFormat;
    in.orientation = orientation;
    const double far = kRulerReachMm + kSheetNarrowMarginMm;
    in.margins = rulers ? PageMargins{kSheetNarrowMarginMm, kSheetNarrowMarginMm, far, far}
                        : PageMargins{kSheetMarginMm, kSheetMarginMm, kSheetMarginMm, kSheetMarginMm};
    in.cellWidthMm = labelWidthMm;
    in.cellHeightMm = labelHeightMm;
    in.gapMm = 2 * kSheetLabelClearanceMm;
    in.gapsOnlyBetweenColumns = true;
    in.columnsSetting = 0;  // labels fill the sheet's width whatever the cells' column setting
    in.itemCount = items.size();
    return PageFlow::of(in);
}

int Batch::columns() const {
    return flow().columns;
}

int Batch::rows() const {
    return flow().rows;
}

int Batch::perPage() const {
    return flow().perPage;
}

int Batch::pageCount() const {
    return flow().pageCount;
}

double Batch::pageHeightMm() const {
    return flow().pageHeightMm;
}

int Batch::hriLinesOf(std::string_view caption) const {
    constexpr std::string_view kLineSeparator = "\u2028";
    int lines = 0;
    for (;;) {
        const std::size_t cut = caption.find(kLineSeparator);
        lines += std::max(1, hriLinesOfLength(text::utf16Length(caption.substr(0, cut))));
        if (cut == std::string_view::npos) return lines;
        caption.remove_prefix(cut + kLineSeparator.size());
    }
}

int Batch::hriLinesOfLength(std::size_t length) const {
    if (length == 0) return 0;
    const double perLine = std::floor(cellWidthMm() / kBatchHriCharMm);
    const auto chars = static_cast<std::size_t>(std::max(perLine, kMinHriCharsPerLine));
    return static_cast<int>(std::max<std::size_t>((length + chars - 1) / chars, 1));
}

}  // namespace kavelo
