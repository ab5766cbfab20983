#include "core/project/project_io.h"

#include "core/file_io.h"


#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace kavelo {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormatName = "Kavelo Project";
constexpr int kFormatVersion = 1;

// Thrown from the parser callback when the text exceeds a limit; the parser unwinds cleanly.
struct LimitExceeded : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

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

// A section is an object; missing or null reads as empty, anything else refuses the file.
const Json& section(const Json& map, const char* key) {
    static const Json empty = Json::object();
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return empty;
    if (!it->is_object()) throw std::invalid_argument(std::string("\"") + key + "\" is not an object");
    return *it;
}

const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isAsciiSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isAsciiSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::size_t digitRun(std::string_view s, std::size_t i) {
    std::size_t n = 0;
    while (i + n < s.size() && s[i + n] >= '0' && s[i + n] <= '9') ++n;
    return n;
}

// A decimal number written out in full: [+-] digits [. digits] [e [+-] digits]. Words such as
// "NaN" or "Infinity", hexadecimal and trailing text are not numbers here.
std::optional<double> parseDecimal(std::string_view text) {
    std::string_view s = trimmed(text);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t intDigits = digitRun(s, i);
    i += intDigits;
    std::size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        fracDigits = digitRun(s, i);
        i += fracDigits;
    }
    if (intDigits + fracDigits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const std::size_t expDigits = digitRun(s, i);
        if (expDigits == 0) return std::nullopt;
        i += expDigits;
    }
    if (i != s.size()) return std::nullopt;

    std::string_view body = s;
    if (body.front() == '+') body.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Whole numbers saturate at the int range instead of overflowing.
