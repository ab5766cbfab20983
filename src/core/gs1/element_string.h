#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kavelo {

// One application identifier of a GS1 element string and the data that follows it.
struct AiField {
    std::string ai;
    std::string value;

    bool operator==(const AiField&) const = default;
};

// Where one field of an element string in its "(AI)value" form ends. The text alone cannot say: a
// serial may itself hold parentheses, so the boundaries come from whoever built the string.
enum class ElementStringLayout {
    // Built here from a product (Sgtin::toElementString, or AI 01 alone without a serial): AI 01 with
    // the GTIN's 14 digits, then AI 21 with the serial up to the end, whatever characters it holds.
    product,
    // Typed by the user: the encoder reads every "(" as the start of an AI and refuses data holding
    // any other, so each parenthesised group is an AI.
    typed,
};

std::vector<AiField> splitElementString(std::string_view elementString, ElementStringLayout layout);

// The human readable interpretation the GS1 General Specifications ask for under a GS1 symbol: each AI
// in parentheses followed by its data, a space before each following AI ("(01) 80614141123458 (21) 6789"),
// so that a person keying the data can tell the identifiers from the data.
std::string humanReadableInterpretation(const std::vector<AiField>& fields);

}  // namespace kavelo
