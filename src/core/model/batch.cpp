#include "core/model/batch.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/errors.h"
#include "core/sizing/sizer.h"
#include "core/text.h"

namespace kavelo {

namespace {

constexpr int kMaxCounterDigits = 12;
// A narrow cell still counts this many characters to a line of its human-readable text.
constexpr double kMinHriCharsPerLine = 8;
constexpr int kMaxItems = 2000;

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

// Index of the first item with the longest payload (UTF-8 bytes); the configuration is sized from it
// so that every cell holds the largest symbol the run needs.
template <typename Get>
std::size_t longestItem(const std::vector<BatchItem>& items, Get get) {
    std::size_t best = 0;
    std::size_t bestLen = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& p = get(items[i]);
        const std::size_t len = p ? text::utf8Length(*p) : 0;
        if (i == 0 || len > bestLen) {
            best = i;
            bestLen = len;
        }
    }
    return best;
}

std::string padded(long long value, int width) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    const auto len = static_cast<int>(res.ptr - buf);
    std::string out;
    if (width > len) out.assign(static_cast<std::size_t>(width - len), '0');
    out.append(buf, res.ptr);
    return out;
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

Batch Batch::build(const BatchParams& p) {
    Batch b;
    const int count = std::max(p.count, 0);
    b.items.reserve(static_cast<std::size_t>(count));
    std::string serial;
    for (int i = 0; i < count; ++i) {
        BatchItem item;
        item.prefix = p.prefix;
        item.digits = padded(p.start + i, p.padWidth);
        serial.assign(item.prefix).append(item.digits);
        if (p.use1D) item.oneDPayload = p.oneDPayload(serial);
        if (p.use2D) item.twoDPayload = p.twoDPayload(serial);
        b.items.push_back(std::move(item));
    }

    if (p.use1D) {
        EncodeConfig c;
        c.symbology = p.oneDSymbology;
        if (!b.items.empty()) {
            const auto& item = b.items[longestItem(
                b.items, [](const BatchItem& it) -> const auto& { return it.oneDPayload; })];
            c.data = item.oneDPayload.value_or(std::string{});
        }
        c.ecLevel = QrEcLevel::medium;
        c.dpi = p.dpi;
        c.xDimensionMm = p.xDimensionMm;
        c.barHeightMm = p.barHeightMm;
        c.logoSideMm = 0;
        c.logoEcBudget = 0.5;
        c.gs1ElementString = p.oneDElementString;
        b.oneDSize = Sizer::compute(c);
        b.oneDConfig = std::move(c);
    }
    if (p.use2D) {
        EncodeConfig c;
        c.symbology = p.twoDSymbology;
        if (!b.items.empty()) {
            const auto& item = b.items[longestItem(
                b.items, [](const BatchItem& it) -> const auto& { return it.twoDPayload; })];
            c.data = item.twoDPayload.value_or(std::string{});
        }
        c.ecLevel = p.ecLevel;
        c.dpi = p.dpi;
        c.xDimensionMm = p.xDimensionMm;
        c.barHeightMm = 15;
        c.logoSideMm = p.logoSideMm;
        c.logoEcBudget = p.logoEcBudget;
        c.gs1ElementString = p.twoDElementString;
        b.twoDSize = Sizer::compute(c);
        b.twoDConfig = std::move(c);
    }
    b.pageFormat = p.pageFormat;
    b.orientation = p.orientation;
    b.columnsSetting = p.columnsSetting;

    // Line counts only grow with the text length, so the longest text of the run decides them.
    std::size_t longest1 = 0, longest2 = 0;
    for (const auto& item : b.items) {
        if (b.oneDConfig && item.oneDPayload) longest1 = std::max(longest1, text::utf16Length(*item.oneDPayload));
        if (b.twoDConfig && item.twoDPayload) longest2 = std::max(longest2, text::utf16Length(*item.twoDPayload));
    }
    b.maxOneDLines = b.hriLinesOfLength(longest1);
    b.maxTwoDLines = b.hriLinesOfLength(longest2);
    return b;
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

int Batch::hriLinesOfLength(std::size_t length) const {
    if (length == 0) return 0;
    const double perLine = std::floor(cellWidthMm() / kBatchHriCharMm);
    const auto chars = static_cast<std::size_t>(std::max(perLine, kMinHriCharsPerLine));
    return static_cast<int>(std::max<std::size_t>((length + chars - 1) / chars, 1));
}

std::optional<Batch> buildBatchFor(const AppSettings& s) {
    if (!isSerialized(s.mode)) return std::nullopt;
    const DataSourceInput& data = s.data;
    const bool one = use1D(s.mode);
    const bool two = use2D(s.mode);
    // An EAN/UPC that cannot carry this GTIN mints nothing; the readout explains why.
    if (one && data.carryError(s.oneDSymbology)) return std::nullopt;
    if (two && data.carryError(s.twoDSymbology)) return std::nullopt;

    try {
        BatchParams p;
        p.count = std::clamp(isSheetOfCopies(s.mode) ? s.batchCopies : s.batchCount, 1, kMaxItems);
        SerialSplit split = splitSerial(data.serial);
        p.start = split.start;
        p.padWidth = split.padWidth;
        p.prefix = std::move(split.prefix);
        p.use1D = one;
        p.use2D = two;
        p.oneDSymbology = s.oneDSymbology;
        p.twoDSymbology = s.twoDSymbology;

        const auto viaSymbology = [&data](Symbology sym) {
            return [&data, sym](const std::string& serial) {
                if (auto payload = data.payloadFor(sym, serial)) return std::move(*payload);
                return data.encodeWith(std::nullopt, serial);
            };
        };
        const bool gs1 = data.kind == DataSourceKind::sgtin;
        if (one && two) {
            // The combined run pairs the element string with the Digital Link URL of the same item. Only a
            // GS1-128 carries an element string; another linear symbology gets what it can carry.
            if (s.oneDSymbology == Symbology::gs1_128 || !gs1) {
                p.oneDPayload = [&data](const std::string& serial) {
                    return data.encodeWith(SgtinFormat::elementString, serial);
                };
                p.oneDElementString = gs1;
            } else {
                p.oneDPayload = viaSymbology(s.oneDSymbology);
                p.oneDElementString = data.carriesElementString(s.oneDSymbology);
            }
            p.twoDPayload = [&data](const std::string& serial) {
                return data.encodeWith(SgtinFormat::digitalLink, serial);
            };
            p.twoDElementString = false;
        } else {
            if (one) {
                p.oneDPayload = viaSymbology(s.oneDSymbology);
                p.oneDElementString = data.carriesElementString(s.oneDSymbology);
            }
            if (two) {
                p.twoDPayload = viaSymbology(s.twoDSymbology);
                p.twoDElementString = data.carriesElementString(s.twoDSymbology);
            }
        }
        p.ecLevel = s.ecLevel;
        p.dpi = s.safeDpi();
        p.xDimensionMm = s.safeXDimensionMm();
        p.barHeightMm = s.safeBarHeightMm();
        p.logoSideMm = s.safeLogoSideMm();
        p.logoEcBudget = s.safeLogoEcBudget();
        p.pageFormat = s.pageFormat;
        p.orientation = s.pageOrientation;
        p.columnsSetting = s.batchColumns;
        return Batch::build(p);
    } catch (const Error&) {  // data the identifiers or the encoder refuse: no run
        return std::nullopt;
    }
}

}  // namespace kavelo
