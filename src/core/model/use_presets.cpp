#include "core/model/use_presets.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/errors.h"

namespace kavelo {

// The X-dimensions and bar heights come from the GS1 symbol specification tables as `gs1SymbolSize`
// holds them: the table's target, or its least where the use prints on small packs (the model does not
// call the sizer; a core test keeps each inside its table's band).
UsePresetPlan presetPlan(UsePreset preset) {
    UsePresetPlan p;
    switch (preset) {
        case UsePreset::euPharma:
            p.ais = {{"17"}, {"10"}};
            p.application = Gs1Application::healthcareRetail;
            p.applicationText = "Healthcare table 10";
            p.xDimensionMm = 0.396;  // the table's least: a pack has little room
            p.note = "add a national number (71x) with Add AI where the market asks for one";
            break;
        case UsePreset::usDscsa:
            p.ais = {{"17"}, {"10"}};
            p.application = Gs1Application::healthcareRetail;
            p.applicationText = "Healthcare table 10";
            p.xDimensionMm = 0.396;
            break;
        case UsePreset::medicalUdi:
            p.ais = {{"11", true}, {"17"}, {"10"}};
            p.application = Gs1Application::healthcare;
            p.applicationText = "Healthcare table 6";
            p.xDimensionMm = 0.380;
            p.note = "GS1-128 carries the same data: choose it as 1D symbology";
            break;
        case UsePreset::retail2D:
            p.combo = true;
            p.twoD = Symbology::qrCode;
            p.oneD = Symbology::ean13;
            p.format = SgtinFormat::digitalLink;
            p.ais = {{"10"}, {"17"}};
            p.application = Gs1Application::retailPos;
            p.applicationText = "Retail table 1";
            // One X-dimension for both symbols: the QR Code's target, inside EAN-13's band, with the
            // EAN-13 bar height that X-dimension needs.
            p.xDimensionMm = 0.495;
            p.barHeightMm = 34.28;
            p.note = "the EAN-13 beside it carries a GTIN-13 (a GTIN-14 starting with 0)";
            break;
        case UsePreset::logisticLabel:
            p.kind = DataSourceKind::sscc;
            p.use2D = false;
            p.oneD = Symbology::gs1_128;
            p.serialize = false;
            p.application = Gs1Application::generalDistribution;
            p.applicationText = "General distribution table 2";
            p.xDimensionMm = 0.495;
            p.barHeightMm = 31.75;
            break;
    }
    return p;
}

namespace {

AppMode modeFor(const UsePresetPlan& p, AppMode current) {
    // Keep the kind of run the user chose: a serialized sheet stays serialized, a sheet of copies a sheet.
    const bool serial =
        current == AppMode::twoDSerial || current == AppMode::oneDSerial || current == AppMode::comboSerial;
    const bool sheet = isSheetOfCopies(current);
    if (p.combo) return serial && p.serialize ? AppMode::comboSerial : AppMode::combo;
    if (p.use2D) {
        if (serial && p.serialize) return AppMode::twoDSerial;
        return sheet ? AppMode::twoDSheet : AppMode::twoD;
    }
    if (serial && p.serialize) return AppMode::oneDSerial;
    return sheet ? AppMode::oneDSheet : AppMode::oneD;
}

std::string mm3(double mm) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", mm);
    return buf;
}

}  // namespace

void applyPreset(AppSettings& s, UsePreset preset) {
    const UsePresetPlan p = presetPlan(preset);
    DataSourceInput& d = s.data;
    d.kind = p.kind;
    d.sgtinFormat = p.format;
    if (p.kind == DataSourceKind::sgtin) d.serialize = p.serialize;

    // The preset's AIs first, in its order, each with the value already typed for it; then whatever
    // else the user had added. The identifier's own AIs never appear as attributes.
    std::vector<AiField> next;
    auto typed = [&d](std::string_view ai) {
        auto it = std::find_if(d.attributes.begin(), d.attributes.end(), [ai](const AiField& f) { return f.ai == ai; });
        return it == d.attributes.end() ? std::string() : it->value;
    };
    for (const PresetAi& a : p.ais)
        if (!a.optional) next.push_back({std::string(a.ai), typed(a.ai)});
    const std::vector<std::string_view> own = p.kind == DataSourceKind::sscc
                                                  ? std::vector<std::string_view>{"00"}
                                                  : std::vector<std::string_view>{"01", "21"};
    for (const AiField& f : d.attributes) {
        const bool taken = std::any_of(next.begin(), next.end(), [&f](const AiField& n) { return n.ai == f.ai; });
        const bool isOwn = std::find(own.begin(), own.end(), f.ai) != own.end();
        if (!taken && !isOwn) next.push_back(f);
    }
    d.attributes = std::move(next);

    s.mode = modeFor(p, s.mode);
    if (p.use2D) s.twoDSymbology = p.twoD;
    if (!p.use2D || p.combo) s.oneDSymbology = p.oneD;
    s.application = p.application;
    s.xDimensionMm = p.xDimensionMm;
    if (p.barHeightMm > 0) s.barHeightMm = p.barHeightMm;
    // The EU pack prints its data as the lines a pharmacist reads; the others the data as encoded.
    s.hriBlock = preset == UsePreset::euPharma ? HriBlock::pharma : HriBlock::data;
}