int clampToInt(long double v) {
    if (v >= static_cast<long double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<long double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

std::optional<int> parseInteger(std::string_view text) {
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || digitRun(s, 0) != s.size()) return std::nullopt;
    s.remove_prefix(std::min(s.find_first_not_of('0'), s.size() - 1));  // leading zeros carry nothing
    if (s.size() > 10) return negative ? INT_MIN : INT_MAX;
    long long magnitude = 0;
    std::from_chars(s.data(), s.data() + s.size(), magnitude);  // at most ten digits: always fits
    return clampToInt(static_cast<long double>(negative ? -magnitude : magnitude));
}

std::optional<double> asNumber(const Json* v) {
    if (v == nullptr) return std::nullopt;
    if (v->is_number()) {
        const double d = v->get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (v->is_string()) return parseDecimal(v->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<int> asInteger(const Json* v) {
    if (v == nullptr) return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(u);
    }
    if (v->is_number_integer()) return clampToInt(static_cast<long double>(v->get<std::int64_t>()));
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return clampToInt(std::trunc(static_cast<long double>(d)));
    }
    if (v->is_string()) return parseInteger(v->get_ref<const std::string&>());
    return std::nullopt;
}

double numberOr(const Json& object, const char* key, double fallback) {
    return asNumber(member(object, key)).value_or(fallback);
}

int integerOr(const Json& object, const char* key, int fallback) {
    return asInteger(member(object, key)).value_or(fallback);
}

std::string stringOr(const Json& object, const char* key, std::string_view fallback) {
    const Json* v = member(object, key);
    return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

bool boolOr(const Json& object, const char* key, bool fallback) {
    const Json* v = member(object, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

bool isTrue(const Json& object, const char* key) {
    return boolOr(object, key, false);
}

template <typename E, std::size_t N, typename Row>
E enumOr(const std::array<Row, N>& table, const Json& object, const char* key, E fallback) {
    const Json* v = member(object, key);
    if (v == nullptr || !v->is_string()) return fallback;
    return byName<E>(table, v->get_ref<const std::string&>()).value_or(fallback);
}

std::string str(std::string_view s) {
    return std::string(s);
}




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

    Json& print = map["print"] = Json::object();
    print["dpi"] = s.dpi;
    print["xDimensionMm"] = s.xDimensionMm;
    print["barHeightMm"] = s.barHeightMm;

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

std::optional<Json> ProjectIo::parse(const std::string& text, std::string* reason) {
    auto fail = [reason](std::string why) -> std::optional<Json> {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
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
                if (depth >= kMaxDepth) throw LimitExceeded("nested more than 64 levels deep");
                keys[static_cast<std::size_t>(depth) + 1] = 0;
                [[fallthrough]];
            case Json::parse_event_t::value:
                if (++values > kMaxValues) throw LimitExceeded("holds too many values");
                break;
            case Json::parse_event_t::key:
                if (++keys[static_cast<std::size_t>(depth)] > kMaxKeysPerObject)
                    throw LimitExceeded("an object holds too many keys");
                break;
            default:
                break;
        }
        return true;
    };

    Json j;
    try {
        j = Json::parse(text, limits);
    } catch (const LimitExceeded& e) {
        return fail(e.what());
    } catch (const Json::exception& e) {
        return fail("malformed JSON: " + plainJsonMessage(e.what()));
    }
    if (!j.is_object()) return fail("the top level is not a JSON object");
    return j;
}

AppSettings ProjectIo::fromMap(const Json& map) {
    if (!map.is_object()) throw std::invalid_argument("the top level is not an object");
    const AppSettings defaults;
    const DataSourceInput defaultData;
    const Json& workspace = section(map, "workspace");
    const Json& data = section(map, "data");
    const Json& print = section(map, "print");
    const Json& logo = section(map, "logo");
    const Json& label = section(map, "label");
    const Json& serialization = section(map, "serialization");
    const Json& rulers = section(map, "rulers");

    AppSettings s;
    // Older files named the label designer as modes of their own.
    const Json* mode = member(workspace, "mode");
    const std::string modeName = mode && mode->is_string() ? mode->get<std::string>() : std::string();
    if (modeName == "label" || modeName == "labelSerial") {
        s.mode = modeName == "label" ? AppMode::combo : AppMode::comboSerial;
        s.labelOn = true;
    } else {
        s.mode = enumOr(kAppModes, workspace, "mode", defaults.mode);
        s.labelOn = isTrue(workspace, "labelOn");
    }
    s.oneDSymbology = enumOr(kSymbologies, workspace, "oneDSymbology", defaults.oneDSymbology);
    s.twoDSymbology = enumOr(kSymbologies, workspace, "twoDSymbology", defaults.twoDSymbology);
    s.ecLevel = enumOr(kQrEcLevels, workspace, "errorCorrection", defaults.ecLevel);

    DataSourceInput& d = s.data;
    d.kind = enumOr(kDataSourceKinds, data, "kind", defaultData.kind);
    d.gtin = stringOr(data, "gtin", defaultData.gtin);
    d.serial = stringOr(data, "serial", defaultData.serial);
    d.sgtinFormat = enumOr(kSgtinFormats, data, "sgtinFormat", defaultData.sgtinFormat);
    d.companyPrefixLength = integerOr(data, "companyPrefixLength", defaultData.companyPrefixLength);
    d.digitalLinkDomain = stringOr(data, "digitalLinkDomain", defaultData.digitalLinkDomain);
    d.gtinLength = integerOr(data, "gtinLength", defaultData.gtinLength);
    d.rawText = stringOr(data, "rawText", defaultData.rawText);
    if (const Json* serialize = member(data, "serialize"); serialize && !serialize->is_null()) {
        if (!serialize->is_boolean())
            throw std::invalid_argument(std::string("\"serialize\" must be true or false, not ") +
                                        serialize->type_name());
        d.serialize = serialize->get<bool>();
    } else {
        d.serialize = true;
    }

    s.dpi = numberOr(print, "dpi", defaults.dpi);
    s.xDimensionMm = numberOr(print, "xDimensionMm", defaults.xDimensionMm);
    s.barHeightMm = numberOr(print, "barHeightMm", defaults.barHeightMm);

    // Older files kept a hand-typed logo side in "manualMm".
    if (auto manualMm = asNumber(member(logo, "manualMm")); manualMm && *manualMm > 0) {
        s.logoSideMm = *manualMm;
        s.logoManual = true;
    } else {
        s.logoSideMm = numberOr(logo, "sideMm", 0.0);
        s.logoManual = isTrue(logo, "manual");
    }
    const std::optional<double> ecBudget = asNumber(member(logo, "ecBudget"));
    s.logoEcBudget = ecBudget.value_or(defaults.logoEcBudget);
    const double share = asNumber(member(logo, "ecShare")).value_or(ecBudget.value_or(defaults.logoEcShare));
    s.logoEcShare = std::clamp(share, 0.05, 0.5);
    const Json* imagePath = member(logo, "imagePath");
    s.logoImagePath =
        imagePath && imagePath->is_string() ? std::optional<std::string>(imagePath->get<std::string>()) : std::nullopt;

    s.rulersOnScreen = boolOr(rulers, "onScreen", true);
    s.rulersInExports = boolOr(rulers, "inExports", true);

    s.arrangement = enumOr(kLabelArrangements, label, "arrangement", defaults.arrangement);
    s.labelGapMm = numberOr(label, "gapMm", defaults.labelGapMm);
    s.labelPaddingMm = numberOr(label, "paddingMm", defaults.labelPaddingMm);

    s.batchCount = integerOr(serialization, "count", defaults.batchCount);
    s.batchCopies = integerOr(serialization, "copies", defaults.batchCopies);
    s.batchColumns = integerOr(serialization, "columns", defaults.batchColumns);
    s.pageFormat = enumOr(kPageFormats, serialization, "pageFormat", defaults.pageFormat);
    s.pageOrientation = enumOr(kPageOrientations, serialization, "pageOrientation", defaults.pageOrientation);
    return s;
}

std::optional<LabelSpec> ProjectIo::labelFromMap(const Json& map) {
    if (!map.is_object()) throw std::invalid_argument("the top level is not an object");
    auto it = map.find("label");
    if (it == map.end() || it->is_null()) return std::nullopt;
    if (!it->is_object()) throw std::invalid_argument("\"label\" is not an object");
    // A file that stores only the combined-label settings leaves the current layout alone.
    if (!it->contains("wMm") && !it->contains("el")) return std::nullopt;
    LabelSpec spec;
    spec.applyJson(*it);
    return spec;
}

std::optional<OpenedProject> ProjectIo::decode(const std::string& text, const std::string& path, std::string* reason) {
    std::string why;
    std::optional<Json> map = parse(text, &why);
    auto fail = [reason](std::string what) -> std::optional<OpenedProject> {
        if (reason) *reason = "Not a Kavelo project: " + what;
        return std::nullopt;
    };
    if (!map) return fail(why);
    try {
        OpenedProject opened{fromMap(*map), labelFromMap(*map), path};
        return opened;
    } catch (const std::invalid_argument& e) {
        return fail(e.what());
    } catch (const Json::exception& e) {
        return fail(plainJsonMessage(e.what()));
    }
}

std::optional<OpenedProject> ProjectIo::open(const std::string& path, std::string* reason) {
    const auto text = readFileLimited(path, kMaxFileBytes, reason);
    if (!text) return std::nullopt;
    return decode(*text, path, reason);
}

}  // namespace kavelo
