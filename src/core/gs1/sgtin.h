#pragma once
#include <string>
#include <string_view>

namespace kavelo {

enum class SgtinScheme { sgtin96, sgtin198 };

class Sgtin {
public:
    // Normalises the GTIN (its FormatErrors pass through); FormatError for an empty serial.
    Sgtin(std::string_view gtin, std::string serial);

    const std::string& gtin() const { return gtin_; }
    const std::string& serial() const { return serial_; }

    std::string toElementString() const;
    std::string toDigitalLink(std::string_view domain) const;
    std::string toEpcTagUri(int companyPrefixLength, SgtinScheme scheme) const;

    static void checkSerialForScheme(std::string_view serial, SgtinScheme scheme);
    static std::string escapeEpcComponent(std::string_view text);
    // Percent-encoding of a URI component (letters, digits and -_.!~*'() stay).
    static std::string encodeUriComponent(std::string_view text);
    // The domain with one trailing slash removed.
    static std::string trimDomain(std::string_view domain);

private:
    std::string gtin_;
    std::string serial_;
};

}  // namespace kavelo
