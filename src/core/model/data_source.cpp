#include "core/model/data_source.h"

#include <algorithm>

#include "core/errors.h"
#include "core/gs1/ai_table.h"
#include "core/gs1/element_string.h"
#include "core/gs1/gs1_rules.h"
#include "core/gs1/gtin.h"
#include "core/gs1/sgtin.h"
#include "core/gs1/sscc.h"
#include "core/model/app_settings.h"

namespace kavelo {

namespace {

std::string elementStringOf(const std::vector<AiField>& fields) {
    std::string out;
    for (const AiField& f : fields) out += "(" + f.ai + ")" + f.value;
    return out;
}

std::string encodeProduct(const DataSourceInput& d, SgtinFormat format, const std::string& serial) {
    const std::vector<AiField> fields = d.gs1Fields(serial);
    const bool epc = format == SgtinFormat::sgtin96 || format == SgtinFormat::sgtin198;
    // Without a serial there is no EPC tag URI of a product, so the EPC formats fall back to the
    // Digital Link.
    const bool hasTagUri = d.kind == DataSourceKind::sscc || d.serialize;
    if (format == SgtinFormat::elementString) return elementStringOf(fields);
    if (format == SgtinFormat::digitalLink || (epc && !hasTagUri))
        return gs1::buildDigitalLink(d.digitalLinkDomain, fields);
    // An EPC tag URI holds the key and serial only: the attributes stay out (the readout says so).
    if (d.kind == DataSourceKind::sscc)
        return gs1::ssccEpcTagUri(fields.front().value, d.companyPrefixLength, d.epcFilter);
    const Sgtin sgtin(d.gtin, serial);
    return sgtin.toEpcTagUri(d.companyPrefixLength,
                             format == SgtinFormat::sgtin96 ? SgtinScheme::sgtin96 : SgtinScheme::sgtin198,
                             d.epcFilter);
}

// An EAN/UPC symbol holds a GTIN-13, -12 or -8, which is the GTIN-14 without its leading zeros. A
// GTIN-14 with anything other than zeros in those places is a different product, so it cannot be
// carried; dropping the digits and recomputing the check digit would print someone else's number.
struct RetailForm {
    Symbology symbology;
    std::size_t droppedZeros;  // leading digits of the GTIN-14 that must be 0
    std::string_view gtinName;
};
constexpr RetailForm kRetailForms[] = {
    {Symbology::ean13, 1, "GTIN-13"},
    {Symbology::upcA, 2, "GTIN-12"},
    {Symbology::ean8, 6, "GTIN-8"},
};

const RetailForm* retailForm(Symbology s) {
    for (const auto& form : kRetailForms)
        if (form.symbology == s) return &form;
    return nullptr;
}

bool fitsRetailForm(const RetailForm& form, const std::string& gtin14) {
    return gtin14.compare(0, form.droppedZeros, std::string(form.droppedZeros, '0')) == 0;
}

// The payload this symbology gets from GS1 data is an element string (when it forms at all).
bool isElementStringForm(const DataSourceInput& d, Symbology symbology) {
    return d.isGs1() &&
           (symbology == Symbology::gs1_128 || (is2D(symbology) && d.sgtinFormat == SgtinFormat::elementString));
}

}  // namespace

std::string DataSourceInput::ssccBody() const {
    const auto refused = [this](const std::string& why) { return FormatError("AI 00 (SSCC) " + why, sscc); };
    if (!Gtin::isAllDigits(sscc) || (sscc.size() != 17 && sscc.size() != 18))
        throw refused("must be 17 digits (18 with its check digit); \"" + sscc + "\" is not");
    if (sscc.size() == 18)
        if (auto problem = gs1::ssccProblem(sscc)) throw FormatError(*problem, sscc);
    return sscc.substr(0, 17);
}

std::string DataSourceInput::ssccOf(const std::string& body) const {
    if (body.size() != 17 || !Gtin::isAllDigits(body))
        throw FormatError("AI 00 (SSCC) must be 17 digits before its check digit; \"" + body + "\" is not", body);
    // A run counts the serial reference; should it run out of digits, the next number would change the
    // extension digit or the company prefix, which is someone else's SSCC.
    const std::size_t fixed = 1 + static_cast<std::size_t>(std::clamp(companyPrefixLength, 0, 16));
    const std::string own = ssccBody();
    if (body.compare(0, fixed, own, 0, fixed) != 0)
        throw FormatError("AI 00 (SSCC) " + body +
                              ": the serial reference has run out of digits; counting on would "
                              "change the company prefix",
                          body);
    return gs1::ssccWithCheckDigit(body);
}

std::vector<AiField> DataSourceInput::gs1Fields(const std::optional<std::string>& serialOverride) const {
    std::vector<AiField> out;
    if (kind == DataSourceKind::sscc)
        out.push_back({"00", ssccOf(serialOverride.value_or(ssccBody()))});
    else
        out.push_back({"01", Gtin::normalize14(gtin)});
    // Fields of predefined length need no separator after them: they go first, the way GS1 recommends.
    for (const AiField& f : attributes)
        if (gs1::hasPredefinedLength(f.ai)) out.push_back(f);
    for (const AiField& f : attributes)
        if (!gs1::hasPredefinedLength(f.ai)) out.push_back(f);
    if (kind == DataSourceKind::sgtin && serialize) {
        const std::string s = serialOverride.value_or(serial);
        if (s.empty()) throw FormatError("SGTIN serial must not be empty");
        out.push_back({"21", s});
    }
    return out;
}

std::optional<std::string> DataSourceInput::epcFilterNote() const {
    const bool epc = sgtinFormat == SgtinFormat::sgtin96 || sgtinFormat == SgtinFormat::sgtin198;
    if (kind != DataSourceKind::sscc || !epc || epcFilter < 0 || epcFilter > 7) return std::nullopt;
    // A reserved value still encodes (readers must take it), but it says nothing about the unit.
    if (!gs1::kSsccFilterValues[static_cast<std::size_t>(epcFilter)].reserved) return std::nullopt;
    return "EPC filter " + std::to_string(epcFilter) +
           " is reserved for an SSCC; 0 (All others), 2 (Full case for transport) or 6 (Unit load) say what it is";
}

std::optional<std::string> DataSourceInput::tagUriLeavesOut() const {
    const bool epc = sgtinFormat == SgtinFormat::sgtin96 || sgtinFormat == SgtinFormat::sgtin198;
    if (!isGs1() || !epc || attributes.empty() || (kind == DataSourceKind::sgtin && !serialize)) return std::nullopt;
    std::string names;
    for (const AiField& f : attributes)
        names += (names.empty() ? "" : ", ") + ("AI " + f.ai + " (" + gs1::aiTitle(f.ai) + ")");
    return "An EPC tag URI holds the key and serial only; it leaves out " + names;
}

Resolution DataSourceInput::resolve() const {
    if (kind == DataSourceKind::rawText) {
        if (rawText.empty()) return {std::nullopt, "Enter some text to encode"};
        return {rawText, std::nullopt};
    }
    try {
        return {encodeWith(), std::nullopt};
    } catch (const FormatError& e) {
        return {std::nullopt, e.what()};
    } catch (const ArgumentError& e) {
        return {std::nullopt, e.what()};
    }
}

std::string DataSourceInput::encodeWith(std::optional<SgtinFormat> format,
                                        const std::optional<std::string>& serialOverride) const {
    if (isGs1()) {
        const std::string own = kind == DataSourceKind::sscc ? ssccBody() : serial;
        return encodeProduct(*this, format.value_or(sgtinFormat), serialOverride.value_or(own));
    }
    return serialOverride ? rawText + *serialOverride : rawText;
}

std::optional<std::string> DataSourceInput::payloadFor(Symbology symbology,
                                                       const std::optional<std::string>& serialOverride) const {
    try {
        if (!isGs1()) {
            auto payload = resolve().payload;
            if (!payload || !serialOverride) return payload;
            return encodeWith(std::nullopt, serialOverride);
        }
        if (is2D(symbology)) return encodeWith(std::nullopt, serialOverride);
        if (symbology == Symbology::gs1_128) return encodeWith(SgtinFormat::elementString, serialOverride);
        if (kind == DataSourceKind::sscc) {
            // Code 128 and Code 39 carry the SSCC's digits; EAN/UPC has no room for one.
            if (retailForm(symbology)) return std::nullopt;
            return ssccOf(serialOverride.value_or(ssccBody()));
        }
        const std::string gtin14 = Gtin::normalize14(gtin);
        if (const RetailForm* form = retailForm(symbology)) {
            if (!fitsRetailForm(*form, gtin14)) return std::nullopt;
            // Leading zeros do not change the weighted sum, so the GTIN's own check digit stays right.
            return gtin14.substr(form->droppedZeros);
        }
        return gtin14;  // Code 128, Code 39: the plain GTIN-14, no AI, no serial
    } catch (const Error&) {
        // A symbol either carries something or nothing; why is resolve's and carryError's to say.
        return std::nullopt;
    }
}

std::optional<std::string> DataSourceInput::carryError(Symbology symbology) const {
    if (!isGs1()) return std::nullopt;
    const RetailForm* form = retailForm(symbology);
    if (!form) return std::nullopt;
    if (kind == DataSourceKind::sscc)
        return std::string(label(symbology)) + " carries a GTIN, not an SSCC: use GS1-128 for a logistic unit";
    std::string gtin14;
    try {
        gtin14 = Gtin::normalize14(gtin);
    } catch (const FormatError&) {
        return std::nullopt;  // the data source's own message says what is wrong
    }
    if (fitsRetailForm(*form, gtin14)) return std::nullopt;
    return std::string(label(symbology)) + " can only carry a " + std::string(form->gtinName) +
           ": this GTIN-14 starts with " + gtin14.substr(0, form->droppedZeros);
}

std::vector<std::string> gs1PayloadProblems(std::string_view payload, Gs1Payload kind, Symbology symbology) {
    switch (kind) {
        case Gs1Payload::none:
            return {};
        case Gs1Payload::elementString: {
            const auto fields = splitElementString(payload, ElementStringLayout::product);
            std::vector<std::string> out = gs1::aiSetProblems(fields);
            if (symbology == Symbology::gs1_128) {
                const std::size_t length = gs1::elementStringDataLength(fields);
                if (length > gs1::kGs1_128MaxDataChars)
                    out.push_back("A GS1-128 symbol holds at most " + std::to_string(gs1::kGs1_128MaxDataChars) +
                                  " data characters (AIs and separators included); this element string needs " +
                                  std::to_string(length));
            }
            return out;
        }
        case Gs1Payload::digitalLink:
            return gs1::digitalLinkProblems(payload);
    }
    return {};
}

Gs1Payload DataSourceInput::gs1PayloadKind(Symbology symbology) const {
    if (!isGs1()) return Gs1Payload::none;
    if (isElementStringForm(*this, symbology)) return Gs1Payload::elementString;
    if (!is2D(symbology)) return Gs1Payload::none;
    if (sgtinFormat == SgtinFormat::digitalLink || (kind == DataSourceKind::sgtin && !serialize))
        return Gs1Payload::digitalLink;
    return Gs1Payload::none;
}

std::vector<std::string> DataSourceInput::gs1Problems(Symbology symbology,
                                                      const std::optional<std::string>& serialOverride) const {
    if (!isGs1()) return {};
    if (auto payload = payloadFor(symbology, serialOverride))
        return gs1PayloadProblems(*payload, gs1PayloadKind(symbology), symbology);
    if (carryError(symbology)) return {};  // not a GS1 rule: the symbology cannot take this GTIN at all
    // Nothing formed: the identifier's own reason, from the same builder the payload comes from.
    try {
        if (is2D(symbology) || symbology == Symbology::gs1_128)
            (void)encodeWith(is2D(symbology) ? std::nullopt : std::optional(SgtinFormat::elementString),
                             serialOverride);
        else if (kind == DataSourceKind::sscc)
            (void)ssccBody();
        else
            (void)Gtin::normalize14(gtin);
    } catch (const Error& e) {
        return {e.what()};
    }
    return {};
}

bool DataSourceInput::carriesElementString(Symbology symbology) const {
    return isElementStringForm(*this, symbology) && payloadFor(symbology).has_value();
}

Symbology AppSettings::activeSymbology() const {
    return use2D(mode) ? twoDSymbology : oneDSymbology;
}

std::optional<std::string> AppSettings::resolved() const {
    return data.resolve().payload;
}

EncodeConfig AppSettings::singleConfig() const {
    const Symbology symbology = activeSymbology();
    if (auto payload = data.payloadFor(symbology))
        return encodeConfig(symbology, std::move(*payload), isElementStringForm(data, symbology));
    // A symbology that cannot carry this GTIN must stay empty rather than take another form of the data
    // (a URL in an EAN-13); otherwise show what the data source itself resolves to.
    std::string shown = data.carryError(symbology) ? std::string() : resolved().value_or(std::string());
    return encodeConfig(symbology, std::move(shown), false);
}

}  // namespace kavelo
