#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/enum_names.h"
#include "core/model/app_settings.h"

namespace kavelo {

// What the printed code is for. A preset sets what that use asks of the data and the print (the AIs,
// the symbology and format, the application's size table and its X-dimension) in one go; it never
// locks anything, so every field stays open to change afterwards.
enum class UsePreset { euPharma, usDscsa, medicalUdi, retail2D, logisticLabel };

struct UsePresetInfo {
    UsePreset value;
    std::string_view name;
    std::string_view label;
};
inline constexpr std::array<UsePresetInfo, 5> kUsePresets{{
    {UsePreset::euPharma, "euPharma", "EU pharma pack"},
    {UsePreset::usDscsa, "usDscsa", "US DSCSA pack"},
    {UsePreset::medicalUdi, "medicalUdi", "Medical device UDI"},
    {UsePreset::retail2D, "retail2D", "Retail 2D"},
    {UsePreset::logisticLabel, "logisticLabel", "GS1 logistic label"},
}};
constexpr std::string_view name(UsePreset p) {
    return rowOf(kUsePresets, p).name;
}
constexpr std::string_view label(UsePreset p) {
    return rowOf(kUsePresets, p).label;
}

// One AI a preset asks for beyond the identifier and the serial; an optional one is named in the
// summary and left for the user to add.
struct PresetAi {
    std::string_view ai;
    bool optional = false;
};

// What a preset sets, as data: the tests and the summary read the same figures `applyPreset` stores.
struct UsePresetPlan {
    DataSourceKind kind = DataSourceKind::sgtin;
    bool use2D = true;   // a 2D symbol (with `combo`, a 1D one beside it)
    bool combo = false;  // the combined 1D + 2D label
    Symbology twoD = Symbology::dataMatrix;
    Symbology oneD = Symbology::gs1_128;
    SgtinFormat format = SgtinFormat::elementString;
    bool serialize = true;      // AI 21 after the GTIN
    std::vector<PresetAi> ais;  // in the order the element string carries them (01 and 21 excluded)
    Gs1Application application = Gs1Application::none;
    std::string_view applicationText;  // as the summary names the size table
    double xDimensionMm = 0.5;         // the size table's target X-dimension for the printed symbol
    double barHeightMm = 0;            // the least bar height at that X-dimension when a 1D symbol prints; 0 keeps it
    std::string_view note;             // what the user may add or switch, said in the summary
};

UsePresetPlan presetPlan(UsePreset preset);

// Sets what the preset asks for. AIs the preset needs are added empty, to be filled; a value already
// typed for one of them is kept, and further AIs the user had added stay after them. The mode keeps its
// kind of run (a serialized sheet stays serialized). The GTIN, serial, SSCC and domain stay as they are.
void applyPreset(AppSettings& settings, UsePreset preset);

// The line the studio shows after choosing: "Set: GS1 DataMatrix · (01)(17)(10)(21) · Healthcare … ·
// X 0.380 mm", with the preset's note.
std::string presetSummary(UsePreset preset);

// The human-readable lines an EU pharma pack prints beside its code, in this order: "PC: <GTIN-14>",
// "SN: <serial>", "Lot: <lot>", "EXP: <expiry as encoded, YYMMDD>". A line whose AI the data does not
// carry is left out; `serial` overrides the record's (a run's item). Empty for data without a GTIN or
// whose GTIN does not resolve.
std::vector<std::string> pharmaHumanReadableLines(const DataSourceInput& data,
                                                  const std::optional<std::string>& serial = std::nullopt);
// Lines joined with the line separator (U+2028) that every writer breaks a caption at.
std::string pharmaCaptionText(const std::vector<std::string>& lines);

}  // namespace kavelo
