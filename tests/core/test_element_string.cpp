// Where the fields of a GS1 element string end, and the line a person reads under a GS1 symbol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gs1/element_string.h"

using namespace kavelo;

TEST(ElementString, HumanReadableInterpretation) {
    struct Case {
        const char* data;
        ElementStringLayout layout;
        std::string line;
    };
    const std::vector<Case> cases{
        {"(01)80614141123458(21)6789", ElementStringLayout::product, "(01) 80614141123458 (21) 6789"},
        {"(01)80614141123458", ElementStringLayout::product, "(01) 80614141123458"},
        // A serial is everything after AI 21, brackets and identifier-like text included.
        {"(01)80614141123458(21)AB(C)1", ElementStringLayout::product, "(01) 80614141123458 (21) AB(C)1"},
        {"(01)80614141123458(21)(10)X", ElementStringLayout::product, "(01) 80614141123458 (21) (10)X"},
        // Typed data is read as the encoder reads it: every bracket pair is an AI.
        {"(01)80614141123458(21)AB-7(10)LOT1", ElementStringLayout::typed, "(01) 80614141123458 (21) AB-7 (10) LOT1"},
        {"(01)80614141123458(21)6789", ElementStringLayout::typed, "(01) 80614141123458 (21) 6789"},
        // Text that is not an element string is kept, never dropped.
        {"0180614141123458", ElementStringLayout::typed, "0180614141123458"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(humanReadableInterpretation(splitElementString(c.data, c.layout)), c.line) << c.data;
}

TEST(ElementString, ProductFieldsFollowTheGtinAndSerial) {
    const std::vector<AiField> expected{{"01", "80614141123458"}, {"21", "AB(C)1"}};
    EXPECT_EQ(splitElementString("(01)80614141123458(21)AB(C)1", ElementStringLayout::product), expected);
    // Read as typed data, the same text has a third bracket pair: the layout is what tells them apart.
    EXPECT_EQ(splitElementString("(01)80614141123458(21)AB(C)1", ElementStringLayout::typed).size(), 3u);
}
