#include "core/gs1/sgtin.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/errors.h"
#include "core/gs1/epc_bits.h"
#include "core/gs1/gs1_rules.h"
#include "core/gs1/gtin.h"
#include "core/text.h"

namespace kavelo {

namespace {

constexpr std::string_view kSgtin96Max = "274877906943";  // 2^38 - 1

std::string_view uriName(SgtinScheme scheme) {
    return scheme == SgtinScheme::sgtin96 ? "sgtin-96" : "sgtin-198";
}

bool isDecimalWithoutLeadingZero(std::string_view s) {
    if (!text::isAsciiDigits(s)) return false;
    return s == "0" || s.front() != '0';
}

// Both texts are decimal integers without leading zeros, so the longer is larger and equal lengths
// compare digit by digit. No conversion, so any number of digits is fine.
bool exceeds(std::string_view value, std::string_view limit) {
    if (value.size() != limit.size()) return value.size() > limit.size();
    return value > limit;
}

// In SGTIN-96 the company prefix and the indicator with item reference share 44 bits.
constexpr int kSgtin96ReferenceBits = 44;
constexpr std::uint64_t kSgtin96Header = 0x30;

}  // namespace

void checkEpcFilter(int filter) {
    if (filter < 0 || filter > 7)
        throw ArgumentError("EPC filter value must be between 0 and 7", "filter", std::to_string(filter));
}

Sgtin::Sgtin(std::string_view gtin, std::string serial) : gtin_(Gtin::normalize14(gtin)), serial_(std::move(serial)) {
    if (serial_.empty()) throw FormatError("SGTIN serial must not be empty");
}

std::string Sgtin::toElementString() const {
    return "(01)" + gtin_ + "(21)" + serial_;
}

std::string Sgtin::toDigitalLink(std::string_view domain) const {
    return gs1::buildDigitalLink(domain, {{"01", gtin_}, {"21", serial_}});
}

std::string Sgtin::toEpcTagUri(int companyPrefixLength, SgtinScheme scheme, int filter) const {
    if (companyPrefixLength < 6 || companyPrefixLength > 12) {
        throw ArgumentError("GS1 Company Prefix length must be between 6 and 12", "companyPrefixLength",
                            std::to_string(companyPrefixLength));
    }
    checkEpcFilter(filter);
    checkSerialForScheme(serial_, scheme);
    const auto prefixLength = static_cast<std::size_t>(companyPrefixLength);
    const std::string_view gtin = gtin_;
    const std::string serial = escapeEpcComponent(serial_);
    // Appended piece by piece into one buffer: chained operator+ on temporaries makes GCC 12 at -O3
    // warn about an overlap that cannot happen.
    std::string uri = "urn:epc:tag:";
    uri += uriName(scheme);
    uri += ':';
    uri += static_cast<char>('0' + filter);
    uri += '.';
    uri += gtin.substr(1, prefixLength);
    // Indicator digit first, then what lies between the prefix and the check digit: with the prefix,
    // 13 digits in all.
    uri += '.';
    uri += gtin.front();
    uri += gtin.substr(1 + prefixLength, 12 - prefixLength);
    uri += '.';
    uri += serial;
    return uri;
}

std::string Sgtin::toEpcBinaryHex(int companyPrefixLength, int filter) const {
    return epcBinaryHex(toEpcTagUri(companyPrefixLength, SgtinScheme::sgtin96, filter));
}

std::string Sgtin::epcBinaryHex(std::string_view uri) {
    constexpr std::string_view kScheme = "urn:epc:tag:sgtin-96:";
    const auto notOne = [&uri] { return FormatError("Not an SGTIN-96 tag URI", std::string(uri)); };
    if (uri.substr(0, kScheme.size()) != kScheme) throw notOne();
    std::string_view rest = uri.substr(kScheme.size());
    std::array<std::string_view, 4> parts;  // filter, company prefix, indicator and item reference, serial
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t dot = i + 1 < parts.size() ? rest.find('.') : rest.size();
        if (dot == std::string_view::npos) throw notOne();
        parts[i] = rest.substr(0, dot);
        rest = rest.substr(std::min(dot + 1, rest.size()));
    }
    // Named copies rather than a structured binding: clang 14 cannot capture a binding in a lambda.
    const std::string_view filter = parts[0], prefix = parts[1], item = parts[2], serial = parts[3];
    if (filter.size() != 1 || filter[0] < '0' || filter[0] > '7') throw notOne();
    if (!text::isAsciiDigits(prefix) || !text::isAsciiDigits(item) || prefix.size() + item.size() != 13) throw notOne();
    const int partition = gs1::epcPartition(static_cast<int>(prefix.size()));
    if (partition < 0) throw notOne();
    checkSerialForScheme(serial, SgtinScheme::sgtin96);
    const int prefixBits = gs1::kEpcPartitions[static_cast<std::size_t>(partition)].prefixBits;
    gs1::Bits96 bits;
    bits.put(kSgtin96Header, 8);
    bits.put(static_cast<std::uint64_t>(filter[0] - '0'), 3);
    bits.put(static_cast<std::uint64_t>(partition), 3);
    bits.put(gs1::decimalValue(prefix), prefixBits);
    bits.put(gs1::decimalValue(item), kSgtin96ReferenceBits - prefixBits);
    bits.put(gs1::decimalValue(serial), 38);
    return bits.hex();
}

void Sgtin::checkSerialForScheme(std::string_view serial, SgtinScheme scheme) {
    if (scheme == SgtinScheme::sgtin96) {
        if (!isDecimalWithoutLeadingZero(serial)) {
            throw FormatError("SGTIN-96 serial must be digits with no leading zero", std::string(serial));
        }
        if (exceeds(serial, kSgtin96Max)) {
            throw FormatError("SGTIN-96 serial exceeds 38 bits (max 274877906943)", std::string(serial));
        }
        return;
    }
    // Counted in UTF-16 code units: a character outside the BMP takes two and is never in the set.
    if (text::utf16Length(serial) > gs1::kSerialMaxChars) {
        throw FormatError("SGTIN-198 serial must be 20 characters or fewer", std::string(serial));
    }
    for (char32_t cp : text::toCodePoints(serial)) {
        if (!gs1::inCharacterSet82(cp)) {
            throw FormatError("SGTIN-198 serial has an unsupported character", text::fromCodePoint(cp));
        }
    }
}

std::string Sgtin::escapeEpcComponent(std::string_view text) {
    return text::escapeChars(
        text, {{'"', "%22"}, {'%', "%25"}, {'&', "%26"}, {'/', "%2F"}, {'<', "%3C"}, {'>', "%3E"}, {'?', "%3F"}});
}

std::string Sgtin::encodeUriComponent(std::string_view text) {
    return gs1::digitalLinkEncode(text);
}

std::string Sgtin::trimDomain(std::string_view domain) {
    if (!domain.empty() && domain.back() == '/') domain.remove_suffix(1);
    return std::string(domain);
}

}  // namespace kavelo
