#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/errors.h"
#include "core/gs1/sscc.h"

namespace kavelo::gs1 {
namespace {

// The EPC Tag Data Standard's SSCC example: (00) 106141412345678908 with a 7-digit company prefix.
constexpr const char* kSscc = "106141412345678908";

TEST(SsccCheckDigit, IsTheGs1Mod10DigitAndCanBePutRight) {
    EXPECT_EQ(ssccCheckDigit("10614141234567890"), 8);
    EXPECT_EQ(ssccCheckDigit("32356345321345434"), 6);
    EXPECT_EQ(ssccCheckDigit("00000000000000000"), 0);
    EXPECT_THROW(ssccCheckDigit("1061414123456789"), ArgumentError);
    EXPECT_THROW(ssccCheckDigit("1061414123456789x"), ArgumentError);

    EXPECT_EQ(ssccWithCheckDigit("10614141234567890"), kSscc);     // appended
    EXPECT_EQ(ssccWithCheckDigit("106141412345678901"), kSscc);    // replaced
    EXPECT_EQ(ssccWithCheckDigit(" 106141412345678908 "), kSscc);  // kept
    for (const char* bad : {"", "1061414123456789", "1061414123456789012", "10614141234567890A"})
        EXPECT_THROW(ssccWithCheckDigit(bad), FormatError) << bad;
}

TEST(SsccProblem, NamesTheAiAndTheDigitItShouldEndIn) {
    EXPECT_FALSE(ssccProblem(kSscc));
    EXPECT_FALSE(ssccProblem("323563453213454346"));
    const std::pair<const char*, const char*> cases[] = {
        {"106141412345678909", "AI 00 (SSCC): 106141412345678909 has a wrong check digit; it should end in 8"},
        {"10614141234567890", "AI 00 (SSCC) must be 18 digits; \"10614141234567890\" is not"},
        {"10614141234567890A", "AI 00 (SSCC) must be 18 digits; \"10614141234567890A\" is not"},
        {"", "AI 00 (SSCC) must be 18 digits; \"\" is not"},
    };
    for (const auto& [sscc, message] : cases) EXPECT_EQ(ssccProblem(sscc), std::optional<std::string>(message));
}

// The Tag Data Standard's worked example (filter 3, prefix 0614141, serial reference 1234567890 = the
// extension digit 1 then 234567890) and a 6-digit prefix from its translation tables' test values; the
// 12-digit prefix row keeps the serial reference's leading zero.
TEST(SsccEpc, TagUriAndBinaryFollowTheTagDataStandard) {
    struct Case {
        std::string sscc;
        int prefixLength;
        int filter;
        std::string uri;
        std::string hex;
    };
    const Case cases[] = {
        {kSscc, 7, 3, "urn:epc:tag:sscc-96:3.0614141.1234567890", "3174257BF4499602D2000000"},
        {"323563453213454346", 6, 3, "urn:epc:tag:sscc-96:3.235634.35321345434", "3178E61C883950F59A000000"},
        {"006141411234567890", 12, 0, "urn:epc:tag:sscc-96:0.061414112345.06789", "3100393243F1641A85000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ssccEpcTagUri(c.sscc, c.prefixLength, c.filter), c.uri);
        EXPECT_EQ(ssccEpcBinaryHex(c.sscc, c.prefixLength, c.filter), c.hex);
    }
    // Filter 2 (full case) and 6 (unit load), the SSCC's meaningful values, change only their three bits.
    EXPECT_EQ(ssccEpcBinaryHex(kSscc, 7, 2), "3154257BF4499602D2000000");
    EXPECT_EQ(ssccEpcTagUri(kSscc, 7, 6), "urn:epc:tag:sscc-96:6.0614141.1234567890");
}

TEST(SsccEpc, RefusesPrefixLengthThenFilterThenTheSscc) {
    const auto argumentName = [](auto fn) -> std::string {
        try {
            fn();
        } catch (const ArgumentError& e) {
            return e.name();
        }
        return "(none)";
    };
    EXPECT_EQ(argumentName([] { ssccEpcTagUri("1", 5, 9); }), "companyPrefixLength");
    EXPECT_EQ(argumentName([] { ssccEpcBinaryHex("1", 13, 3); }), "companyPrefixLength");
    EXPECT_EQ(argumentName([] { ssccEpcTagUri("1", 7, 8); }), "filter");
    EXPECT_EQ(argumentName([] { ssccEpcBinaryHex("1", 7, -1); }), "filter");
    try {
        ssccEpcTagUri("106141412345678909", 7, 3);
        ADD_FAILURE() << "a wrong check digit was encoded";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "AI 00 (SSCC): 106141412345678909 has a wrong check digit; it should end in 8");
    }
}

}  // namespace
}  // namespace kavelo::gs1
