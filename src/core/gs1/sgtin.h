#pragma once
#include <array>
#include <string>
#include <string_view>

namespace kavelo {

enum class SgtinScheme { sgtin96, sgtin198 };

// An EPC filter value and its meaning, for a picker. The Tag Data Standard reserves some values; an
// encoder still accepts them, as the standard asks.
struct EpcFilterInfo {
    int value;
    std::string_view label;
    bool reserved;
};

// The SGTIN filter values of the EPC Tag Data Standard (its SGTIN filter value table; 3 and 5 are
// reserved there).
inline constexpr std::array<EpcFilterInfo, 8> kSgtinFilterValues{{
    {0, "All others", false},
    {1, "Point-of-sale trade item", false},
    {2, "Full case for transport", false},
    {3, "Reserved", true},
    {4, "Inner pack", false},
    {5, "Reserved", true},
    {6, "Unit load", false},
    {7, "Unit inside a trade item", false},
}};

// What a tag carries unless told otherwise: a trade item sold at the point of sale.
inline constexpr int kDefaultEpcFilter = 1;

// ArgumentError ("EPC filter value must be between 0 and 7") outside the three bits a filter has.
void checkEpcFilter(int filter);

class Sgtin {
public:
    // Normalises the GTIN (its FormatErrors pass through); FormatError for an empty serial.
    Sgtin(std::string_view gtin, std::string serial);

    const std::string& gtin() const { return gtin_; }
    const std::string& serial() const { return serial_; }

    std::string toElementString() const;
    // The GS1 Digital Link of AI 01 and AI 21 under the domain (gs1::buildDigitalLink).
    std::string toDigitalLink(std::string_view domain) const;
    // The EPC tag URI "urn:epc:tag:sgtin-96:F.CP.IR.S" with filter value F. ArgumentError for a prefix
    // length outside 6 to 12 or a filter outside 0 to 7 (checked in that order), then FormatError for a
    // serial the scheme cannot carry.
    std::string toEpcTagUri(int companyPrefixLength, SgtinScheme scheme, int filter = kDefaultEpcFilter) const;
    // The SGTIN-96 EPC binary encoding of this product as 24 hex digits; the tag URI's errors pass
    // through.
    std::string toEpcBinaryHex(int companyPrefixLength, int filter = kDefaultEpcFilter) const;
    // The 96-bit EPC binary encoding of an SGTIN-96 tag URI ("urn:epc:tag:sgtin-96:F.CP.IR.S") as 24
    // upper-case hex digits, as the EPC Tag Data Standard lays it out: header 0x30, filter, partition
    // from the company prefix's digits, company prefix, indicator with item reference, serial.
    // FormatError when the text is not such a URI or its serial does not fit 38 bits.
    static std::string epcBinaryHex(std::string_view sgtin96TagUri);

    static void checkSerialForScheme(std::string_view serial, SgtinScheme scheme);
    static std::string escapeEpcComponent(std::string_view text);
    // Percent-encoding of a Digital Link path segment or query value: only the RFC 3986 unreserved
    // characters (letters, digits and -._~) stay as they are, every other byte becomes %XX.
    static std::string encodeUriComponent(std::string_view text);
    // The domain with one trailing slash removed.
    static std::string trimDomain(std::string_view domain);

private:
    std::string gtin_;
    std::string serial_;
};

}  // namespace kavelo
