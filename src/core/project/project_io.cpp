#include "core/project/project_io.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/file_io.h"
#include "core/lenient_json.h"

namespace kavelo {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormatName = "Kavelo Project";
constexpr int kFormatVersion = 1;

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the rest is readable, but
// it quotes the offending token, which can be megabytes of arbitrary bytes: keep the reason one short
// line of plain text.
std::string plainJsonMessage(const char* what) {
    constexpr std::size_t kMaxReason = 160;
    std::string_view s(what);
    if (!s.empty() && s.front() == '[') {
        if (auto close = s.find("] "); close != std::string_view::npos) s.remove_prefix(close + 2);
    }
    std::string out;
    for (char c : s.substr(0, kMaxReason)) {
        const auto u = static_cast<unsigned char>(c);
        out += u >= 0x20 && u < 0x7f ? c : '?';
    }
    if (s.size() > kMaxReason) out += "...";
    return out;
}

// ---- reading values by the fallback rules ----------------------------------------------------

using lenient::member;

// A section is an object; missing or null reads as empty, anything else refuses the file.
const Json& section(const Json& map, const char* key) {
    static const Json empty = Json::object();
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return empty;
    if (!it->is_object()) throw ProjectError(std::string("\"") + key + "\" is not an object");
    return *it;
}

std::string str(std::string_view s) {
    return std::string(s);
}

// The values of one section that a reading rule did not take, named as a person finds them in the
// file: `print.dpi "abc"`. A missing or null member is no replacement: it was never given.
class Fallbacks {
public:
    explicit Fallbacks(std::vector<std::string>* out) : out_(out) {}

    // Records the member when it is there and was not taken (`taken` is false).
    void check(const Json& section, const char* sectionName, std::string_view key, bool taken) {
        if (!out_ || taken) return;
        const Json* value = member(section, key);
        if (!value || value->is_null()) return;
        out_->push_back(std::string(sectionName) + "." + std::string(key) + " " + shown(*value));
    }

    double number(const Json& section, const char* name, std::string_view key, double fallback) {
        const auto v = lenient::number(member(section, key));
        check(section, name, key, v.has_value());
        return v.value_or(fallback);
    }
    int integer(const Json& section, const char* name, std::string_view key, int fallback) {
        const auto v = lenient::integer(member(section, key));
        check(section, name, key, v.has_value());
        return v.value_or(fallback);
    }
    std::string string(const Json& section, const char* name, std::string_view key, std::string fallback) {
        auto v = lenient::string(member(section, key));
        check(section, name, key, v.has_value());
        return v ? std::move(*v) : std::move(fallback);
    }
    bool boolean(const Json& section, const char* name, std::string_view key, bool fallback) {
        const auto v = lenient::boolean(member(section, key));
        check(section, name, key, v.has_value());
        return v.value_or(fallback);
    }
    template <typename E, std::size_t N, typename Row>
    E enumeration(const std::array<Row, N>& table, const Json& section, const char* name, std::string_view key,
                  E fallback) {
        const auto v = lenient::enumeration<E>(table, member(section, key));
        check(section, name, key, v.has_value());
        return v.value_or(fallback);
    }

private:
    // The value as JSON text, short and printable: a file may hold megabytes in one string.
    static std::string shown(const Json& value) {
        constexpr std::size_t kMax = 40;
        const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
        std::string out;
        for (char c : text.substr(0, kMax)) {
            const auto u = static_cast<unsigned char>(c);
            out += u >= 0x20 && u != 0x7f ? c : '?';
        }
        if (text.size() > kMax) out += "\u2026";
        return out;
    }

    std::vector<std::string>* out_;
};

}  // namespace

// ---- writing ------------------------------------------------------------------------------------

