#include "core/gs1/gs1_rules.h"

#include <algorithm>
#include <array>

#include "core/errors.h"
#include "core/gs1/ai_table.h"
#include "core/gs1/gtin.h"
#include "core/text.h"

namespace kavelo::gs1 {

namespace {

constexpr std::size_t kGtin14Digits = 14;

// A character as a person can find it in the message: printable ASCII quoted, anything else by its
// code point.
std::string shown(char32_t c) {
    // Appended, not "'" + …: GCC 12 at -O3 reports a false overlap (-Wrestrict) there.
    if (c > 0x20 && c < 0x7F) return std::string(1, '\'').append(text::fromCodePoint(c)).append(1, '\'');
    return text::codePointName(c);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A value of an AI whose data is 1 to `maxChars` characters of character set 82: the rule it breaks.
// `who` names the AI as the message starts ("AI 10 (Batch or lot number)").
std::optional<std::string> cset82Problem(const std::string& who, std::string_view value, std::size_t maxChars) {
    const std::string range = "1 to " + std::to_string(maxChars) + " characters";
    if (value.empty()) return who + " must hold " + range + "; it is empty";
    // A character outside the BMP counts as two UTF-16 units, as it does for SGTIN-198, and is never in
    // the set anyway.
    const std::size_t length = text::utf16Length(value);
    if (length > maxChars)
        return who + " must hold " + range + "; \"" + std::string(value) + "\" has " + std::to_string(length);
    for (char32_t c : text::toCodePoints(value))
        if (!inCharacterSet82(c))
            return who + " may only hold GS1 character set 82; " + shown(c) + " in \"" + std::string(value) +
                   "\" is not in it";
    return std::nullopt;
}

// ---- GS1 Digital Link ----------------------------------------------------------------------------

// The AIs a Digital Link path may hold here: the keys of a trade item and of a logistic unit, and AI
// 01's qualifiers with their place in its sequence "22, 10, 21" (235 stands alone: the Syntax
// Dictionary gives AI 01 "dlpkey=22,10,21|235"). Titles and value rules come from the AI table.
struct PathAi {
    std::string_view ai;
    bool key;
    int rank;  // among the qualifiers of AI 01: 22, 10, 21 rise; 235 is a sequence of its own (0)
};
constexpr std::array<PathAi, 6> kPathAis{{
    {"01", true, 0},
    {"00", true, 0},
    {"22", false, 1},
    {"10", false, 2},
    {"21", false, 3},
    {"235", false, 0},
}};

const PathAi* pathAi(std::string_view ai) {
    for (const PathAi& p : kPathAis)
        if (p.ai == ai) return &p;
    return nullptr;
}

// "AI 10 (Batch or lot number)", as the AI table's messages name an AI.
std::string named(std::string_view ai) {
    if (auto spec = findAi(ai)) return "AI " + spec->ai + " (" + spec->title + ")";
    return "AI " + std::string(ai);
}

// The rule a query attribute breaks: an AI the table holds, one a Digital Link carries as data (not a
// key), and a value that keeps the AI's rules.
std::optional<std::string> attributeProblem(std::string_view ai, std::string_view value) {
    const std::optional<AiSpec> spec = findAi(ai);
    if (spec && spec->dlRole == DlRole::primaryKey)
        return named(ai) + " is a key: a Digital Link holds one, at the start of its path";
    if (spec && spec->dlRole == DlRole::none) return named(ai) + " cannot ride in a Digital Link";
    return aiValueProblem(ai, value);
}

// RFC 3986: what a URI may hold as it is (unreserved and reserved characters); '%' only as an escape.
bool allowedInUri(char32_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return c < 0x80 && c != 0 &&
           std::string_view("-._~:/?#[]@!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

bool unreserved(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The value with its %XX escapes decoded ("+" as a space when `plusIsSpace`, as in a query); none for a
// broken escape.
std::optional<std::string> percentDecoded(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+' && plusIsSpace) {
            out.push_back(' ');
            continue;
        }
        if (s[i] != '%') {
            out.push_back(s[i]);
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

enum class Scheme { exact, mixedCase, missing };

// The scheme's length when the URL starts with http:// or https:// (any case) and whether its case is
// one the Digital Link syntax allows: all lower or all upper.
std::pair<Scheme, std::size_t> schemeOf(std::string_view url) {
    for (std::string_view lower : {std::string_view("https://"), std::string_view("http://")}) {
        if (url.size() < lower.size()) continue;
        bool same = true, allLower = true, allUpper = true;
        for (std::size_t i = 0; i < lower.size() && same; ++i) {
            const char c = url[i];
            const char folded = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            same = folded == lower[i];
            if (c >= 'A' && c <= 'Z') allLower = false;
            if (c >= 'a' && c <= 'z') allUpper = false;
        }
        if (same) return {allLower || allUpper ? Scheme::exact : Scheme::mixedCase, lower.size()};
    }
    return {Scheme::missing, 0};
}

struct QueryParam {
    std::string_view key;
    std::optional<std::string_view> value;  // none without '='
};

// A Digital Link cut into its parts, raw (still percent-encoded).
struct LinkParts {
    Scheme scheme = Scheme::missing;
    bool hasDomain = false;
    // The path pairs from the key on: (AI, value). Empty when the path ends in no key.
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    std::vector<QueryParam> query;
};

// The path read from its end: values sit in every second segment counted from the last, so whatever
// comes before the key (a path of the domain's own, even one holding "01") cannot shift the pairs.
LinkParts splitLink(std::string_view url) {
    LinkParts parts;
    const auto [scheme, schemeLength] = schemeOf(url);
    parts.scheme = scheme;
    if (scheme == Scheme::missing) return parts;
    std::string_view rest = url.substr(schemeLength);
    rest = rest.substr(0, rest.find('#'));  // the fragment is no part of the data
    std::string_view query;
    if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    const std::size_t pathStart = std::min(rest.find('/'), rest.size());
    parts.hasDomain = pathStart > 0;
    std::string_view path = rest.substr(pathStart);
    if (!path.empty()) path.remove_prefix(1);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);  // a trailing slash is tolerated
    std::vector<std::string_view> segments;
    if (!path.empty() || pathStart < rest.size()) {
        std::size_t at = 0;
        while (at <= path.size()) {
            const std::size_t slash = std::min(path.find('/', at), path.size());
            segments.push_back(path.substr(at, slash - at));
            at = slash + 1;
        }
    }
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(segments.size()) - 2;
    while (i >= 0 && pathAi(segments[static_cast<std::size_t>(i)]) &&
           !pathAi(segments[static_cast<std::size_t>(i)])->key)
        i -= 2;
    if (i >= 0 && pathAi(segments[static_cast<std::size_t>(i)]))
        for (auto k = static_cast<std::size_t>(i); k + 1 < segments.size(); k += 2)
            parts.pairs.emplace_back(segments[k], segments[k + 1]);
    std::size_t at = 0;
    while (at <= query.size() && !query.empty()) {
        const std::size_t end = std::min(query.find_first_of("&;", at), query.size());
        const std::string_view param = query.substr(at, end - at);
        if (!param.empty()) {
            const std::size_t eq = param.find('=');
            if (eq == std::string_view::npos)
                parts.query.push_back({param, std::nullopt});
            else
                parts.query.push_back({param.substr(0, eq), param.substr(eq + 1)});
        }
        at = end + 1;
    }
    return parts;
}

// The first character RFC 3986 keeps out of a URI, or the first broken percent-escape.
// Brackets belong to an IP literal in the host only, and a fragment holds no second '#'.
std::optional<std::string> uriCharacterProblem(std::string_view url) {
    const std::u32string cps = text::toCodePoints(url);
    const std::size_t schemeEnd = cps.find(U"://");
    const std::size_t hostEnd = cps.find_first_of(U"/?#", schemeEnd == std::u32string::npos ? 0 : schemeEnd + 3);
    bool inFragment = false;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        if ((c == '[' || c == ']') && i >= hostEnd)
            return "Digital Link: " + shown(c) + " may only stand in the host; elsewhere it must be percent-encoded";
        if (c == '#' && inFragment)
            return "Digital Link: a second '#' may not stand in the fragment; it must be percent-encoded";
        inFragment = inFragment || c == '#';
        if (c == '%') {
            const bool escape = i + 2 < cps.size() && cps[i + 1] < 0x80 && cps[i + 2] < 0x80 &&
                                hexValue(static_cast<char>(cps[i + 1])) >= 0 &&
                                hexValue(static_cast<char>(cps[i + 2])) >= 0;
            if (!escape) {
                // The escape as written, as far as it can be shown on one line.
                std::string written = "%";
                for (std::size_t k = i + 1; k < cps.size() && k <= i + 2 && cps[k] > 0x20 && cps[k] < 0x7F; ++k)
                    written += static_cast<char>(cps[k]);
                return "Digital Link: \"" + written +
                       "\" is a broken percent-escape; a '%' starts two hex digits (%25 for the sign itself)";
            }
            i += 2;
            continue;
        }
        if (!allowedInUri(c))
            return "Digital Link: " + shown(c) + " may not stand in a URI as it is; it must be percent-encoded";
    }
    return std::nullopt;
}

}  // namespace

bool inCharacterSet82(char32_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return c < 0x80 && c != 0 &&
           std::string_view("!\"%&'()*+,-./:;<=>?_").find(static_cast<char>(c)) != std::string_view::npos;
}

std::optional<std::string> serialProblem(std::string_view serial) {
    return cset82Problem("AI 21 (serial)", serial, kSerialMaxChars);
}

std::optional<std::string> gtinProblem(std::string_view gtin14) {
    if (gtin14.size() != kGtin14Digits || !Gtin::isAllDigits(gtin14))
        return "AI 01 (GTIN) must be 14 digits; \"" + std::string(gtin14) + "\" is not";
    const int expected = Gtin::checkDigit(gtin14.substr(0, kGtin14Digits - 1));
    if (gtin14.back() - '0' != expected)
        return "AI 01 (GTIN) " + std::string(gtin14) + " has a wrong check digit; it should end in " +
               std::to_string(expected);
    return std::nullopt;
}

std::size_t elementStringDataLength(const std::vector<AiField>& fields) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        n += fields[i].ai.size() + fields[i].value.size();
        if (i + 1 < fields.size() && !hasPredefinedLength(fields[i].ai)) ++n;  // FNC1 separator
    }
    return n;
}

std::vector<std::string> elementStringProblems(const std::vector<AiField>& fields,
                                               std::optional<std::size_t> maxDataChars, std::string_view symbolName) {
    std::vector<std::string> out;
    for (const AiField& f : fields) {
        std::optional<std::string> problem;
        if (f.ai == "01") problem = gtinProblem(f.value);
        if (f.ai == "21") problem = serialProblem(f.value);
        if (problem) out.push_back(std::move(*problem));
    }
    if (maxDataChars) {
        const std::size_t length = elementStringDataLength(fields);
        if (length > *maxDataChars)
            out.push_back("A " + std::string(symbolName) + " symbol holds at most " + std::to_string(*maxDataChars) +
                          " data characters; this element string needs " + std::to_string(length));
    }
    return out;
}

std::vector<std::string> digitalLinkProblems(std::string_view url) {
    const LinkParts parts = splitLink(url);
    if (parts.scheme == Scheme::missing) return {"A GS1 Digital Link must start with https:// or http://"};
    std::vector<std::string> out;
    if (parts.scheme == Scheme::mixedCase)
        out.push_back("A GS1 Digital Link's scheme is written all lower or all upper case (https:// or HTTPS://); \"" +
                      std::string(url.substr(0, url.find(':') + 3)) + "\" mixes them");
    if (auto p = uriCharacterProblem(url)) out.push_back(std::move(*p));
    if (!parts.hasDomain) {
        out.push_back("A GS1 Digital Link needs a domain before its path");
        return out;
    }
    if (parts.pairs.empty()) {
        out.push_back(
            "A GS1 Digital Link path must end in /01/ and a GTIN (then /22/, /10/, /21/ or /235/ and their values) "
            "or in /00/ and an SSCC");
        return out;
    }
    // The path: its key, the qualifiers' order, each value.
    const std::string_view key = parts.pairs.front().first;
    std::vector<std::string_view> seen{key};
    int lastRank = 0;
    std::string_view lastQualifier;
    bool sequence = false, alone = false;  // a qualifier of "22, 10, 21" seen; 235 seen
    for (std::size_t i = 1; i < parts.pairs.size(); ++i) {
        const std::string_view ai = parts.pairs[i].first;
        const PathAi& q = *pathAi(ai);
        if (q.key) {
            out.push_back("Digital Link: " + named(ai) + " is a key of its own and cannot follow " + named(key) +
                          " in the path");
        } else if (std::find(seen.begin(), seen.end(), ai) != seen.end()) {
            out.push_back("Digital Link: " + named(ai) + " appears twice in the path");
        } else if (key == "00") {
            out.push_back("Digital Link: " + named("00") + " takes no qualifiers in the path; " + named(ai) +
                          " cannot follow it");
        } else if ((q.rank == 0 && sequence) || (q.rank > 0 && alone)) {
            out.push_back("Digital Link: " + named("235") +
                          " stands alone after the GTIN; it cannot share the path with " +
                          named(q.rank == 0 ? lastQualifier : ai));
        } else if (q.rank > 0 && q.rank <= lastRank) {
            out.push_back("Digital Link: " + named(ai) + " must come before " + named(lastQualifier) + " in the path");
        }
        seen.push_back(ai);
        if (q.rank > 0) {
            sequence = true;
            lastRank = std::max(lastRank, q.rank);
        } else if (!q.key) {
            alone = true;
        }
        if (!q.key) lastQualifier = ai;
    }
    // The fields the link carries, each AI once, for the rules between AIs; the value problems already
    // named are not named again.
    std::vector<AiField> fields;
    std::vector<std::string> valueProblems;
    const auto judge = [&](std::string_view ai, const std::optional<std::string>& value, bool attribute) {
        if (!value) return;  // the broken escape is already named
        const std::optional<AiSpec> spec = findAi(ai);
        const bool carried =
            spec && (!attribute || (spec->dlRole != DlRole::primaryKey && spec->dlRole != DlRole::none));
        const std::optional<std::string> p = attribute ? attributeProblem(ai, *value) : aiValueProblem(ai, *value);
        if (p) {
            out.push_back("Digital Link: " + *p);
            valueProblems.push_back(*p);
        }
        if (carried && std::none_of(fields.begin(), fields.end(), [ai](const AiField& f) { return f.ai == ai; }))
            fields.push_back({std::string(ai), *value});
    };
    for (const auto& [ai, raw] : parts.pairs) judge(ai, percentDecoded(raw, false), false);
    // The query: each all-numeric key is an AI attribute; every other parameter is the link's own.
    for (const QueryParam& param : parts.query) {
        if (!text::isAsciiDigits(param.key)) continue;
        const std::string_view ai = param.key;
        if (std::find(seen.begin(), seen.end(), ai) != seen.end()) {
            out.push_back("Digital Link: " + named(ai) + " is given twice");
            continue;
        }
        seen.push_back(ai);
        if (key == "01" && pathAi(ai) && !pathAi(ai)->key) {
            out.push_back("Digital Link: " + named(ai) + " belongs in the path after the GTIN, not in the query");
            continue;
        }
        if (!param.value) {
            out.push_back("Digital Link: " + named(ai) + " has no value in the query");
            continue;
        }
        judge(ai, percentDecoded(*param.value, true), true);
    }
    // What each AI requires beside it or keeps away ("AI 10 (Batch or lot number) requires AI 01 (GTIN)").
    for (const std::string& line : aiSetProblems(fields))
        if (std::find(valueProblems.begin(), valueProblems.end(), line) == valueProblems.end())
            out.push_back("Digital Link: " + line);
    return out;
}

std::vector<AiField> digitalLinkFields(std::string_view url) {
    const LinkParts parts = splitLink(url);
    std::vector<AiField> fields;
    if (parts.scheme == Scheme::missing || parts.pairs.empty()) return fields;
    const auto decoded = [](std::string_view raw, bool query) {
        // A broken escape is kept as written: the problems name it, the fields only report.
        return percentDecoded(raw, query).value_or(std::string(raw));
    };
    for (const auto& [ai, raw] : parts.pairs) fields.push_back({std::string(ai), decoded(raw, false)});
    for (const QueryParam& param : parts.query)
        if (text::isAsciiDigits(param.key))
            fields.push_back({std::string(param.key), param.value ? decoded(*param.value, true) : std::string()});
    return fields;
}

std::string buildDigitalLink(std::string_view domain, const std::vector<AiField>& fields) {
    const auto count = [&fields](std::string_view ai) {
        return std::count_if(fields.begin(), fields.end(), [ai](const AiField& f) { return f.ai == ai; });
    };
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (fields[i].ai == fields[j].ai)
                throw FormatError("A Digital Link holds each AI once; " + named(fields[i].ai) + " is given twice",
                                  fields[i].ai);
    const bool gtin = count("01") > 0, sscc = count("00") > 0;
    if (gtin == sscc)
        throw FormatError(gtin ? "A Digital Link has one key: AI 01 (GTIN) or AI 00 (SSCC), not both"
                               : "A Digital Link needs AI 01 (GTIN) or AI 00 (SSCC) as its key");
    const std::string_view key = gtin ? "01" : "00";
    const bool alone = gtin && count("235") > 0;
    if (alone && (count("22") > 0 || count("10") > 0 || count("21") > 0))
        throw FormatError("A Digital Link path takes AI 235 alone after the GTIN, not beside AI 22, 10 or 21", "235");
    // The path: the key, then AI 01's qualifiers in their one order.
    const auto inPath = [&](std::string_view ai) {
        if (ai == key) return true;
        if (!gtin) return false;
        return alone ? ai == "235" : (ai == "22" || ai == "10" || ai == "21");
    };
    std::string link = std::string(domain);
    if (!link.empty() && link.back() == '/') link.pop_back();
    for (std::string_view ai :
         {key, std::string_view("22"), std::string_view("10"), std::string_view("21"), std::string_view("235")}) {
        if (!inPath(ai)) continue;
        for (const AiField& f : fields)
            if (f.ai == ai) {
                // Appended piece by piece: GCC 12 at -O3 reports a false overlap (-Wrestrict) for
                // "/" + a temporary.
                link += '/';
                link += digitalLinkEncode(f.ai);
                link += '/';
                link += digitalLinkEncode(f.value);
            }
    }
    char separator = '?';
    for (const AiField& f : fields) {
        if (inPath(f.ai)) continue;
        link += separator;
        link += digitalLinkEncode(f.ai) + "=" + digitalLinkEncode(f.value);
        separator = '&';
    }
    return link;
}

std::string digitalLinkEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

}  // namespace kavelo::gs1
