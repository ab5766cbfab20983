#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/model/app_settings.h"
#include "core/model/batch_types.h"
#include "core/model/encode_config.h"
#include "core/model/page_flow.h"
#include "core/model/size_result.h"

namespace kavelo {

struct BatchItem {
    std::string prefix;
    std::string digits;
    std::optional<std::string> oneDPayload;
    std::optional<std::string> twoDPayload;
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

struct BatchParams {
    int count = 0;
    long long start = 1;
    int padWidth = 0;
    std::string prefix;
    std::function<std::string(const std::string&)> oneDPayload;
    std::function<std::string(const std::string&)> twoDPayload;
    bool use1D = false;
    bool use2D = false;
    Symbology oneDSymbology = Symbology::gs1_128;
    Symbology twoDSymbology = Symbology::qrCode;
    QrEcLevel ecLevel = QrEcLevel::medium;
    double dpi = 300, xDimensionMm = 0.5, barHeightMm = 15, logoSideMm = 0, logoEcBudget = 0.5;
    bool oneDElementString = false;  // the 1D payloads are GS1 element strings
    bool twoDElementString = false;  // the 2D payloads are GS1 element strings
    PageFormat pageFormat = PageFormat::letter;
    PageOrientation orientation = PageOrientation::portrait;
    int columnsSetting = 0;
};

struct Batch {
    std::vector<BatchItem> items;
    std::optional<EncodeConfig> oneDConfig;
    std::optional<EncodeConfig> twoDConfig;
    std::optional<SizeResult> oneDSize;
    std::optional<SizeResult> twoDSize;
    PageFormat pageFormat = PageFormat::letter;
    PageOrientation orientation = PageOrientation::portrait;
    int columnsSetting = 0;

    static Batch build(const BatchParams& params);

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

    // Cached by build(): the line counts over all items (they need a walk of the whole run).
    int maxOneDLines = 0;
    int maxTwoDLines = 0;

private:
    int hriLinesOfLength(std::size_t utf16Length) const;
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

// The run of the current workspace, or none outside the serialized modes, when the mode's EAN/UPC
// symbology cannot carry the GTIN (DataSourceInput::carryError tells why), or when building fails.
// The symbol configurations (and so every cell) are sized from the item with the longest payload.
std::optional<Batch> buildBatchFor(const AppSettings& settings);

}  // namespace kavelo
