#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/batch_types.h"
#include "core/model/data_source.h"
#include "core/model/encode_config.h"
#include "core/model/page_flow.h"
#include "core/model/size_result.h"

namespace kavelo {

struct BatchItem {
    std::string prefix;
    std::string digits;
    std::optional<std::string> oneDPayload;
    std::optional<std::string> twoDPayload;
    // The text under the 2D symbol when it is not the payload (an EU pack's PC, SN, Lot and EXP lines).
    std::optional<std::string> twoDCaption;
    // An item from a list: the line of its row, and its own data source when the row gives fields
    // beyond the serial (a GTIN, an SSCC, further AIs); null for the run's own data source.
    int line = 0;
    std::shared_ptr<const DataSourceInput> data;
    std::string serial() const { return prefix + digits; }
};

inline constexpr double kBatchHriLineMm = 200.0 / 81.0;        // 5 pt × 1.4 / 2.835
inline constexpr double kBatchHriCharMm = 5.0 * 0.62 / 2.835;  // average character width at 5 pt

// The cells' page: a narrow margin at the left and top, and at the right and bottom room for the rulers
// that reach kRulerReachMm past the content (32 mm across and down in all).
inline constexpr double kBatchEdgeMarginMm = 8;
inline constexpr PageMargins kBatchPageMargins{kBatchEdgeMarginMm, kBatchEdgeMarginMm,
                                               kBatchEdgeMarginMm + kRulerReachMm, kBatchEdgeMarginMm + kRulerReachMm};
// Kept clear on every side of a cell, so neighbouring cells are twice this apart.
inline constexpr double kBatchCellMarginMm = 2;
// The column of a cell: 2D symbol, its text, then the 1D symbol and its text.
inline constexpr double kBatchTwoDTextGapMm = 2;
inline constexpr double kBatchAboveOneDMm = 4;
inline constexpr double kBatchOneDTextGapMm = 2;

// Label sheets: 10 mm on every side; with rulers a narrow margin at the left and top, and at the right
// and bottom the rulers' reach plus that narrow margin beyond them.
inline constexpr double kSheetMarginMm = 10;
inline constexpr double kSheetNarrowMarginMm = 2;
// Kept clear around every designed label, so neighbouring labels are twice this apart.
inline constexpr double kSheetLabelClearanceMm = 1.5;

struct Batch {
    std::vector<BatchItem> items;
    std::optional<EncodeConfig> oneDConfig;
    std::optional<EncodeConfig> twoDConfig;
    std::optional<SizeResult> oneDSize;
    std::optional<SizeResult> twoDSize;
    PageFormat pageFormat = PageFormat::letter;
    PageOrientation orientation = PageOrientation::portrait;
    int columnsSetting = 0;

    double effectiveWidthMm() const;
    double effectiveHeightMm() const;
    double cellWidthMm() const;
    double cellHeightMm() const;
    int columns() const;
    int rows() const;
    int perPage() const;
    int pageCount() const;
    double pageHeightMm() const;

    // How the cells flow over the pages (columns(), rows(), perPage(), pageCount() and pageHeightMm()
    // read it): what the batch PDF prints, the readout counts and the log links to. The PDF packs a
    // page's rows by their measured height, so a row lies at or above the slot given here.
    PageFlow flow() const;
    // How designed labels (labelWidthMm × labelHeightMm), one per item, flow over label sheets of this
    // run's page format.
    PageFlow labelSheetFlow(double labelWidthMm, double labelHeightMm, bool rulers) const;

    // Set by buildBatch(): the line counts over all items (they need a walk of the whole run).
    int maxOneDLines = 0;
    int maxTwoDLines = 0;

    // Lines of a cell's human-readable text of this many UTF-16 units at the cell's width.
    int hriLinesOfLength(std::size_t utf16Length) const;
    // The lines a caption takes, each of its line-separated parts wrapping on its own.
    int hriLinesOf(std::string_view caption) const;
};

// Counter split of a serial: prefix, start and pad width. The counter is the run of trailing ASCII digits,
// at most twelve (earlier digits join the prefix); without one, or when the prefix holds a line break, the
// whole serial is the prefix, the counter starts at 1 and is not padded.
struct SerialSplit {
    std::string prefix;
    long long start = 1;
    int padWidth = 0;
};
SerialSplit splitSerial(const std::string& serial);

}  // namespace kavelo
