#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/model/app_settings.h"
#include "core/model/batch_types.h"
#include "core/model/encode_config.h"
#include "core/model/size_result.h"

namespace kavelo {

struct BatchItem {
    std::string prefix;
    std::string digits;
    std::optional<std::string> oneDPayload;
    std::optional<std::string> twoDPayload;
    std::string serial() const { return prefix + digits; }
};

inline constexpr double kBatchHriLineMm = 200.0 / 81.0;           // 5 pt × 1.4 / 2.835
inline constexpr double kBatchHriCharMm = 5.0 * 0.62 / 2.835;      // average character width at 5 pt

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
    double marginMm = 16;
    double gapMm = 4;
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

    // Cached by build(): the line counts over all items (they need a walk of the whole run).
    int maxOneDLines = 0;
    int maxTwoDLines = 0;

private:
    bool landscape() const;
    int hriLines(const std::optional<std::string>& text) const;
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
