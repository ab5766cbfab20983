#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/gs1/sgtin.h"

namespace kavelo::gs1 {

// An SSCC (AI 00) is 18 digits: the extension digit, the GS1 Company Prefix, the serial reference and
// the check digit (GS1 General Specifications).
inline constexpr std::size_t kSsccDigits = 18;

// The SSCC filter values of the EPC Tag Data Standard (its SSCC filter value table): only 0, 2 and 6
// have a meaning, the rest are reserved.
inline constexpr std::array<EpcFilterInfo, 8> kSsccFilterValues{{
    {0, "All others", false},
    {1, "Reserved", true},
    {2, "Full case for transport", false},
    {3, "Reserved", true},
    {4, "Reserved", true},
    {5, "Reserved", true},
    {6, "Unit load", false},
    {7, "Reserved", true},
}};

// The GS1 mod-10 check digit of an SSCC's first 17 digits. ArgumentError unless they are 17 digits.
int ssccCheckDigit(std::string_view first17);

// The SSCC with its check digit put right: 17 digits get it appended, 18 digits get their last digit
// replaced. Spaces around are dropped. FormatError for anything else, naming what was given.
std::string ssccWithCheckDigit(std::string_view sscc);

// The rule AI 00's data breaks: 18 digits whose last is the check digit ("AI 00 (SSCC):
// 106141412345678909 has a wrong check digit; it should end in 8"); none when it keeps it.
std::optional<std::string> ssccProblem(std::string_view sscc18);

// The EPC tag URI "urn:epc:tag:sscc-96:F.CompanyPrefix.SerialReference" of an SSCC (EPC Tag Data
// Standard): the serial reference is the extension digit followed by the digits between the company
// prefix and the check digit, 17 digits in all with the prefix, leading zeros kept. ArgumentError for a
// prefix length outside 6 to 12 or a filter outside 0 to 7, FormatError for an SSCC that breaks its
// rule (ssccProblem's message), in that order.
std::string ssccEpcTagUri(std::string_view sscc18, int companyPrefixLength, int filter);

// The SSCC-96 EPC binary encoding as 24 upper-case hex digits: header 0x31, filter, partition, company
// prefix, serial reference (58 bits with the prefix) and 24 zero bits. The same refusals as the tag URI.
std::string ssccEpcBinaryHex(std::string_view sscc18, int companyPrefixLength, int filter);

}  // namespace kavelo::gs1
