#include "core/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kavelo::text {

std::u32string toCodePoints(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        bool ok = i + static_cast<std::size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string codePointName(char32_t cp) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "U+";
    bool started = false;
    for (int shift = 20; shift >= 0; shift -= 4) {
        const auto nibble = static_cast<unsigned>((cp >> shift) & 0xF);
        if (nibble != 0 || started || shift < 16) {
            out.push_back(kHex[nibble]);
            started = true;
        }
    }
    return out;
}

std::string fromCodePoint(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

std::size_t utf16Length(std::string_view s) {
    std::size_t n = 0;
    for (char32_t cp : toCodePoints(s)) n += cp >= 0x10000 ? 2 : 1;
    return n;
}

bool isAsciiDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

namespace {
bool isSpace(char32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
           c == 0xFEFF;
}
}  // namespace

std::string trim(std::string_view s) {
    const std::u32string cps = toCodePoints(s);
    std::size_t b = 0, e = cps.size();
    while (b < e && isSpace(cps[b])) ++b;
    while (e > b && isSpace(cps[e - 1])) --e;
    if (b == 0 && e == cps.size()) return std::string(s);
    std::string out;
    for (std::size_t i = b; i < e; ++i) out += fromCodePoint(cps[i]);
    return out;
}

std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    // %.*f rounds the exact binary value, but sends exact ties to even; ties go away from zero here.
    char buf[512];
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    if (std::fabs(scaled) < 1e15 && std::fabs(std::fmod(scaled, 1.0)) == 0.5)
        std::snprintf(buf, sizeof buf, "%.*f", decimals, std::round(scaled) / scale);
    else
        std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string out = buf;
    if (out.rfind("-", 0) == 0 && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

std::string escapeChars(std::string_view s, std::initializer_list<CharEscape> table) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        const auto* e = std::find_if(table.begin(), table.end(), [c](const CharEscape& x) { return x.c == c; });
        if (e != table.end()) {
            out += e->with;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace kavelo::text
