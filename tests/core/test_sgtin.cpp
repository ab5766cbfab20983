#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/errors.h"
#include "core/gs1/sgtin.h"

namespace kavelo {
namespace {

const std::string kGtin = "80614141123458";

// Runs `fn` and returns the FormatError it raised (none when it raised nothing).
template <typename Fn>
std::optional<FormatError> formatErrorOf(Fn fn) {
    try {
        fn();
    } catch (const FormatError& e) {
        return e;
    }
    return std::nullopt;
}

TEST(SgtinConstruct, NormalisesTheGtinAndKeepsTheSerialAsGiven) {
    const Sgtin s(" 4006381333931 ", " 12 ");
    EXPECT_EQ(s.gtin(), "04006381333931");
    EXPECT_EQ(s.serial(), " 12 ");
    EXPECT_EQ(Sgtin("614141123452", "1").gtin(), "00614141123452");
    // Spaces are a serial here; the EPC schemes are the ones that refuse them.
    EXPECT_NO_THROW(Sgtin(kGtin, "   "));
}

TEST(SgtinConstruct, ChecksTheGtinBeforeTheSerial) {
    struct Case {
        std::string gtin;
        std::string serial;
        std::string message;
    };
    const Case cases[] = {
        {kGtin, "", "SGTIN serial must not be empty"},
        {"80614141123457", "", "GTIN check digit is invalid"},
        {"8061414112345", "1", "GTIN check digit is invalid"},
        {"abc", "", "GTIN must be numeric"},
        {"123456789", "1", "GTIN must be 8, 12, 13 or 14 digits"},
    };
    for (const auto& c : cases) {
        const auto error = formatErrorOf([&] { Sgtin(c.gtin, c.serial); });
        ASSERT_TRUE(error) << c.gtin << " / " << c.serial;
        EXPECT_EQ(std::string(error->what()), c.message);
    }
}

TEST(SgtinElementString, JoinsTheAisWithoutEscaping) {
    EXPECT_EQ(Sgtin(kGtin, "6789").toElementString(), "(01)80614141123458(21)6789");
    EXPECT_EQ(Sgtin("96385074", "a/b (c)").toElementString(), "(01)00000096385074(21)a/b (c)");
}

TEST(SgtinDigitalLink, DropsOneTrailingSlashAndPercentEncodesTheSerial) {
    struct Case {
        std::string domain;
        std::string serial;
        std::string expected;
    };
    const Case cases[] = {
        {"https://id.gs1.org", "6789", "https://id.gs1.org/01/80614141123458/21/6789"},
        {"https://id.gs1.org/", "6789", "https://id.gs1.org/01/80614141123458/21/6789"},
        {"https://id.gs1.org//", "6789", "https://id.gs1.org//01/80614141123458/21/6789"},
        {"id.example", "6789", "id.example/01/80614141123458/21/6789"},  // no scheme is added
        {"", "6789", "/01/80614141123458/21/6789"},
        {"https://id.gs1.org", "A B/C", "https://id.gs1.org/01/80614141123458/21/A%20B%2FC"},
        // Only the unreserved characters stay: the Digital Link syntax wants ! * ' ( ) escaped too.
        {"https://id.gs1.org", "-_.~", "https://id.gs1.org/01/80614141123458/21/-_.~"},
        {"https://id.gs1.org", "!*'()", "https://id.gs1.org/01/80614141123458/21/%21%2A%27%28%29"},
        {"https://id.gs1.org", "50%?#&=+", "https://id.gs1.org/01/80614141123458/21/50%25%3F%23%26%3D%2B"},
        {"https://id.gs1.org", "\xC3\xA9\xE2\x82\xAC", "https://id.gs1.org/01/80614141123458/21/%C3%A9%E2%82%AC"},
        {"https://id.gs1.org", "\xF0\x9F\x98\x80", "https://id.gs1.org/01/80614141123458/21/%F0%9F%98%80"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sgtin(kGtin, c.serial).toDigitalLink(c.domain), c.expected) << c.serial;
}

TEST(SgtinEpcTagUri, SplitsCompanyPrefixAndItemReference) {
    struct Case {
        std::string gtin;
        std::string serial;
        int prefixLength;
        SgtinScheme scheme;
        std::string expected;
    };
    const Case cases[] = {
        {kGtin, "6789", 7, SgtinScheme::sgtin96, "urn:epc:tag:sgtin-96:1.0614141.812345.6789"},
        {kGtin, "6789", 7, SgtinScheme::sgtin198, "urn:epc:tag:sgtin-198:1.0614141.812345.6789"},
        {kGtin, "6789", 12, SgtinScheme::sgtin96, "urn:epc:tag:sgtin-96:1.061414112345.8.6789"},
        {kGtin, "6789", 6, SgtinScheme::sgtin96, "urn:epc:tag:sgtin-96:1.061414.8112345.6789"},
        {"4006381333931", "0", 9, SgtinScheme::sgtin96, "urn:epc:tag:sgtin-96:1.400638133.0393.0"},
        {kGtin, "AB/12%x", 7, SgtinScheme::sgtin198, "urn:epc:tag:sgtin-198:1.0614141.812345.AB%2F12%25x"},
        {kGtin, "\"&<>?'", 7, SgtinScheme::sgtin198, "urn:epc:tag:sgtin-198:1.0614141.812345.%22%26%3C%3E%3F'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sgtin(c.gtin, c.serial).toEpcTagUri(c.prefixLength, c.scheme), c.expected) << c.prefixLength;
    }
}

TEST(SgtinEpcTagUri, ChecksThePrefixLengthBeforeTheSerial) {
    // The serial is wrong for both schemes, yet the prefix length is what gets reported.
    const Sgtin s(kGtin, "0 7#");
    for (int length : {5, 13, 0, -1}) {
        for (auto scheme : {SgtinScheme::sgtin96, SgtinScheme::sgtin198}) {
            try {
                s.toEpcTagUri(length, scheme);
                ADD_FAILURE() << "no error for " << length;
            } catch (const ArgumentError& e) {
                EXPECT_EQ(std::string(e.what()), "GS1 Company Prefix length must be between 6 and 12");
                EXPECT_EQ(e.name(), "companyPrefixLength");
                EXPECT_EQ(e.value(), std::to_string(length));
            }
        }
    }
    const auto serialError = formatErrorOf([&] { s.toEpcTagUri(7, SgtinScheme::sgtin96); });
    ASSERT_TRUE(serialError);
    EXPECT_EQ(std::string(serialError->what()), "SGTIN-96 serial must be digits with no leading zero");
}

// The filter value is the tag URI's first field and the three bits after the header; the EPC Tag Data
// Standard's worked example is filter 3 (urn:epc:tag:sgtin-96:3.0614141.812345.6789). Every value of
// the picker's table encodes, the reserved ones too: the standard asks encoders to accept them.
TEST(SgtinEpcFilter, GoesIntoTheTagUriAndTheBinary) {
    const Sgtin s(kGtin, "6789");
    EXPECT_EQ(s.toEpcTagUri(7, SgtinScheme::sgtin96), "urn:epc:tag:sgtin-96:1.0614141.812345.6789");
    EXPECT_EQ(s.toEpcBinaryHex(7), "3034257BF7194E4000001A85");
    EXPECT_EQ(s.toEpcTagUri(7, SgtinScheme::sgtin96, 3), "urn:epc:tag:sgtin-96:3.0614141.812345.6789");
    EXPECT_EQ(s.toEpcBinaryHex(7, 3), "3074257BF7194E4000001A85");
    const std::pair<int, const char*> hex[] = {{0, "3014257BF7194E4000001A85"},
                                               {2, "3054257BF7194E4000001A85"},
                                               {6, "30D4257BF7194E4000001A85"},
                                               {7, "30F4257BF7194E4000001A85"}};
    for (const auto& [filter, expected] : hex) EXPECT_EQ(s.toEpcBinaryHex(7, filter), expected) << filter;
    for (std::size_t i = 0; i < kSgtinFilterValues.size(); ++i) {
        const EpcFilterInfo& row = kSgtinFilterValues[i];
        EXPECT_EQ(row.value, static_cast<int>(i));
        EXPECT_EQ(s.toEpcTagUri(7, SgtinScheme::sgtin198, row.value),
                  "urn:epc:tag:sgtin-198:" + std::to_string(row.value) + ".0614141.812345.6789");
        EXPECT_EQ(Sgtin::epcBinaryHex(s.toEpcTagUri(7, SgtinScheme::sgtin96, row.value)),
                  s.toEpcBinaryHex(7, row.value));
    }
}

TEST(SgtinEpcFilter, OutsideThreeBitsIsRefusedAfterThePrefixLengthBeforeTheSerial) {
    const Sgtin s(kGtin, "0 7#");  // a serial neither scheme takes
    for (int filter : {-1, 8, 100}) {
        for (auto scheme : {SgtinScheme::sgtin96, SgtinScheme::sgtin198}) {
            try {
                s.toEpcTagUri(7, scheme, filter);
                ADD_FAILURE() << "no error for filter " << filter;
            } catch (const ArgumentError& e) {
                EXPECT_EQ(std::string(e.what()), "EPC filter value must be between 0 and 7");
                EXPECT_EQ(e.name(), "filter");
                EXPECT_EQ(e.value(), std::to_string(filter));
            }
        }
        EXPECT_THROW(Sgtin(kGtin, "1").toEpcBinaryHex(7, filter), ArgumentError);
        try {
            s.toEpcTagUri(13, SgtinScheme::sgtin96, filter);
            ADD_FAILURE() << "no error for filter " << filter;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.name(), "companyPrefixLength");
        }
    }
}

TEST(SgtinSerialCheck, AppliesEachSchemesRule) {
    const std::string leadingZero = "SGTIN-96 serial must be digits with no leading zero";
    const std::string tooBig = "SGTIN-96 serial exceeds 38 bits (max 274877906943)";
    const std::string tooLong = "SGTIN-198 serial must be 20 characters or fewer";
    const std::string badChar = "SGTIN-198 serial has an unsupported character";
    struct Case {
        std::string serial;
        SgtinScheme scheme;
        std::optional<std::string> message;    // none: accepted
        std::optional<std::string> offending;  // checked when given
    };
    const auto s96 = SgtinScheme::sgtin96;
    const auto s198 = SgtinScheme::sgtin198;
    const Case cases[] = {
        {"0", s96, std::nullopt, std::nullopt},
        {"6789", s96, std::nullopt, std::nullopt},
        {"274877906943", s96, std::nullopt, std::nullopt},
        {"99999999999", s96, std::nullopt, std::nullopt},
        {"007", s96, leadingZero, std::nullopt},
        {"00", s96, leadingZero, std::nullopt},
        {"", s96, leadingZero, std::nullopt},
        {" 1", s96, leadingZero, std::nullopt},
        {"-1", s96, leadingZero, std::nullopt},
        {"1e3", s96, leadingZero, std::nullopt},
        {"\u0661\u0662", s96, leadingZero, std::nullopt},                     // Arabic-Indic digits
        {"0000000000000000000000000000001", s96, leadingZero, std::nullopt},  // pattern before size
        {"274877906944", s96, tooBig, std::nullopt},
        {"300000000000", s96, tooBig, std::nullopt},
        {"1000000000000", s96, tooBig, std::nullopt},
        {"123456789012345678901234567890", s96, tooBig, std::nullopt},  // 30 digits, no overflow
        {"AB/12%x", s198, std::nullopt, std::nullopt},
        {"!\"%&'()*+,-./:;<=>?_", s198, std::nullopt, std::nullopt},  // all 20 symbols, 20 long
        {"abcdefghijklmnopqrst", s198, std::nullopt, std::nullopt},
        {"abcdefghijklmnopqrstu", s198, tooLong, std::nullopt},
        {"abcdefghijklmnopqrs#x", s198, tooLong, std::nullopt},                // length before characters
        {"abcdefghijklmnopqrs\xF0\x9F\x98\x80", s198, tooLong, std::nullopt},  // emoji counts two
        {"a b", s198, badChar, " "},
        {"ab#", s198, badChar, "#"},
        {"caf\xC3\xA9", s198, badChar, "\xC3\xA9"},
        {"x\xF0\x9F\x98\x80", s198, badChar, "\xF0\x9F\x98\x80"},
        {"a#b c", s198, badChar, "#"},  // the first bad character is the one reported
        {"a\\b", s198, badChar, "\\"},
        {"\xFF", s198, badChar, std::nullopt},  // broken UTF-8 is not in the set either
    };
    for (const auto& c : cases) {
        const auto error = formatErrorOf([&] { Sgtin::checkSerialForScheme(c.serial, c.scheme); });
        if (!c.message) {
            EXPECT_FALSE(error) << c.serial << ": " << error->what();
            continue;
        }
        ASSERT_TRUE(error) << c.serial;
        EXPECT_EQ(std::string(error->what()), *c.message) << c.serial;
        if (c.offending) {
            EXPECT_EQ(error->offending(), c.offending) << c.serial;
        }
    }
}

TEST(SgtinEscape, EscapesOnlyTheEpcReservedCharacters) {
    EXPECT_EQ(Sgtin::escapeEpcComponent("\"%&/<>?"), "%22%25%26%2F%3C%3E%3F");
    EXPECT_EQ(Sgtin::escapeEpcComponent("a b#'*\xC3\xA9"), "a b#'*\xC3\xA9");
    EXPECT_EQ(Sgtin::escapeEpcComponent(""), "");
}

}  // namespace
}  // namespace kavelo
