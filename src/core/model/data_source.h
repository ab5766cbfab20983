#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/enum_names.h"
#include "core/gs1/element_string.h"
#include "core/model/symbology.h"

namespace kavelo {

enum class DataSourceKind { rawText, sgtin, sscc };

struct DataSourceKindInfo {
    DataSourceKind value;
    std::string_view name;
    std::string_view label;
};
inline constexpr std::array<DataSourceKindInfo, 3> kDataSourceKinds{{
    {DataSourceKind::rawText, "rawText", "Free text"},
    {DataSourceKind::sgtin, "sgtin", "GS1"},
    {DataSourceKind::sscc, "sscc", "Logistic unit (SSCC)"},
}};
constexpr std::string_view name(DataSourceKind k) {
    return rowOf(kDataSourceKinds, k).name;
}
constexpr std::string_view label(DataSourceKind k) {
    return rowOf(kDataSourceKinds, k).label;
}

enum class SgtinFormat { elementString, digitalLink, sgtin96, sgtin198 };

struct SgtinFormatInfo {
    SgtinFormat value;
    std::string_view name;
    std::string_view label;
};
inline constexpr std::array<SgtinFormatInfo, 4> kSgtinFormats{{
    {SgtinFormat::elementString, "elementString", "GS1-128"},
    {SgtinFormat::digitalLink, "digitalLink", "GS1 Digital Link"},
    {SgtinFormat::sgtin96, "sgtin96", "SGTIN-96"},
    {SgtinFormat::sgtin198, "sgtin198", "SGTIN-198"},
}};
constexpr std::string_view name(SgtinFormat f) {
    return rowOf(kSgtinFormats, f).name;
}
constexpr std::string_view label(SgtinFormat f) {
    return rowOf(kSgtinFormats, f).label;
}

inline constexpr std::string_view kDefaultRawText = "https://kavelo.example/hello";
inline constexpr std::string_view kDefaultDigitalLinkDomain = "https://id.gs1.org";

// What kind of GS1 data a payload is, for the rules it must keep. EPC tag URIs are not here: their
// rules are those of the identifier, which refuses to build one that breaks them.
enum class Gs1Payload { none, elementString, digitalLink };

// The GS1 rules a payload of that kind breaks in a symbol of `symbology` (AI 01 and AI 21 of an element
// string or a Digital Link, GS1-128's 48 data characters), each as its message; empty when it keeps them
// all or is not GS1 data.
std::vector<std::string> gs1PayloadProblems(std::string_view payload, Gs1Payload kind, Symbology symbology);

// Exactly one of the two is present.
struct Resolution {
    std::optional<std::string> payload;
    std::optional<std::string> error;
};

// What is encoded: free text, or a GS1 product (GTIN and usually a serial).
struct DataSourceInput {
    DataSourceKind kind = DataSourceKind::sgtin;
    std::string rawText{kDefaultRawText};
    std::string gtin = "80614141123458";
    std::string serial = "6789";
    SgtinFormat sgtinFormat = SgtinFormat::digitalLink;
    int companyPrefixLength = 7;
    std::string digitalLinkDomain{kDefaultDigitalLinkDomain};
    int gtinLength = 14;
    bool serialize = true;
    // Further AIs beside the GTIN and serial (or the SSCC), in the user's order: lot, expiry, … The
    // same for every item of a run.
    std::vector<AiField> attributes;
    // A logistic unit's SSCC: the extension digit, company prefix and serial reference (17 digits),
    // or those with their check digit (18); `companyPrefixLength` splits prefix from reference.
    std::string sscc = "10614141234567890";
    // The EPC filter value of a tag URI: 0 all others, 1 point-of-sale trade item, 2 full case, …
    int epcFilter = 1;

    // GS1 data of either kind: a product (GTIN) or a logistic unit (SSCC).
    bool isGs1() const { return kind != DataSourceKind::rawText; }

    // The SSCC's 17 digits before the check digit: `sscc` as typed, or its first 17 when an 18th
    // is the right check digit. FormatError naming AI 00 otherwise.
    std::string ssccBody() const;
    // The 18-digit SSCC of a body (`ssccBody`, or a run's item): the body with its check digit.
    // FormatError when the body is not 17 digits or, for a run's item, when counting has reached the
    // company prefix.
    std::string ssccOf(const std::string& body) const;

    // The AIs an element string or a Digital Link of this data carries, in element-string order: the
    // key (01 with the GTIN, or 00 with the SSCC), the attributes of predefined length, the others in
    // the user's order, then the serial (21) when one is included. `serial` overrides the record's
    // (for an SSCC: the 17-digit body). Raises the identifier's FormatError.
    std::vector<AiField> gs1Fields(const std::optional<std::string>& serial = std::nullopt) const;

    // What an EPC tag URI of this data leaves out (its attributes), for the readout to say; none when
    // the format is no tag URI or nothing is left out.
    std::optional<std::string> tagUriLeavesOut() const;
    // A warning when an SSCC's tag URI takes a filter value the EPC standard reserves for it.
    std::optional<std::string> epcFilterNote() const;

    // The payload of the workspace's own format, or the message to show instead.
    Resolution resolve() const;

    // The payload in a given format with a given serial (defaults: the record's own). Raises
    // FormatError / ArgumentError from the identifier code.
    std::string encodeWith(std::optional<SgtinFormat> format = std::nullopt,
                           const std::optional<std::string>& serial = std::nullopt) const;

    // What a symbol of the given symbology carries; none when it cannot carry anything. Never raises.
    std::optional<std::string> payloadFor(Symbology symbology,
                                          const std::optional<std::string>& serial = std::nullopt) const;

    // Why `payloadFor` gives none for this symbology even though the data source itself resolves:
    // an EAN/UPC symbol cannot carry a GTIN-14 whose leading digits it would have to drop. None when
    // the symbology can carry the data (or when the data source itself does not resolve).
    std::optional<std::string> carryError(Symbology symbology) const;

    // The kind of GS1 data `payloadFor(symbology)` is: an element string (GS1-128, or a 2D symbol in the
    // element-string format), a Digital Link URL (a 2D symbol in that format, or the EPC formats without a
    // serial), none for free text, EPC tag URIs and plain GTINs.
    Gs1Payload gs1PayloadKind(Symbology symbology) const;

    // Why what `symbology` carries with this serial (default: the record's own) would not be valid GS1
    // data: the identifier's own refusal (a GTIN's check digit, an EPC serial out of range) or the rules
    // `gs1PayloadProblems` checks. Empty for free text and for a valid identity.
    std::vector<std::string> gs1Problems(Symbology symbology,
                                         const std::optional<std::string>& serial = std::nullopt) const;

    // True when `payloadFor(symbology)` is a GS1 element string "(01)…" built by this record (not free
    // text that happens to look like one).
    bool carriesElementString(Symbology symbology) const;
};

}  // namespace kavelo