Json ProjectIo::toMap(const AppSettings& s, const LabelSpec* labelSpec) {
    Json map = Json::object();
    map["format"] = kFormatName;
    map["version"] = kFormatVersion;

    Json& workspace = map["workspace"] = Json::object();
    workspace["mode"] = str(name(s.mode));
    workspace["labelOn"] = s.labelOn;
    workspace["oneDSymbology"] = str(name(s.oneDSymbology));
    workspace["twoDSymbology"] = str(name(s.twoDSymbology));
    workspace["errorCorrection"] = str(name(s.ecLevel));

    Json& data = map["data"] = Json::object();
    data["kind"] = str(name(s.data.kind));
    data["gtin"] = s.data.gtin;
    data["serial"] = s.data.serial;
    data["sgtinFormat"] = str(name(s.data.sgtinFormat));
    data["companyPrefixLength"] = s.data.companyPrefixLength;
    data["digitalLinkDomain"] = s.data.digitalLinkDomain;
    data["gtinLength"] = s.data.gtinLength;
    data["serialize"] = s.data.serialize;
    data["rawText"] = s.data.rawText;
    // Written only when they say something: a project that uses none of them saves as it always has.
    const DataSourceInput plain;
    if (s.data.kind == DataSourceKind::sscc || s.data.sscc != plain.sscc) data["sscc"] = s.data.sscc;
    if (s.data.epcFilter != plain.epcFilter) data["epcFilter"] = s.data.epcFilter;
    if (!s.data.attributes.empty()) {
        Json& attributes = data["attributes"] = Json::array();
        for (const AiField& f : s.data.attributes) attributes.push_back(Json{{"ai", f.ai}, {"value", f.value}});
    }

    Json& print = map["print"] = Json::object();
    print["dpi"] = s.dpi;
    print["xDimensionMm"] = s.xDimensionMm;
    print["barHeightMm"] = s.barHeightMm;
    print["application"] = str(name(s.application));
    if (s.hriBlock != HriBlock::data) print["hri"] = str(name(s.hriBlock));

    Json& logo = map["logo"] = Json::object();
    logo["sideMm"] = s.logoSideMm;
    logo["ecBudget"] = s.logoEcBudget;
    logo["ecShare"] = s.logoEcShare;
    logo["manual"] = s.logoManual;
    logo["imagePath"] = s.logoImagePath ? Json(*s.logoImagePath) : Json(nullptr);

    Json& rulers = map["rulers"] = Json::object();
    rulers["onScreen"] = s.rulersOnScreen;
    rulers["inExports"] = s.rulersInExports;

    Json& label = map["label"] = Json::object();
    label["arrangement"] = str(name(s.arrangement));
    label["gapMm"] = s.labelGapMm;
    label["paddingMm"] = s.labelPaddingMm;
    if (labelSpec) {
        Json layout = labelSpec->toJson();
        for (auto& [key, value] : layout.items()) label[key] = std::move(value);
    }

    Json& serialization = map["serialization"] = Json::object();
    serialization["count"] = s.batchCount;
    serialization["copies"] = s.batchCopies;
    serialization["columns"] = s.batchColumns;
    serialization["pageFormat"] = str(name(s.pageFormat));
    serialization["pageOrientation"] = str(name(s.pageOrientation));
    // Written only when a list is used or named: a counted run saves as it always has.
    if (s.serialSource != SerialSource::counter) serialization["source"] = str(name(s.serialSource));
    if (s.listPath) serialization["listPath"] = *s.listPath;
    return map;
}

std::string ProjectIo::encode(const AppSettings& settings, const LabelSpec* labelSpec) {
    // Text that is not valid UTF-8 cannot be written as JSON; it is stored with replacement characters
    // rather than failing the save.
    return toMap(settings, labelSpec).dump(2, ' ', false, Json::error_handler_t::replace);
}

void ProjectIo::save(const AppSettings& settings, const LabelSpec* labelSpec, const std::string& path) {
    writeFileAtomically(path, encode(settings, labelSpec));
}

// ---- reading ------------------------------------------------------------------------------------

Result<Json> ProjectIo::parse(const std::string& text) {
    auto fail = [](std::string why) -> Result<Json> { return Failure{ErrorKind::project, std::move(why)}; };
    if (text.size() > kMaxFileBytes) return fail("the file is larger than 16 MiB");

    // Depth, keys per object and the number of values are bounded while parsing: deeply nested
    // documents parse fine but overflow the stack when copied or written later, and the ordered
    // object inserts by linear search, so a huge object would take quadratic time.
    std::vector<std::size_t> keys(static_cast<std::size_t>(kMaxDepth) + 2, 0);
    std::size_t values = 0;
    Json::parser_callback_t limits = [&](int depth, Json::parse_event_t event, Json&) -> bool {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start:
                if (depth >= kMaxDepth) throw ProjectError("nested more than 64 levels deep");
                keys[static_cast<std::size_t>(depth) + 1] = 0;
                [[fallthrough]];
            case Json::parse_event_t::value:
                if (++values > kMaxValues) throw ProjectError("holds too many values");
                break;
            case Json::parse_event_t::key:
                if (++keys[static_cast<std::size_t>(depth)] > kMaxKeysPerObject)
                    throw ProjectError("an object holds too many keys");
                break;
            default:
                break;
        }
        return true;
    };

    Json j;
    try {
        j = Json::parse(text, limits);
    } catch (const ProjectError& e) {  // a limit, thrown from the callback above
        return fail(e.what());
    } catch (const Json::exception& e) {
        return fail("malformed JSON: " + plainJsonMessage(e.what()));
    }
    if (!j.is_object()) return fail("the top level is not a JSON object");
    return j;
}