std::string presetSummary(UsePreset preset) {
    const UsePresetPlan p = presetPlan(preset);
    std::string symbols;
    auto symbolName = [](Symbology s) {
        if (s == Symbology::dataMatrix) return std::string("GS1 DataMatrix");
        return std::string(label(s));
    };
    if (p.use2D) {
        symbols = symbolName(p.twoD);
        if (p.format == SgtinFormat::digitalLink) symbols += " Digital Link";
        if (p.combo) symbols += " + " + symbolName(p.oneD);
    } else {
        symbols = symbolName(p.oneD);
    }

    std::string ais = p.kind == DataSourceKind::sscc ? "(00)" : "(01)";
    std::string optional;
    for (const PresetAi& a : p.ais) {
        // Appended piece by piece: GCC 12 at -O3 reports a false overlap (-Wrestrict) for "(" + a
        // temporary.
        std::string& into = a.optional ? optional : ais;
        into += '(';
        into += a.ai;
        into += ')';
    }
    if (p.kind == DataSourceKind::sgtin && p.serialize) ais += "(21)";
    if (p.format == SgtinFormat::digitalLink && p.kind == DataSourceKind::sgtin) {
        // A link carries the qualifiers in its path and the other AIs in its query.
        std::string path = "/01/\u2026", query;
        for (std::string_view q : {"22", "10"})
            for (const PresetAi& a : p.ais)
                if (a.ai == q && !a.optional) path.append("/").append(q).append("/\u2026");
        if (p.serialize) path += "/21/\u2026";
        for (const PresetAi& a : p.ais)
            if (a.ai != "22" && a.ai != "10" && !a.optional)
                query.append(query.empty() ? "?" : "&").append(a.ai).append("=\u2026");
        ais = path + query;
    }

    std::string line = "Set: " + symbols + " \u00b7 " + ais;
    if (!optional.empty()) line += " \u00b7 optional " + optional + ": add with Add AI";
    line += " \u00b7 " + std::string(p.applicationText) + " \u00b7 X " + mm3(p.xDimensionMm) + " mm";
    if (p.barHeightMm > 0) {
        char buf[48];
        std::snprintf(buf, sizeof buf, " \u00b7 bars %.2f mm", p.barHeightMm);
        line += buf;
    }
    if (!p.note.empty()) line += " \u00b7 " + std::string(p.note);
    return line;
}

std::string pharmaCaptionText(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : "\u2028") + line;
    return out;
}

std::vector<std::string> pharmaHumanReadableLines(const DataSourceInput& data,
                                                  const std::optional<std::string>& serial) {
    if (data.kind != DataSourceKind::sgtin) return {};
    std::vector<AiField> fields;
    try {
        fields = data.gs1Fields(serial);
    } catch (const Error&) {
        return {};
    }
    auto valueOf = [&fields](std::string_view ai) -> const std::string* {
        for (const AiField& f : fields)
            if (f.ai == ai) return &f.value;
        return nullptr;
    };
    std::vector<std::string> lines;
    const std::pair<std::string_view, std::string_view> kLines[] = {
        {"01", "PC: "}, {"21", "SN: "}, {"10", "Lot: "}, {"17", "EXP: "}};
    for (const auto& [ai, prefix] : kLines)
        if (const std::string* value = valueOf(ai)) lines.push_back(std::string(prefix) + *value);
    return lines;
}

}  // namespace kavelo
