#pragma once
#include <string>
#include <string_view>

namespace kavelo {

struct Gtin {
    static bool isAllDigits(std::string_view text);
    static int checkDigit(std::string_view body);              // ArgumentError when not all digits
    static std::string withCheckDigit(std::string_view body);  // as checkDigit
    static bool isValid(std::string_view text);
    static std::string normalize14(std::string_view text);  // FormatError
    static std::string generate(int length);                // ArgumentError
};

}  // namespace kavelo
