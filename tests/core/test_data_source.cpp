#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "core/errors.h"
#include "core/gs1/gtin.h"
#include "core/model/app_settings.h"
#include "core/model/data_source.h"
#include "core/symbols/barcode_factory.h"
#include "support/test_support.h"

namespace kavelo {
namespace {

using Opt = std::optional<std::string>;

const std::string kDl = "https://id.gs1.org/01/80614141123458";

DataSourceInput product(std::string gtin, std::string serial = "6789", SgtinFormat format = SgtinFormat::digitalLink) {
    DataSourceInput d;
    d.gtin = std::move(gtin);
    d.serial = std::move(serial);
    d.sgtinFormat = format;
    return d;
}

DataSourceInput freeText(std::string text) {
    DataSourceInput d;
    d.kind = DataSourceKind::rawText;
    d.rawText = std::move(text);
    return d;
}

TEST(DataSourceDefaults, DescribeTheSampleProduct) {
    const DataSourceInput d;
    EXPECT_EQ(d.kind, DataSourceKind::sgtin);
    EXPECT_EQ(d.rawText, "https://kavelo.example/hello");
    EXPECT_EQ(d.gtin, "80614141123458");
    EXPECT_EQ(d.serial, "6789");
    EXPECT_EQ(d.sgtinFormat, SgtinFormat::digitalLink);
    EXPECT_EQ(d.companyPrefixLength, 7);
    EXPECT_EQ(d.digitalLinkDomain, "https://id.gs1.org");
    EXPECT_EQ(d.gtinLength, 14);
    EXPECT_TRUE(d.serialize);
}

TEST(DataSourceResolve, GivesThePayloadOfTheRecordsOwnFormat) {
    struct Case {
        const char* what;
        DataSourceInput data;
        Opt payload;
        Opt error;
    };
    auto serializeOff = [](SgtinFormat f) {
        DataSourceInput d = product("80614141123458", "6789", f);
        d.serialize = false;
        return d;
    };
    auto withPrefix = [](int length) {
        DataSourceInput d = product("80614141123458", "6789", SgtinFormat::sgtin96);
        d.companyPrefixLength = length;
        return d;
    };
    auto withDomain = [](std::string domain) {
        DataSourceInput d = product("80614141123458");
        d.digitalLinkDomain = std::move(domain);
        return d;
    };
    const Case cases[] = {
        {"default", DataSourceInput{}, kDl + "/21/6789", std::nullopt},
        {"element string", product("80614141123458", "6789", SgtinFormat::elementString), "(01)80614141123458(21)6789",
         std::nullopt},
        {"sgtin-96", product("80614141123458", "6789", SgtinFormat::sgtin96),
         "urn:epc:tag:sgtin-96:1.0614141.812345.6789", std::nullopt},
        {"sgtin-198", product("80614141123458", "A/b", SgtinFormat::sgtin198),
         "urn:epc:tag:sgtin-198:1.0614141.812345.A%2Fb", std::nullopt},
        {"GTIN-13 padded", product(" 4006381333931 "), "https://id.gs1.org/01/04006381333931/21/6789", std::nullopt},
        {"domain with slash", withDomain("https://r.example/"), "https://r.example/01/80614141123458/21/6789",
         std::nullopt},
        {"no serial, element string", serializeOff(SgtinFormat::elementString), "(01)80614141123458", std::nullopt},
        {"no serial, digital link", serializeOff(SgtinFormat::digitalLink), kDl, std::nullopt},
        {"no serial, sgtin-96", serializeOff(SgtinFormat::sgtin96), kDl, std::nullopt},
        {"no serial, sgtin-198", serializeOff(SgtinFormat::sgtin198), kDl, std::nullopt},
        {"leading zero for sgtin-96", product("80614141123458", "0123", SgtinFormat::sgtin96), std::nullopt,
         "SGTIN-96 serial must be digits with no leading zero"},
        {"too big for sgtin-96", product("80614141123458", "274877906944", SgtinFormat::sgtin96), std::nullopt,
         "SGTIN-96 serial exceeds 38 bits (max 274877906943)"},
        {"space for sgtin-198", product("80614141123458", "a b", SgtinFormat::sgtin198), std::nullopt,
         "SGTIN-198 serial has an unsupported character"},
        {"prefix length 5", withPrefix(5), std::nullopt, "GS1 Company Prefix length must be between 6 and 12"},
        {"empty serial", product("80614141123458", ""), std::nullopt, "SGTIN serial must not be empty"},
        {"letters in GTIN", product("8061414112345x"), std::nullopt, "GTIN must be numeric"},
        {"empty GTIN", product(""), std::nullopt, "GTIN must be numeric"},
        {"GTIN of 9 digits", product("123456789"), std::nullopt, "GTIN must be 8, 12, 13 or 14 digits"},
        {"GTIN-12 wrong check digit", product("614141123453"), std::nullopt, "GTIN check digit is invalid"},
        {"free text", freeText("abc"), "abc", std::nullopt},
        {"free text of spaces", freeText("   "), "   ", std::nullopt},
        {"empty free text", freeText(""), std::nullopt, "Enter some text to encode"},
    };
    for (const auto& c : cases) {
        const Resolution r = c.data.resolve();
        EXPECT_EQ(r.payload, c.payload) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
}

TEST(DataSourceEncodeWith, OverridesFormatAndSerial) {
    const DataSourceInput d;
    EXPECT_EQ(d.encodeWith(), kDl + "/21/6789");
    EXPECT_EQ(d.encodeWith(SgtinFormat::elementString, std::string("42")), "(01)80614141123458(21)42");
    EXPECT_EQ(d.encodeWith(std::nullopt, std::string("A B")), kDl + "/21/A%20B");
    EXPECT_THROW(d.encodeWith(SgtinFormat::sgtin96, std::string("007")), FormatError);
    DataSourceInput badPrefix = d;
    badPrefix.companyPrefixLength = 13;
    EXPECT_THROW(badPrefix.encodeWith(SgtinFormat::sgtin198), ArgumentError);
    // Free text ignores the format and appends the serial when one is given.
    const DataSourceInput text = freeText("abc");
    EXPECT_EQ(text.encodeWith(SgtinFormat::sgtin96), "abc");
    EXPECT_EQ(text.encodeWith(SgtinFormat::sgtin96, std::string("0042")), "abc0042");
}

// What each symbology carries. An EAN/UPC symbol carries a GTIN only when it is the same number:
// the GTIN-14 with leading zeros dropped. Anything else would print another company's product.
TEST(DataSourcePayloadFor, EachSymbologyCarriesItsFormOfTheSameProduct) {
    struct Case {
        const char* what;
        DataSourceInput data;
        Symbology symbology;
        Opt payload;
        Opt carryError;
    };
    const DataSourceInput def;
    const DataSourceInput gtin13 = product("4006381333931");
    const DataSourceInput gtin12 = product("614141123452");
    const DataSourceInput gtin8 = product("96385074");
    const DataSourceInput epc = product("80614141123458", "6789", SgtinFormat::sgtin96);
    const Case cases[] = {
        {"default", def, Symbology::qrCode, kDl + "/21/6789", std::nullopt},
        {"default", def, Symbology::dataMatrix, kDl + "/21/6789", std::nullopt},
        {"default", def, Symbology::gs1_128, "(01)80614141123458(21)6789", std::nullopt},
        {"default", def, Symbology::code128, "80614141123458", std::nullopt},
        {"default", def, Symbology::code39, "80614141123458", std::nullopt},
        {"default", def, Symbology::ean13, std::nullopt, "EAN-13 can only carry a GTIN-13: this GTIN-14 starts with 8"},
        {"default", def, Symbology::upcA, std::nullopt, "UPC-A can only carry a GTIN-12: this GTIN-14 starts with 80"},
        {"default", def, Symbology::ean8, std::nullopt,
         "EAN-8 can only carry a GTIN-8: this GTIN-14 starts with 806141"},
        {"sgtin-96", epc, Symbology::qrCode, "urn:epc:tag:sgtin-96:1.0614141.812345.6789", std::nullopt},
        {"sgtin-96", epc, Symbology::gs1_128, "(01)80614141123458(21)6789", std::nullopt},
        {"GTIN-13", gtin13, Symbology::ean13, "4006381333931", std::nullopt},
        {"GTIN-13", gtin13, Symbology::upcA, std::nullopt,
         "UPC-A can only carry a GTIN-12: this GTIN-14 starts with 04"},
        {"GTIN-13", gtin13, Symbology::ean8, std::nullopt,
         "EAN-8 can only carry a GTIN-8: this GTIN-14 starts with 040063"},
        {"GTIN-13", gtin13, Symbology::code128, "04006381333931", std::nullopt},
        {"GTIN-12", gtin12, Symbology::ean13, "0614141123452", std::nullopt},
        {"GTIN-12", gtin12, Symbology::upcA, "614141123452", std::nullopt},
        {"GTIN-12", gtin12, Symbology::ean8, std::nullopt,
         "EAN-8 can only carry a GTIN-8: this GTIN-14 starts with 006141"},
        {"GTIN-8", gtin8, Symbology::ean13, "0000096385074", std::nullopt},
        {"GTIN-8", gtin8, Symbology::upcA, "000096385074", std::nullopt},
        {"GTIN-8", gtin8, Symbology::ean8, "96385074", std::nullopt},
        {"GTIN-8", gtin8, Symbology::gs1_128, "(01)00000096385074(21)6789", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.data.payloadFor(c.symbology), c.payload) << c.what << " / " << label(c.symbology);
        EXPECT_EQ(c.data.carryError(c.symbology), c.carryError) << c.what << " / " << label(c.symbology);
    }
}

TEST(DataSourcePayloadFor, RetailSymbolsNeverChangeTheProduct) {
    // Whatever the GTIN, an EAN/UPC payload read back as a GTIN is the GTIN that was entered; when
    // it cannot be, there is no payload and a reason instead. A generated GTIN never starts with 0,
    // so its length alone says which retail symbols can carry it.
    struct Case {
        int length;
        bool ean13, upcA, ean8;
    };
    const Case cases[] = {
        {8, true, true, true}, {12, true, true, false}, {13, true, false, false}, {14, false, false, false}};
    for (const auto& c : cases) {
        for (int i = 0; i < 50; ++i) {
            const std::string entered = Gtin::generate(c.length);
            const std::string gtin14 = Gtin::normalize14(entered);
            const DataSourceInput d = product(entered);
            const std::pair<Symbology, bool> forms[] = {
                {Symbology::ean13, c.ean13}, {Symbology::upcA, c.upcA}, {Symbology::ean8, c.ean8}};
            for (const auto& [symbology, carries] : forms) {
                const Opt payload = d.payloadFor(symbology);
                ASSERT_EQ(payload.has_value(), carries) << entered << " / " << label(symbology);
                EXPECT_EQ(d.carryError(symbology).has_value(), !carries) << entered << " / " << label(symbology);
                if (payload) {
                    EXPECT_EQ(Gtin::normalize14(*payload), gtin14) << label(symbology);
                }
            }
        }
    }
}

TEST(DataSourcePayloadFor, IdentifierFaultsGiveNoneAndAreNotCarryErrors) {
    // The serial only matters where it is encoded: EAN and Code 128 carry the bare GTIN.
    const DataSourceInput leadingZero = product("4006381333931", "0123", SgtinFormat::sgtin96);
    EXPECT_EQ(leadingZero.payloadFor(Symbology::qrCode), std::nullopt);
    EXPECT_EQ(leadingZero.payloadFor(Symbology::ean13), "4006381333931");
    EXPECT_EQ(leadingZero.payloadFor(Symbology::code128), "04006381333931");
    EXPECT_EQ(leadingZero.payloadFor(Symbology::gs1_128), "(01)04006381333931(21)0123");

    // A bad GTIN: nothing is carried anywhere, and the data source's own message is the one to show.
    const DataSourceInput badGtin = product("614141123453");
    for (const auto& row : kSymbologies) {
        EXPECT_EQ(badGtin.payloadFor(row.value), std::nullopt) << row.label;
        EXPECT_EQ(badGtin.carryError(row.value), std::nullopt) << row.label;
    }
    EXPECT_EQ(badGtin.resolve().error, "GTIN check digit is invalid");
}

TEST(DataSourcePayloadFor, PassesEachItemsSerial) {
    const DataSourceInput d;
    EXPECT_EQ(d.payloadFor(Symbology::qrCode, std::string("6790")), kDl + "/21/6790");
    EXPECT_EQ(d.payloadFor(Symbology::gs1_128, std::string("6790")), "(01)80614141123458(21)6790");
    EXPECT_EQ(d.payloadFor(Symbology::code39, std::string("6790")), "80614141123458");
    EXPECT_EQ(d.payloadFor(Symbology::qrCode, std::string("")), std::nullopt);

    // Free text: every symbology carries the text, with the serial appended when one is given.
    const DataSourceInput text = freeText("abc");
    for (const auto& row : kSymbologies) {
        EXPECT_EQ(text.payloadFor(row.value), "abc") << row.label;
        EXPECT_EQ(text.payloadFor(row.value, std::string("0042")), "abc0042") << row.label;
        EXPECT_EQ(text.carryError(row.value), std::nullopt) << row.label;
    }
    EXPECT_EQ(freeText("").payloadFor(Symbology::qrCode, std::string("0042")), std::nullopt);
}

TEST(DataSourceElementString, FlaggedOnlyWhenWeBuiltOne) {
    struct Case {
        const char* what;
        DataSourceInput data;
        Symbology symbology;
        bool flagged;
    };
    DataSourceInput noSerial = product("80614141123458", "6789", SgtinFormat::elementString);
    noSerial.serialize = false;
    const Case cases[] = {
        {"GS1-128 always", DataSourceInput{}, Symbology::gs1_128, true},
        {"2D element string", product("80614141123458", "6789", SgtinFormat::elementString), Symbology::qrCode, true},
        {"2D element string", product("80614141123458", "6789", SgtinFormat::elementString), Symbology::dataMatrix,
         true},
        {"2D element string without serial", noSerial, Symbology::dataMatrix, true},
        {"2D digital link", DataSourceInput{}, Symbology::qrCode, false},
        {"2D sgtin-96", product("80614141123458", "6789", SgtinFormat::sgtin96), Symbology::qrCode, false},
        {"Code 128", DataSourceInput{}, Symbology::code128, false},
        {"EAN-13", product("4006381333931"), Symbology::ean13, false},
        {"GS1-128 of a bad GTIN", product("80614141123457"), Symbology::gs1_128, false},
        {"free text that looks like one", freeText("(01)80614141123458(21)6789"), Symbology::gs1_128, false},
        {"free text that looks like one", freeText("(01)80614141123458(21)6789"), Symbology::qrCode, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.data.carriesElementString(c.symbology), c.flagged) << c.what;
}

TEST(AppSettingsActiveSymbology, IsTheTwoDSymbologyWheneverTheModeDrawsOne) {
    AppSettings s;
    s.oneDSymbology = Symbology::ean13;
    s.twoDSymbology = Symbology::dataMatrix;
    for (const auto& row : kAppModes) {
        s.mode = row.value;
        EXPECT_EQ(s.activeSymbology(), row.use2D ? Symbology::dataMatrix : Symbology::ean13) << row.name;
    }
}

TEST(AppSettingsSingleConfig, CarriesThePayloadOfTheActiveSymbology) {
    struct Case {
        const char* what;
        AppMode mode;
        Symbology oneD;
        DataSourceInput data;
        std::string expected;
        bool gs1;
    };
    const Case cases[] = {
        {"2D default", AppMode::twoD, Symbology::gs1_128, DataSourceInput{}, kDl + "/21/6789", false},
        {"combo draws the 2D symbol", AppMode::combo, Symbology::gs1_128, DataSourceInput{}, kDl + "/21/6789", false},
        {"GS1-128", AppMode::oneD, Symbology::gs1_128, DataSourceInput{}, "(01)80614141123458(21)6789", true},
        {"Code 39", AppMode::oneD, Symbology::code39, DataSourceInput{}, "80614141123458", false},
        {"EAN-13 of a GTIN-13", AppMode::oneD, Symbology::ean13, product("4006381333931"), "4006381333931", false},
        // The URL the data source resolves to must not end up in an EAN-13.
        {"EAN-13 of a GTIN-14", AppMode::oneD, Symbology::ean13, DataSourceInput{}, "", false},
        {"UPC-A of a GTIN-13", AppMode::oneD, Symbology::upcA, product("4006381333931"), "", false},
        {"QR of an unusable serial", AppMode::twoD, Symbology::gs1_128,
         product("80614141123458", "0123", SgtinFormat::sgtin96), "", false},
        {"bad GTIN", AppMode::oneD, Symbology::code128, product("1"), "", false},
        {"free text in EAN-8", AppMode::oneD, Symbology::ean8, freeText("(01)96385074"), "(01)96385074", false},
        {"empty free text", AppMode::twoD, Symbology::gs1_128, freeText(""), "", false},
    };
    for (const auto& c : cases) {
        AppSettings s;
        s.mode = c.mode;
        s.oneDSymbology = c.oneD;
        s.data = c.data;
        const EncodeConfig config = s.singleConfig();
        EXPECT_EQ(config.symbology, s.activeSymbology()) << c.what;
        EXPECT_EQ(config.data, c.expected) << c.what;
        EXPECT_EQ(config.gs1ElementString, c.gs1) << c.what;
    }
}

// What a scanner reads from the single symbol: the product that was entered, in the form the
// symbology carries (GS1 symbols come back with their symbology identifier and the AIs run together).
TEST(AppSettingsSingleConfig, AScannerReadsTheEnteredProduct) {
    struct Case {
        const char* what;
        AppMode mode;
        Symbology symbology;
        DataSourceInput data;
        std::string decoded;
    };
    const Case cases[] = {
        {"QR digital link", AppMode::twoD, Symbology::qrCode, DataSourceInput{}, kDl + "/21/6789"},
        {"QR element string", AppMode::twoD, Symbology::qrCode,
         product("80614141123458", "6789", SgtinFormat::elementString),
         "]Q3018061414112345821"
         "6789"},
        {"Data Matrix element string", AppMode::twoD, Symbology::dataMatrix,
         product("80614141123458", "6789", SgtinFormat::elementString),
         "]d2018061414112345821"
         "6789"},
        {"Data Matrix EPC URI", AppMode::twoD, Symbology::dataMatrix,
         product("80614141123458", "6789", SgtinFormat::sgtin96), "urn:epc:tag:sgtin-96:1.0614141.812345.6789"},
        {"GS1-128", AppMode::oneD, Symbology::gs1_128, DataSourceInput{},
         "]C1018061414112345821"
         "6789"},
        {"Code 128", AppMode::oneD, Symbology::code128, DataSourceInput{}, "80614141123458"},
        {"free text in QR that looks like GS1", AppMode::twoD, Symbology::qrCode, freeText("(01)96385074"),
         "(01)96385074"},
        {"EAN-13", AppMode::oneD, Symbology::ean13, product("4006381333931"), "]E04006381333931"},
        {"EAN-8", AppMode::oneD, Symbology::ean8, product("96385074"), "]E496385074"},
        {"UPC-A", AppMode::oneD, Symbology::upcA, product("614141123452"), "]E0614141123452"},
    };
    for (const auto& c : cases) {
        AppSettings s;
        s.mode = c.mode;
        (use2D(c.mode) ? s.twoDSymbology : s.oneDSymbology) = c.symbology;
        s.data = c.data;
        const EncodeConfig config = s.singleConfig();
        const Symbol symbol = BarcodeFactory::encode(BarcodeFactory::forConfig(config), config.data);
        EXPECT_EQ(test::decodeSymbol(symbol), c.decoded) << c.what;
    }
}

TEST(AppSettingsSingleConfig, ReadsPrintSettingsThroughTheSafeGetters) {
    AppSettings s;
    s.ecLevel = QrEcLevel::high;
    s.dpi = std::numeric_limits<double>::quiet_NaN();
    s.xDimensionMm = 9;
    s.barHeightMm = 0.2;
    s.logoSideMm = -4;
    s.logoEcBudget = 1;
    const EncodeConfig c = s.singleConfig();
    EXPECT_EQ(c.ecLevel, QrEcLevel::high);
    EXPECT_EQ(c.dpi, 300);
    EXPECT_EQ(c.xDimensionMm, 5);
    EXPECT_EQ(c.barHeightMm, 1);
    EXPECT_EQ(c.logoSideMm, 0);
    EXPECT_EQ(c.logoEcBudget, 0.95);
}

TEST(AppSettingsResolved, IsTheDataSourcesOwnPayload) {
    AppSettings s;
    EXPECT_EQ(s.resolved(), kDl + "/21/6789");
    s.mode = AppMode::oneD;
    s.oneDSymbology = Symbology::ean13;  // the symbology does not change what the data resolves to
    EXPECT_EQ(s.resolved(), kDl + "/21/6789");
    s.data.serial = "";
    EXPECT_EQ(s.resolved(), std::nullopt);
}

}  // namespace
}  // namespace kavelo
