#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/errors.h"
#include "core/gs1/gtin.h"

namespace kavelo {
namespace {

// Arabic-Indic and full-width digits look like digits to a person but are not GTIN digits.
const std::string kArabicIndic8 = "\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667";
const std::string kFullWidth8 = "\uFF10\uFF10\uFF10\uFF10\uFF10\uFF10\uFF10\uFF10";

TEST(GtinCheckDigit, FollowsTheGs1Modulo10Rule) {
    struct Case {
        std::string body;
        int expected;
    };
    const Case cases[] = {
        {"8061414112345", 8},      // GTIN-14 body
        {"400638133393", 1},       // GTIN-13 body
        {"61414112345", 2},        // GTIN-12 body
        {"9638507", 4},            // GTIN-8 body
        {"0000000", 0},            // all zeros
        {"12345678901234567", 5},  // longer than any GTIN: the rule still applies
        {"7", 9},                  // a single digit weighs 3
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Gtin::checkDigit(c.body), c.expected) << c.body;
        EXPECT_EQ(Gtin::withCheckDigit(c.body), c.body + std::to_string(c.expected)) << c.body;
    }
}

TEST(GtinCheckDigit, RejectsBodiesThatAreNotAsciiDigits) {
    struct Case {
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {"", "GTIN data must be numeric: \"\""},
        {"12a", "GTIN data must be numeric: \"12a\""},
        {" 123", "GTIN data must be numeric: \" 123\""},
        {kArabicIndic8, "GTIN data must be numeric: \"" + kArabicIndic8 + "\""},
    };
    for (const auto& c : cases) {
        try {
            Gtin::checkDigit(c.body);
            ADD_FAILURE() << "no error for " << c.body;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.value(), c.body);
        }
        EXPECT_THROW(Gtin::withCheckDigit(c.body), ArgumentError) << c.body;
    }
}

TEST(GtinIsValid, NeedsDigitsAtLeastEightLongAndTheRightCheckDigit) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"80614141123458", true},
        {"80614141123457", false},  // wrong check digit
        {"00000000", true},
        {"0000000", false},  // seven digits: too short even with a right check digit
        {"", false},
        {"123456789012345675", true},  // 17-digit body and its check digit: any length from 8 is valid
        {"12345678901234", false},
        {"96385074", true},
        {"9638507 4", false},
        {kArabicIndic8, false},
        {kFullWidth8, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Gtin::isValid(c.text), c.valid) << c.text;
}

TEST(GtinNormalize14, PadsEveryAcceptedLengthToFourteenDigits) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"80614141123458", "80614141123458"},
        {"4006381333931", "04006381333931"},
        {"614141123452", "00614141123452"},
        {"96385074", "00000096385074"},
        {"  4006381333931  ", "04006381333931"},
        {"\t4006381333931\n", "04006381333931"},
        {"\u00A04006381333931\u3000", "04006381333931"},  // Unicode white space is trimmed too
    };
    for (const auto& c : cases) EXPECT_EQ(Gtin::normalize14(c.text), c.expected) << c.text;
}

TEST(GtinNormalize14, ReportsTheFirstFaultWithTheTrimmedText) {
    struct Case {
        std::string text;
        std::string message;
        std::string offending;
        std::optional<long long> position;
    };
    const Case cases[] = {
        {"", "GTIN must be numeric", "", std::nullopt},
        {"   ", "GTIN must be numeric", "", std::nullopt},
        {"4006381 333931", "GTIN must be numeric", "4006381 333931", std::nullopt},
        {"4006381333931x", "GTIN must be numeric", "4006381333931x", std::nullopt},
        {kArabicIndic8, "GTIN must be numeric", kArabicIndic8, std::nullopt},
        {" 123456789 ", "GTIN must be 8, 12, 13 or 14 digits", "123456789", 9},
        {"0000000", "GTIN must be 8, 12, 13 or 14 digits", "0000000", 7},
        // Valid check digit, but 15 digits is not a GTIN.
        {"123456789012343", "GTIN must be 8, 12, 13 or 14 digits", "123456789012343", 15},
        {"4006381333932", "GTIN check digit is invalid", "4006381333932", std::nullopt},
        {" 80614141123457", "GTIN check digit is invalid", "80614141123457", std::nullopt},
    };
    for (const auto& c : cases) {
        try {
            Gtin::normalize14(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
            EXPECT_EQ(e.offending(), c.offending) << c.text;
            EXPECT_EQ(e.position(), c.position) << c.text;
        }
    }
}

TEST(GtinGenerate, MakesValidGtinsOfEachAcceptedLength) {
    for (int length : {8, 12, 13, 14}) {
        std::set<std::string> seen;
        for (int i = 0; i < 200; ++i) {
            const std::string gtin = Gtin::generate(length);
            ASSERT_EQ(gtin.size(), static_cast<std::size_t>(length)) << gtin;
            ASSERT_TRUE(Gtin::isValid(gtin)) << gtin;
            ASSERT_NE(gtin.front(), '0') << gtin;
            ASSERT_EQ(Gtin::normalize14(gtin).size(), 14u);
            seen.insert(gtin);
        }
        // 200 draws from at least 10^7 possibilities: repeats would mean a broken generator.
        EXPECT_GT(seen.size(), 190u) << length;
    }
}

TEST(GtinGenerate, UsesEveryLeadingDigitFromOneToNine) {
    std::set<char> leading;
    for (int i = 0; i < 500; ++i) leading.insert(Gtin::generate(8).front());
    EXPECT_EQ(leading, (std::set<char>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}));
}

TEST(GtinGenerate, RejectsOtherLengths) {
    for (int length : {-1, 0, 7, 9, 10, 11, 15}) {
        try {
            Gtin::generate(length);
            ADD_FAILURE() << "no error for " << length;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), "GTIN length must be 8, 12, 13 or 14");
            EXPECT_EQ(e.name(), "length");
            EXPECT_EQ(e.value(), std::to_string(length));
        }
    }
}

}  // namespace
}  // namespace kavelo
