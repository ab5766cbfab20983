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
    // The SGTIN-96 EPC binary encoding of this product (filter value 1) as 24 hex digits; the tag URI's
    // errors pass through.
    std::string toEpcBinaryHex(int companyPrefixLength) const;
    // The 96-bit EPC binary encoding of an SGTIN-96 tag URI ("urn:epc:tag:sgtin-96:F.CP.IR.S") as 24
    // upper-case hex digits, as the EPC Tag Data Standard lays it out: header 0x30, filter, partition
    // from the company prefix's digits, company prefix, indicator with item reference, serial.
    // FormatError when the text is not such a URI or its serial does not fit 38 bits.
    static std::string epcBinaryHex(std::string_view sgtin96TagUri);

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