namespace {

// The further AIs, in their order. A missing list is empty (older files); an entry that is not an
// object with a string "ai" of digits and a string "value" is dropped and named, the others kept.
std::vector<AiField> readAttributes(const Json* list, std::vector<std::string>* replaced) {
    std::vector<AiField> out;
    if (!list || list->is_null()) return out;
    const auto dropped = [replaced](const std::string& what) {
        if (replaced) replaced->push_back("data.attributes " + what);
    };
    if (!list->is_array()) {
        dropped("(not a list)");
        return out;
    }
    // More AIs than any symbol holds are no data set anyone prints.
    constexpr std::size_t kMaxAttributes = 64;
    for (const Json& entry : *list) {
        const Json* ai = entry.is_object() ? member(entry, "ai") : nullptr;
        const Json* value = entry.is_object() ? member(entry, "value") : nullptr;
        const bool digits = ai && ai->is_string() && !ai->get_ref<const std::string&>().empty() &&
                            ai->get_ref<const std::string&>().size() <= 4 &&
                            ai->get_ref<const std::string&>().find_first_not_of("0123456789") == std::string::npos;
        if (!digits || !value || !value->is_string() || out.size() >= kMaxAttributes) {
            dropped("entry " + std::to_string(out.size() + 1));
            continue;
        }
        out.push_back({ai->get<std::string>(), value->get<std::string>()});
    }
    return out;
}

}  // namespace

