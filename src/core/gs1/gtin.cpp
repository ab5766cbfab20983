#include "core/gs1/gtin.h"

#include <random>

#include "core/errors.h"
#include "core/text.h"

namespace kavelo {

namespace {

bool isAcceptedLength(std::size_t n) {
    return n == 8 || n == 12 || n == 13 || n == 14;
}

// One generator for the whole run, seeded unpredictably the first time a GTIN is made up. The
// numbers only need to look random to a person; nothing security-related depends on them.
std::mt19937_64& rng() {
    static std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return engine;
}

}  // namespace

bool Gtin::isAllDigits(std::string_view text) {
    return text::isAsciiDigits(text);
}

int Gtin::checkDigit(std::string_view body) {
    if (!isAllDigits(body)) {
        throw ArgumentError("GTIN data must be numeric: \"" + std::string(body) + "\"", "body", std::string(body));
    }
    // The rightmost body digit weighs 3, then weights alternate 1, 3, ... leftwards.
    const std::size_t n = body.size();
    int sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int digit = body[i] - '0';
        sum += ((i % 2) != (n % 2)) ? digit * 3 : digit;
    }
    return (10 - sum % 10) % 10;
}

std::string Gtin::withCheckDigit(std::string_view body) {
    const int check = checkDigit(body);
    std::string out(body);
    out.push_back(static_cast<char>('0' + check));
    return out;
}

bool Gtin::isValid(std::string_view text) {
    if (!isAllDigits(text) || text.size() < 8) return false;
    return checkDigit(text.substr(0, text.size() - 1)) == text.back() - '0';
}

std::string Gtin::normalize14(std::string_view input) {
    const std::string trimmed = text::trim(input);
    if (!isAllDigits(trimmed)) throw FormatError("GTIN must be numeric", trimmed);
    if (!isAcceptedLength(trimmed.size())) {
        throw FormatError("GTIN must be 8, 12, 13 or 14 digits", trimmed, static_cast<long long>(trimmed.size()));
    }
    if (!isValid(trimmed)) throw FormatError("GTIN check digit is invalid", trimmed);
    return std::string(14 - trimmed.size(), '0') + trimmed;
}

std::string Gtin::generate(int length) {
    if (length < 0 || !isAcceptedLength(static_cast<std::size_t>(length))) {
        throw ArgumentError("GTIN length must be 8, 12, 13 or 14", "length", std::to_string(length));
    }
    auto& engine = rng();
    std::uniform_int_distribution<int> leading(1, 9);
    std::uniform_int_distribution<int> other(0, 9);
    std::string body;
    body.reserve(static_cast<std::size_t>(length));
    body.push_back(static_cast<char>('0' + leading(engine)));
    for (int i = 1; i < length - 1; ++i) body.push_back(static_cast<char>('0' + other(engine)));
    return withCheckDigit(body);
}

}  // namespace kavelo
