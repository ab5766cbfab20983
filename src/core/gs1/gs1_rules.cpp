#include "core/gs1/gs1_rules.h"

#include <algorithm>
#include <array>

#include "core/gs1/gtin.h"
#include "core/text.h"

namespace kavelo::gs1 {

namespace {

constexpr std::size_t kGtin14Digits = 14;

// AIs starting with these two digits have a predefined length and need no separator after their data
// (GS1 General Specifications, the table of element strings with predefined length).
constexpr std::array<std::string_view, 22> kPredefinedLengthPrefixes{"00", "01", "02", "03", "04", "11", "12", "13",
                                                                     "14", "15", "16", "17", "18", "19", "20", "31",
                                                                     "32", "33", "34", "35", "36", "41"};

bool hasPredefinedLength(std::string_view ai) {
    if (ai.size() < 2) return false;
    return std::find(kPredefinedLengthPrefixes.begin(), kPredefinedLengthPrefixes.end(), ai.substr(0, 2)) !=
           kPredefinedLengthPrefixes.end();
}

// A character as a person can find it in the message: printable ASCII quoted, anything else by its
// code point.
std::string shown(char32_t c) {
    // Appended, not "'" + …: GCC 12 at -O3 reports a false overlap (-Wrestrict) there.
    if (c > 0x20 && c < 0x7F) return std::string(1, '\'').append(text::fromCodePoint(c)).append(1, '\'');
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "U+";
    bool started = false;
    for (int shift = 20; shift >= 0; shift -= 4) {
        const auto nibble = static_cast<unsigned>((c >> shift) & 0xF);
        if (nibble != 0 || started || shift < 16) {
            out.push_back(kHex[nibble]);
            started = true;
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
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

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        if (c != prefix[i]) return false;
    }
    return true;
}

std::vector<std::string_view> pathSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        segments.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return segments;
}

}  // namespace

bool inCharacterSet82(char32_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return c < 0x80 && c != 0 &&
           std::string_view("!\"%&'()*+,-./:;<=>?_").find(static_cast<char>(c)) != std::string_view::npos;
}

std::optional<std::string> serialProblem(std::string_view serial) {
    if (serial.empty()) return "AI 21 (serial) must hold 1 to 20 characters; it is empty";
    // A character outside the BMP counts as two UTF-16 units, as it does for SGTIN-198, and is never in
    // the set anyway.
    const std::size_t length = text::utf16Length(serial);
    if (length > kSerialMaxChars)
        return "AI 21 (serial) must hold 1 to 20 characters; \"" + std::string(serial) + "\" has " +
               std::to_string(length);
    for (char32_t c : text::toCodePoints(serial))
        if (!inCharacterSet82(c))
            return "AI 21 (serial) may only hold GS1 character set 82; " + shown(c) + " in \"" + std::string(serial) +
                   "\" is not in it";
    return std::nullopt;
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
    std::string_view rest;
    if (startsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else if (startsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else
        return {"A GS1 Digital Link must start with https:// or http://"};
    const std::size_t pathStart = std::min(rest.find('/'), rest.size());
    if (pathStart == 0) return {"A GS1 Digital Link needs a domain before its path"};
    const std::vector<std::string_view> seg = pathSegments(rest.substr(pathStart));
    const std::size_t n = seg.size();
    // Segments of "/…/01/<gtin>[/21/<serial>]": the serial is percent-encoded, so it holds no slash.
    const bool withSerial = n >= 5 && seg[n - 2] == "21" && seg[n - 4] == "01";
    const bool gtinOnly = n >= 3 && seg[n - 2] == "01";
    if (!withSerial && !gtinOnly)
        return {"A GS1 Digital Link path must end in /01/ and a GTIN, optionally followed by /21/ and a serial"};
    std::vector<std::string> out;
    const std::string_view gtin = withSerial ? seg[n - 3] : seg[n - 1];
    if (auto p = gtinProblem(gtin)) out.push_back("Digital Link primary key: " + *p);
    if (withSerial) {
        const std::optional<std::string> serial = percentDecoded(seg[n - 1]);
        if (!serial)
            out.push_back("Digital Link serial \"" + std::string(seg[n - 1]) + "\" has a broken percent-escape");
        else if (auto p = serialProblem(*serial))
            out.push_back("Digital Link: " + *p);
    }
    return out;
}

}  // namespace kavelo::gs1
