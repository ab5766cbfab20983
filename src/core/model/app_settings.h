#pragma once
#include <optional>
#include <string>

#include "core/model/batch_types.h"
#include "core/model/data_source.h"
#include "core/model/encode_config.h"
#include "core/model/gs1_application.h"
#include "core/model/symbology.h"

namespace kavelo {

enum class LabelArrangement { stacked, sideBySide };

struct LabelArrangementInfo {
    LabelArrangement value;
    std::string_view name;
    std::string_view label;
};
inline constexpr std::array<LabelArrangementInfo, 2> kLabelArrangements{{
    {LabelArrangement::stacked, "stacked", "Stacked"},
    {LabelArrangement::sideBySide, "sideBySide", "Side by side"},
}};
constexpr std::string_view name(LabelArrangement a) {
    return rowOf(kLabelArrangements, a).name;
}
constexpr std::string_view label(LabelArrangement a) {
    return rowOf(kLabelArrangements, a).label;
}

// Where a serialized run's items come from: a counter from the data source's serial, or a list file
// (core/compose/item_list.h) whose rows give each item's serial and any further fields.
enum class SerialSource { counter, list };

struct SerialSourceInfo {
    SerialSource value;
    std::string_view name;
    std::string_view label;
};
inline constexpr std::array<SerialSourceInfo, 2> kSerialSources{{
    {SerialSource::counter, "counter", "Counter"},
    {SerialSource::list, "list", "List"},
}};
constexpr std::string_view name(SerialSource s) {
    return rowOf(kSerialSources, s).name;
}
constexpr std::string_view label(SerialSource s) {
    return rowOf(kSerialSources, s).label;
}

// What the human-readable text under a 2D symbol says: the data as encoded, or, for a pack of GS1
// data, the lines a pharmacist reads ("PC:", "SN:", "Lot:", "EXP:"), one under the other.
enum class HriBlock { data, pharma };

struct HriBlockInfo {
    HriBlock value;
    std::string_view name;
    std::string_view label;
};
inline constexpr std::array<HriBlockInfo, 2> kHriBlocks{{
    {HriBlock::data, "data", "The data"},
    {HriBlock::pharma, "pharma", "PC, SN, Lot, EXP"},
}};
constexpr std::string_view name(HriBlock b) {
    return rowOf(kHriBlocks, b).name;
}
constexpr std::string_view label(HriBlock b) {
    return rowOf(kHriBlocks, b).label;
}

// The one record of the workspace. Stored values are never clamped; whoever computes with a number
// that has a safe getter reads it through that getter. The print fields (QR level, dpi, X-dimension,
// bar height, logo side and budget) are the ones every EncodeConfig carries.
struct AppSettings : PrintFields {
    AppMode mode = AppMode::twoD;
    Symbology oneDSymbology = Symbology::gs1_128;
    Symbology twoDSymbology = Symbology::qrCode;
    DataSourceInput data;
    std::optional<std::string> logoImagePath;
    double logoEcShare = 0.15;
    bool logoManual = false;
    bool rulersOnScreen = true;
    bool rulersInExports = true;
    bool labelOn = false;
    LabelArrangement arrangement = LabelArrangement::stacked;
    double labelGapMm = 3.0;
    double labelPaddingMm = 2.0;
    int batchCount = 24;
    int batchCopies = 12;
    int batchColumns = 0;
    PageFormat pageFormat = PageFormat::letter;
    PageOrientation pageOrientation = PageOrientation::portrait;
    // The serial modes' source of items; with `list`, `listPath` names the file (as given: a relative
    // path is read from the working directory, as the logo's is).
    SerialSource serialSource = SerialSource::counter;
    std::optional<std::string> listPath;
    // Which GS1 symbol size rules the readout checks; "none" checks none.
    Gs1Application application = Gs1Application::none;
    HriBlock hriBlock = HriBlock::data;

    // NaN and infinities read as the fallback; anything else is clamped to [min, max].
    static double safe(double value, double min, double max, double fallback);

    double safeDpi() const { return safe(dpi, 36, 1200, 300); }
    double safeXDimensionMm() const { return safe(xDimensionMm, 0.05, 5, 0.5); }
    double safeBarHeightMm() const { return safe(barHeightMm, 1, 300, 15); }
    double safeLogoSideMm() const { return safe(logoSideMm, 0, 1000, 0); }
    double safeLogoEcBudget() const { return safe(logoEcBudget, 0.05, 0.95, 0.5); }
    double safeLabelGapMm() const { return safe(labelGapMm, 0, 100, 3); }
    double safeLabelPaddingMm() const { return safe(labelPaddingMm, 0, 100, 2); }
    // The print fields through their safe getters.
    PrintFields safePrintFields() const;

    // A symbol of this workspace: the given symbology, payload and GS1 flag with the safe print fields.
    EncodeConfig encodeConfig(Symbology symbology, std::string data, bool gs1ElementString,
                              PrintUse use = PrintUse::all) const;

    // The 2D symbology when the mode draws one (combos included), else the 1D symbology.
    Symbology activeSymbology() const;
    // The data source's own payload, or none.
    std::optional<std::string> resolved() const;
    // The single symbol's encode configuration.
    EncodeConfig singleConfig() const;
};

}  // namespace kavelo
