#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kavelo::text {

// Texts are UTF-8 throughout. Several rules count characters the way a UTF-16 string would
// (a character outside the Basic Multilingual Plane counts two); these helpers give those counts.

// Number of UTF-16 code units the UTF-8 text would take.
std::size_t utf16Length(std::string_view utf8);

// The UTF-8 length of the text. For valid UTF-8 this is simply its byte count.
inline std::size_t utf8Length(std::string_view utf8) {
    return utf8.size();
}

// Splits UTF-8 into code points; invalid bytes come back as U+FFFD, one per byte.
std::u32string toCodePoints(std::string_view utf8);
std::string fromCodePoint(char32_t cp);
// A code point as a person can look it up: "U+0020", "U+1F600".
std::string codePointName(char32_t cp);

bool isAsciiDigits(std::string_view s);  // non-empty and only '0'-'9'
std::string trim(std::string_view s);    // strips ASCII and Unicode white space at both ends

// An ASCII character and what stands in its place.
struct CharEscape {
    char c;
    std::string_view with;
};
// The text with every character of `table` replaced by its escape. Only ASCII characters are
// escaped, and UTF-8 never uses ASCII bytes inside a multi-byte sequence, so walking bytes is
// walking characters.
std::string escapeChars(std::string_view s, std::initializer_list<CharEscape> table);

// Fixed-point text with the given number of decimals, halves away from zero on the exact double.
std::string fixed(double value, int decimals);

}  // namespace kavelo::text
