#include "core/gs1/sgtin.h"

#include <bitset>

#include "core/errors.h"
#include "core/gs1/gtin.h"
#include "core/text.h"

namespace kavelo {

namespace {

constexpr std::string_view kSgtin96Max = "274877906943";  // 2^38 - 1
constexpr std::size_t kSgtin198MaxLength = 20;

std::string_view uriName(SgtinScheme scheme) {
    return scheme == SgtinScheme::sgtin96 ? "sgtin-96" : "sgtin-198";
}

// GS1 AI encodable character set 82; every member is ASCII.
const std::bitset<128>& characterSet82() {
    static const std::bitset<128> set = [] {
        std::bitset<128> s;
        for (char c = '0'; c <= '9'; ++c) s.set(static_cast<std::size_t>(c));
        for (char c = 'A'; c <= 'Z'; ++c) s.set(static_cast<std::size_t>(c));
        for (char c = 'a'; c <= 'z'; ++c) s.set(static_cast<std::size_t>(c));
        for (char c : std::string_view("!\"%&'()*+,-./:;<=>?_")) s.set(static_cast<std::size_t>(c));
        return s;
    }();
    return set;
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

bool isUnreservedInUriComponent(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '!':
        case '~':
        case '*':
        case '\'':
        case '(':
        case ')':
            return true;
        default:
            return false;
    }
}

}  // namespace

Sgtin::Sgtin(std::string_view gtin, std::string serial) : gtin_(Gtin::normalize14(gtin)), serial_(std::move(serial)) {
    if (serial_.empty()) throw FormatError("SGTIN serial must not be empty");
}

std::string Sgtin::toElementString() const {
    return "(01)" + gtin_ + "(21)" + serial_;
}

std::string Sgtin::toDigitalLink(std::string_view domain) const {
    return trimDomain(domain) + "/01/" + gtin_ + "/21/" + encodeUriComponent(serial_);
}

std::string Sgtin::toEpcTagUri(int companyPrefixLength, SgtinScheme scheme) const {
    if (companyPrefixLength < 6 || companyPrefixLength > 12) {
        throw ArgumentError("GS1 Company Prefix length must be between 6 and 12", "companyPrefixLength",
                            std::to_string(companyPrefixLength));
    }
    checkSerialForScheme(serial_, scheme);
    const auto prefixLength = static_cast<std::size_t>(companyPrefixLength);
    const std::string companyPrefix = gtin_.substr(1, prefixLength);
    // Indicator digit first, then what lies between the prefix and the check digit: 13 digits in all.
    const std::string itemReference = gtin_.substr(0, 1) + gtin_.substr(1 + prefixLength, 12 - prefixLength);
    return "urn:epc:tag:" + std::string(uriName(scheme)) + ":1." + companyPrefix + "." + itemReference + "." +
           escapeEpcComponent(serial_);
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
    if (text::utf16Length(serial) > kSgtin198MaxLength) {
        throw FormatError("SGTIN-198 serial must be 20 characters or fewer", std::string(serial));
    }
    const auto& allowed = characterSet82();
    for (char32_t cp : text::toCodePoints(serial)) {
        if (cp >= 128 || !allowed.test(cp)) {
            throw FormatError("SGTIN-198 serial has an unsupported character", text::fromCodePoint(cp));
        }
    }
}

std::string Sgtin::escapeEpcComponent(std::string_view text) {
    return text::escapeChars(
        text, {{'"', "%22"}, {'%', "%25"}, {'&', "%26"}, {'/', "%2F"}, {'<', "%3C"}, {'>', "%3E"}, {'?', "%3F"}});
}

std::string Sgtin::encodeUriComponent(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreservedInUriComponent(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string Sgtin::trimDomain(std::string_view domain) {
    if (!domain.empty() && domain.back() == '/') domain.remove_suffix(1);
    return std::string(domain);
}

}  // namespace kavelo
