#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gs1/element_string.h"

namespace kavelo::gs1 {

// AI 21 holds 1 to 20 characters (GS1 General Specifications); SGTIN-198 keeps the same bound.
inline constexpr std::size_t kSerialMaxChars = 20;
// A GS1-128 symbol holds at most 48 data characters: the AIs, their data and the FNC1 separators
// after variable-length fields, not the leading FNC1 (GS1 General Specifications).
inline constexpr std::size_t kGs1_128MaxDataChars = 48;

// GS1 AI encodable character set 82: !"%&'()*+,-./0-9:;<=>?A-Z_a-z.
bool inCharacterSet82(char32_t c);

// The rule a serial (AI 21) breaks: 1 to 20 characters, each of character set 82; none when it keeps it.
std::optional<std::string> serialProblem(std::string_view serial);

// The rule AI 01's data breaks: 14 digits whose last is the check digit; none when it keeps it.
std::optional<std::string> gtinProblem(std::string_view gtin14);

// The data characters an element string takes in a GS1 symbol: each AI and its data, and a separator
// after every field whose AI has no predefined length unless it is the last.
std::size_t elementStringDataLength(const std::vector<AiField>& fields);

// What keeps an element string from being valid GS1 data: AI 01 and AI 21 fields that break their
// rules and, when `maxDataChars` is given, a total over the symbol's limit (`symbolName` names it).
std::vector<std::string> elementStringProblems(const std::vector<AiField>& fields,
                                               std::optional<std::size_t> maxDataChars = std::nullopt,
                                               std::string_view symbolName = {});

// What keeps a URL from being a GS1 Digital Link of a GTIN: an http(s) address whose path ends in
// /01/ and the GTIN's 14 digits, optionally followed by /21/ and a percent-encoded serial that keeps
// AI 21's rule.
std::vector<std::string> digitalLinkProblems(std::string_view url);

}  // namespace kavelo::gs1