AppSettings ProjectIo::fromMap(const Json& map, std::vector<std::string>* replaced) {
    if (!map.is_object()) throw ProjectError("the top level is not an object");
    const AppSettings defaults;
    const DataSourceInput defaultData;
    const Json& workspace = section(map, "workspace");
    const Json& data = section(map, "data");
    const Json& print = section(map, "print");
    const Json& logo = section(map, "logo");
    const Json& label = section(map, "label");
    const Json& serialization = section(map, "serialization");
    const Json& rulers = section(map, "rulers");
    Fallbacks read(replaced);

    AppSettings s;
    // Older files named the label designer as modes of their own.
    const std::string modeName = lenient::string(member(workspace, "mode")).value_or("");
    if (modeName == "label" || modeName == "labelSerial") {
        s.mode = modeName == "label" ? AppMode::combo : AppMode::comboSerial;
        s.labelOn = true;
    } else {
        s.mode = read.enumeration(kAppModes, workspace, "workspace", "mode", defaults.mode);
        s.labelOn = read.boolean(workspace, "workspace", "labelOn", false);
    }
    s.oneDSymbology = read.enumeration(kSymbologies, workspace, "workspace", "oneDSymbology", defaults.oneDSymbology);
    s.twoDSymbology = read.enumeration(kSymbologies, workspace, "workspace", "twoDSymbology", defaults.twoDSymbology);
    s.ecLevel = read.enumeration(kQrEcLevels, workspace, "workspace", "errorCorrection", defaults.ecLevel);

    DataSourceInput& d = s.data;
    d.kind = read.enumeration(kDataSourceKinds, data, "data", "kind", defaultData.kind);
    d.gtin = read.string(data, "data", "gtin", defaultData.gtin);
    d.serial = read.string(data, "data", "serial", defaultData.serial);
    d.sgtinFormat = read.enumeration(kSgtinFormats, data, "data", "sgtinFormat", defaultData.sgtinFormat);
    d.companyPrefixLength = read.integer(data, "data", "companyPrefixLength", defaultData.companyPrefixLength);
    d.digitalLinkDomain = read.string(data, "data", "digitalLinkDomain", defaultData.digitalLinkDomain);
    d.gtinLength = read.integer(data, "data", "gtinLength", defaultData.gtinLength);
    d.rawText = read.string(data, "data", "rawText", defaultData.rawText);
    d.sscc = read.string(data, "data", "sscc", defaultData.sscc);
    d.epcFilter = read.integer(data, "data", "epcFilter", defaultData.epcFilter);
    if (d.epcFilter < 0 || d.epcFilter > 7) {
        if (replaced) replaced->push_back("data.epcFilter " + std::to_string(d.epcFilter));
        d.epcFilter = defaultData.epcFilter;
    }
    d.attributes = readAttributes(member(data, "attributes"), replaced);
    if (const Json* serialize = member(data, "serialize"); serialize && !serialize->is_null()) {
        if (!serialize->is_boolean())
            throw ProjectError(std::string("\"serialize\" must be true or false, not ") + serialize->type_name());
        d.serialize = serialize->get<bool>();
    } else {
        d.serialize = true;
    }

    s.dpi = read.number(print, "print", "dpi", defaults.dpi);
    s.xDimensionMm = read.number(print, "print", "xDimensionMm", defaults.xDimensionMm);
    s.barHeightMm = read.number(print, "print", "barHeightMm", defaults.barHeightMm);
    s.application = read.enumeration(kGs1Applications, print, "print", "application", defaults.application);
    s.hriBlock = read.enumeration(kHriBlocks, print, "print", "hri", defaults.hriBlock);

    // Older files kept a hand-typed logo side in "manualMm".
    const std::optional<double> manualMm = lenient::number(member(logo, "manualMm"));
    read.check(logo, "logo", "manualMm", manualMm.has_value());
    if (manualMm && *manualMm > 0) {
        s.logoSideMm = *manualMm;
        s.logoManual = true;
    } else {
        s.logoSideMm = read.number(logo, "logo", "sideMm", 0.0);
        s.logoManual = read.boolean(logo, "logo", "manual", false);
    }
    const std::optional<double> ecBudget = lenient::number(member(logo, "ecBudget"));
    read.check(logo, "logo", "ecBudget", ecBudget.has_value());
    s.logoEcBudget = ecBudget.value_or(defaults.logoEcBudget);
    const std::optional<double> ecShare = lenient::number(member(logo, "ecShare"));
    read.check(logo, "logo", "ecShare", ecShare.has_value());
    const double share = ecShare.value_or(ecBudget.value_or(defaults.logoEcShare));
    s.logoEcShare = std::clamp(share, 0.05, 0.5);
    s.logoImagePath = lenient::string(member(logo, "imagePath"));
    read.check(logo, "logo", "imagePath", s.logoImagePath.has_value());

    s.rulersOnScreen = read.boolean(rulers, "rulers", "onScreen", true);
    s.rulersInExports = read.boolean(rulers, "rulers", "inExports", true);

    s.arrangement = read.enumeration(kLabelArrangements, label, "label", "arrangement", defaults.arrangement);
    s.labelGapMm = read.number(label, "label", "gapMm", defaults.labelGapMm);
    s.labelPaddingMm = read.number(label, "label", "paddingMm", defaults.labelPaddingMm);

    s.batchCount = read.integer(serialization, "serialization", "count", defaults.batchCount);
    s.batchCopies = read.integer(serialization, "serialization", "copies", defaults.batchCopies);
    s.batchColumns = read.integer(serialization, "serialization", "columns", defaults.batchColumns);
    s.pageFormat = read.enumeration(kPageFormats, serialization, "serialization", "pageFormat", defaults.pageFormat);
    s.pageOrientation = read.enumeration(kPageOrientations, serialization, "serialization", "pageOrientation",
                                         defaults.pageOrientation);
    // Older projects have neither key: they count.
    s.serialSource = read.enumeration(kSerialSources, serialization, "serialization", "source", defaults.serialSource);
    s.listPath = lenient::string(member(serialization, "listPath"));
    read.check(serialization, "serialization", "listPath", s.listPath.has_value());
    return s;
}

std::optional<LabelSpec> ProjectIo::labelFromMap(const Json& map) {
    if (!map.is_object()) throw ProjectError("the top level is not an object");
    auto it = map.find("label");
    if (it == map.end() || it->is_null()) return std::nullopt;
    if (!it->is_object()) throw ProjectError("\"label\" is not an object");
    // A file that stores only the combined-label settings leaves the current layout alone.
    if (!it->contains("wMm") && !it->contains("el")) return std::nullopt;
    LabelSpec spec;
    spec.applyJson(*it);
    return spec;
}

Result<OpenedProject> ProjectIo::decode(const std::string& text, const std::string& path) {
    auto fail = [](const std::string& what) -> Result<OpenedProject> {
        return Failure{ErrorKind::project, "Not a Kavelo project: " + what};
    };
    Result<Json> map = parse(text);
    if (!map) return fail(map.error().message);
    // The readers take a wrong-typed value as its fallback; only the file's shape refuses it. Any
    // other exception from them is a fault of the reader and is left to surface.
    try {
        OpenedProject opened;
        opened.settings = fromMap(*map, &opened.replaced);
        opened.label = labelFromMap(*map);
        opened.path = path;
        return opened;
    } catch (const ProjectError& e) {
        return fail(e.what());
    }
}

Result<OpenedProject> ProjectIo::open(const std::string& path) {
    Result<std::string> text = readFileLimited(path, kMaxFileBytes);
    if (!text) return text.error();
    return decode(*text, path);
}

}  // namespace kavelo
