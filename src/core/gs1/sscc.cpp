#include "core/gs1/sscc.h"

#include <cstdint>

#include "core/errors.h"
#include "core/gs1/epc_bits.h"
#include "core/gs1/gtin.h"
#include "core/text.h"

namespace kavelo::gs1 {

namespace {

constexpr std::uint64_t kSscc96Header = 0x31;
// In SSCC-96 the company prefix and the serial reference share 58 bits; 24 zero bits follow.
constexpr int kSscc96ReferenceBits = 58;
constexpr int kSscc96UnusedBits = 24;

struct SsccParts {
    int partition;
    std::string prefix;
    std::string serialReference;
};

// The checks both EPC forms make, in the order their comments give, and the SSCC's fields.
SsccParts ssccParts(std::string_view sscc18, int companyPrefixLength, int filter) {
    const int partition = epcPartition(companyPrefixLength);
    if (partition < 0)
        throw ArgumentError("GS1 Company Prefix length must be between 6 and 12", "companyPrefixLength",
                            std::to_string(companyPrefixLength));
    checkEpcFilter(filter);
    if (auto problem = ssccProblem(sscc18)) throw FormatError(*problem, std::string(sscc18));
    const auto length = static_cast<std::size_t>(companyPrefixLength);
    std::string serialReference(1, sscc18.front());
    serialReference += sscc18.substr(1 + length, kSsccDigits - 2 - length);
    return {partition, std::string(sscc18.substr(1, length)), serialReference};
}

}  // namespace

int ssccCheckDigit(std::string_view first17) {
    if (first17.size() != kSsccDigits - 1 || !text::isAsciiDigits(first17))
        throw ArgumentError("An SSCC without its check digit is 17 digits: \"" + std::string(first17) + "\"", "first17",
                            std::string(first17));
    return Gtin::checkDigit(first17);
}

std::string ssccWithCheckDigit(std::string_view sscc) {
    const std::string digits = text::trim(sscc);
    if (!text::isAsciiDigits(digits) || (digits.size() != kSsccDigits && digits.size() != kSsccDigits - 1))
        throw FormatError("AI 00 (SSCC) must be 17 digits, or 18 with a check digit; \"" + digits + "\" is not",
                          digits);
    const std::string body = digits.substr(0, kSsccDigits - 1);
    return body + static_cast<char>('0' + ssccCheckDigit(body));
}

std::optional<std::string> ssccProblem(std::string_view sscc18) {
    if (sscc18.size() != kSsccDigits || !text::isAsciiDigits(sscc18))
        return "AI 00 (SSCC) must be 18 digits; \"" + std::string(sscc18) + "\" is not";
    const int expected = ssccCheckDigit(sscc18.substr(0, kSsccDigits - 1));
    if (sscc18.back() - '0' != expected)
        return "AI 00 (SSCC): " + std::string(sscc18) + " has a wrong check digit; it should end in " +
               std::to_string(expected);
    return std::nullopt;
}

std::string ssccEpcTagUri(std::string_view sscc18, int companyPrefixLength, int filter) {
    const SsccParts parts = ssccParts(sscc18, companyPrefixLength, filter);
    std::string uri = "urn:epc:tag:sscc-96:";
    uri += static_cast<char>('0' + filter);
    uri += '.';
    uri += parts.prefix;
    uri += '.';
    uri += parts.serialReference;
    return uri;
}

std::string ssccEpcBinaryHex(std::string_view sscc18, int companyPrefixLength, int filter) {
    const SsccParts parts = ssccParts(sscc18, companyPrefixLength, filter);
    const int prefixBits = kEpcPartitions[static_cast<std::size_t>(parts.partition)].prefixBits;
    Bits96 bits;
    bits.put(kSscc96Header, 8);
    bits.put(static_cast<std::uint64_t>(filter), 3);
    bits.put(static_cast<std::uint64_t>(parts.partition), 3);
    bits.put(decimalValue(parts.prefix), prefixBits);
    bits.put(decimalValue(parts.serialReference), kSscc96ReferenceBits - prefixBits);
    bits.put(0, kSscc96UnusedBits);
    return bits.hex();
}

}  // namespace kavelo::gs1
