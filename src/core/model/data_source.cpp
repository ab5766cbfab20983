#include "core/model/data_source.h"

#include "core/errors.h"
#include "core/gs1/element_string.h"
#include "core/gs1/gs1_rules.h"
#include "core/gs1/gtin.h"
#include "core/gs1/sgtin.h"
#include "core/model/app_settings.h"

namespace kavelo {

namespace {

std::string gtinDigitalLink(const DataSourceInput& d, const std::string& gtin14) {
    return Sgtin::trimDomain(d.digitalLinkDomain) + "/01/" + gtin14;
}

std::string encodeProduct(const DataSourceInput& d, SgtinFormat format, const std::string& serial) {
    if (!d.serialize) {
        const std::string gtin14 = Gtin::normalize14(d.gtin);
        // Without a serial there is no EPC tag URI, so the EPC formats fall back to the Digital Link.
        return format == SgtinFormat::elementString ? "(01)" + gtin14 : gtinDigitalLink(d, gtin14);
    }
    const Sgtin sgtin(d.gtin, serial);
    switch (format) {
        case SgtinFormat::elementString:
            return sgtin.toElementString();
        case SgtinFormat::digitalLink:
            return sgtin.toDigitalLink(d.digitalLinkDomain);
        case SgtinFormat::sgtin96:
            return sgtin.toEpcTagUri(d.companyPrefixLength, SgtinScheme::sgtin96);
        case SgtinFormat::sgtin198:
            return sgtin.toEpcTagUri(d.companyPrefixLength, SgtinScheme::sgtin198);
    }
    return sgtin.toElementString();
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

// The payload this symbology gets from a GS1 product is an element string (when it forms at all).
bool isElementStringForm(const DataSourceInput& d, Symbology symbology) {
    return d.kind == DataSourceKind::sgtin &&
           (symbology == Symbology::gs1_128 || (is2D(symbology) && d.sgtinFormat == SgtinFormat::elementString));
}

}  // namespace

Resolution DataSourceInput::resolve() const {
    if (kind == DataSourceKind::rawText) {
        if (rawText.empty()) return {std::nullopt, "Enter some text to encode"};
        return {rawText, std::nullopt};
    }
    try {
        return {encodeProduct(*this, sgtinFormat, serial), std::nullopt};
    } catch (const FormatError& e) {
        return {std::nullopt, e.what()};
    } catch (const ArgumentError& e) {
        return {std::nullopt, e.what()};
    }
}

std::string DataSourceInput::encodeWith(std::optional<SgtinFormat> format,
                                        const std::optional<std::string>& serialOverride) const {
    if (kind == DataSourceKind::sgtin) {
        return encodeProduct(*this, format.value_or(sgtinFormat), serialOverride.value_or(serial));
    }
    return serialOverride ? rawText + *serialOverride : rawText;
}

std::optional<std::string> DataSourceInput::payloadFor(Symbology symbology,
                                                       const std::optional<std::string>& serialOverride) const {
    try {
        if (kind != DataSourceKind::sgtin) {
            auto payload = resolve().payload;
            if (!payload || !serialOverride) return payload;
            return encodeWith(std::nullopt, serialOverride);
        }
        if (is2D(symbology)) return encodeWith(std::nullopt, serialOverride);
        if (symbology == Symbology::gs1_128) return encodeWith(SgtinFormat::elementString, serialOverride);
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
    if (kind != DataSourceKind::sgtin) return std::nullopt;
    const RetailForm* form = retailForm(symbology);
    if (!form) return std::nullopt;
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
            if (symbology == Symbology::gs1_128)
                return gs1::elementStringProblems(fields, gs1::kGs1_128MaxDataChars, label(symbology));
            return gs1::elementStringProblems(fields);
        }
        case Gs1Payload::digitalLink:
            return gs1::digitalLinkProblems(payload);
    }
    return {};
}

Gs1Payload DataSourceInput::gs1PayloadKind(Symbology symbology) const {
    if (kind != DataSourceKind::sgtin) return Gs1Payload::none;
    if (isElementStringForm(*this, symbology)) return Gs1Payload::elementString;
    if (!is2D(symbology)) return Gs1Payload::none;
    if (sgtinFormat == SgtinFormat::digitalLink || !serialize) return Gs1Payload::digitalLink;
    return Gs1Payload::none;
}

std::vector<std::string> DataSourceInput::gs1Problems(Symbology symbology,
                                                      const std::optional<std::string>& serialOverride) const {
    if (kind != DataSourceKind::sgtin) return {};
    if (auto payload = payloadFor(symbology, serialOverride))
        return gs1PayloadProblems(*payload, gs1PayloadKind(symbology), symbology);
    if (carryError(symbology)) return {};  // not a GS1 rule: the symbology cannot take this GTIN at all
    // Nothing formed: the identifier's own reason, from the same builder the payload comes from.
    try {
        if (is2D(symbology) || symbology == Symbology::gs1_128)
            (void)encodeWith(is2D(symbology) ? std::nullopt : std::optional(SgtinFormat::elementString),
                             serialOverride);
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
