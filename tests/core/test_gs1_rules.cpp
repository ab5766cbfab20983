#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/compose/batch_build.h"
#include "core/compose/serial_log.h"
#include "core/errors.h"
#include "core/gs1/gs1_rules.h"
#include "core/gs1/sgtin.h"
#include "core/sizing/sizer.h"
#include "core/state/workspace.h"
#include "core/symbols/barcode_factory.h"
#include "support/test_support.h"

namespace kavelo {
namespace {

constexpr const char* kGtin = "80614141123458";

bool mentions(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

TEST(Gs1Rules, SerialIsOneToTwentyCharactersOfSet82) {
    struct Case {
        std::string serial;
        std::optional<std::string> problem;  // a part of the message, none when valid
    };
    const Case cases[] = {
        {std::string(20, 'A'), std::nullopt},
        {std::string(21, 'A'), "has 21"},
        {"", "it is empty"},
        {"!\"%&'()*+,-./09:;<=>", std::nullopt},  // the punctuation marks of the set
        {"?AZ_az", std::nullopt},
        {"a b", "U+0020 in \"a b\""},
        {"a#b", "'#'"},
        {"a~b", "'~'"},
        {"caf\u00e9", "U+00E9"},
    };
    for (const auto& c : cases) {
        const auto p = gs1::serialProblem(c.serial);
        if (!c.problem) {
            EXPECT_FALSE(p) << c.serial << ": " << *p;
        } else {
            ASSERT_TRUE(p) << c.serial;
            EXPECT_NE(p->find(*c.problem), std::string::npos) << *p;
        }
    }
}

TEST(Gs1Rules, GtinNeedsFourteenDigitsAndItsCheckDigit) {
    EXPECT_FALSE(gs1::gtinProblem(kGtin));
    const auto wrong = gs1::gtinProblem("80614141123459");
    ASSERT_TRUE(wrong);
    EXPECT_NE(wrong->find("should end in 8"), std::string::npos) << *wrong;
    EXPECT_TRUE(gs1::gtinProblem("8061414112345"));
    EXPECT_TRUE(gs1::gtinProblem("8061414112345x"));
}

TEST(Gs1Rules, Gs1_128HoldsFortyEightDataCharacters) {
    // (01) + 14 digits + (21) = 18 characters, the serial the rest; 21 is last, so no separator.
    const auto problems = [](std::size_t serialLength) {
        const auto fields = splitElementString(std::string("(01)") + kGtin + "(21)" + std::string(serialLength, '1'),
                                               ElementStringLayout::product);
        return gs1::elementStringProblems(fields, gs1::kGs1_128MaxDataChars, "GS1-128");
    };
    EXPECT_FALSE(mentions(problems(30), "at most 48"));
    EXPECT_TRUE(mentions(problems(31), "needs 49"));
    // A variable-length AI that is not last needs a separator; AI 01 has a predefined length.
    EXPECT_EQ(gs1::elementStringDataLength({{"01", kGtin}, {"21", "12"}}), 20u);
    EXPECT_EQ(gs1::elementStringDataLength({{"21", "12"}, {"01", kGtin}}), 21u);
    // Without a limit, only the fields' own rules.
    EXPECT_EQ(gs1::elementStringProblems({{"01", "80614141123459"}, {"21", "a b"}}).size(), 2u);
}

TEST(Gs1Rules, DigitalLinkPath) {
    struct Case {
        std::string url;
        std::optional<std::string> problem;  // a part of the first message; none when valid
    };
    const std::string dl = "https://id.gs1.org/01/09506000134352";
    const Case cases[] = {
        // Valid: key alone, qualifiers in their order, query attributes, a path of the domain's own.
        {"https://id.gs1.org/01/80614141123458/21/6789", std::nullopt},
        {"https://id.gs1.org/01/80614141123458", std::nullopt},
        {"http://example.com/shop/01/80614141123458/21/A%2Fb", std::nullopt},
        {dl + "/10/LOT42/21/ABC123?17=270331", std::nullopt},
        {dl + "/22/2A/10/LOT42/21/ABC123", std::nullopt},
        {dl + "/10/LOT42", std::nullopt},
        {dl + "/235/TPX-0001", std::nullopt},
        {dl + "/21/ABC123?17=270331&3103=000525", std::nullopt},
        {dl + "/21/ABC123?17=270331#print", std::nullopt},  // the fragment is cut
        {dl + "?17=270331", std::nullopt},
        {dl + "#top", std::nullopt},
        {dl + "/21/ABC123?linkType=gs1:pip&17=270331", std::nullopt},  // a parameter of the link's own
        {dl + "/21/ABC123/", std::nullopt},                            // a trailing slash is tolerated
        {"https://example.com/01/shop/01/09506000134352/21/01", std::nullopt},
        {"HTTPS://ID.GS1.ORG/01/09506000134352", std::nullopt},
        {"https://id.gs1.org/00/106141412345678908", std::nullopt},
        {dl + "/21/A%21%2A%27%28%29", std::nullopt},  // escaped ! * ' ( ) decode into set 82
        // Scheme and characters.
        {"ftp://id.gs1.org/01/80614141123458", "https://"},
        {"hTTps://id.gs1.org/01/09506000134352", "all lower or all upper case"},
        {dl + "/21/A<B", "'<' may not stand in a URI"},
        {dl + "/21/A\"B", "'\"' may not stand in a URI"},
        {dl + "/21/A B", "U+0020 may not stand in a URI"},
        {dl + "/21/caf\xC3\xA9", "U+00E9 may not stand in a URI"},
        {dl + "/21/A[1]", "'[' may only stand in the host"},
        {"https://[2001:db8::1]/01/09506000134352", std::nullopt},
        {dl + "#a#b", "a second '#'"},
        {"https://id.gs1.org/01/80614141123458/21/a%2", "\"%2\" is a broken percent-escape"},
        {dl + "?17=27%G1", "\"%G1\" is a broken percent-escape"},
        {"https:///01/80614141123458", "domain"},
        // Path: key, values, qualifiers and their order.
        {"https://id.gs1.org/01/80614141123459/21/6789",
         "Digital Link: AI 01 (GTIN): 80614141123459 has a wrong check digit; it should end in 8"},
        {"https://id.gs1.org/01/0614141123458/21/6789", "14 digits"},
        {"https://id.gs1.org/01/80614141123458/21/a%20b", "AI 21 (Serial number): a space is not in GS1"},
        {"https://id.gs1.org/01/80614141123458/21/" + std::string(21, 'x'), "has 21"},
        {"https://id.gs1.org/21/6789", "must end in /01/"},
        {"https://id.gs1.org/gtin/09506000134352", "must end in /01/"},
        {dl + "/10/" + std::string(21, 'L'), "Digital Link: AI 10 (Batch or lot number) must hold 1 to 20 characters"},
        {dl + "/10/LOT%2342", "Digital Link: AI 10 (Batch or lot number): '#' is not in GS1 character set 82"},
        {dl + "/22/" + std::string(21, 'V'), "Digital Link: AI 22 (Consumer product variant) must hold 1 to 20"},
        {dl + "/235/" + std::string(28, 'T'), std::nullopt},
        {dl + "/235/" + std::string(29, 'T'),
         "AI 235 (Third-party controlled serialised extension of GTIN) must "
         "hold 1 to 28 characters"},
        {dl + "/21/ABC/10/LOT42", "Digital Link: AI 10 (Batch or lot number) must come before AI 21 (Serial number)"},
        {dl + "/10/LOT42/22/2A", "AI 22 (Consumer product variant) must come before AI 10"},
        {dl + "/10/A/10/B", "AI 10 (Batch or lot number) appears twice in the path"},
        {dl + "/21/ABC/235/TPX", "AI 235 (Third-party controlled serialised extension of GTIN) stands alone"},
        {"https://id.gs1.org/00/106141412345678909",
         "Digital Link: AI 00 (SSCC): 106141412345678909 has a wrong "
         "check digit; it should end in 8"},
        {"https://id.gs1.org/00/10614141234567890", "AI 00 (SSCC) must be 18 digits"},
        {"https://id.gs1.org/00/106141412345678908/21/1", "AI 00 (SSCC) takes no qualifiers"},
        // Query: AI attributes, once each, not the path's qualifiers.
        {dl + "/21/ABC?17=270331&17=270401", "AI 17 (Expiry date) is given twice"},
        {dl + "/21/ABC?21=DEF", "AI 21 (Serial number) is given twice"},
        {dl + "?10=LOT42", "AI 10 (Batch or lot number) belongs in the path"},
        {dl + "?17", "AI 17 (Expiry date) has no value"},
        {dl + "?17=", "AI 17"},
        {dl + "?99999=1", "AI 99999 is not a GS1 Application Identifier"},
        {dl + "?240=A+B",
         "AI 240 (Additional product identification): a space is not"},  // a "+" in the query is a space
    };
    for (const auto& c : cases) {
        const auto p = gs1::digitalLinkProblems(c.url);
        if (!c.problem) {
            EXPECT_TRUE(p.empty()) << c.url << ": " << p.front();
        } else {
            EXPECT_TRUE(mentions(p, *c.problem)) << c.url << (p.empty() ? "" : ": " + p.front());
            for (const std::string& line : p) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
    }
    // An SSCC link's batch of contents is a query attribute, not a qualifier, and needs the contents'
    // GTIN (AI 02) beside it, as any AI's requisites.
    const std::string sscc = "https://id.gs1.org/00/106141412345678908";
    EXPECT_TRUE(gs1::digitalLinkProblems(sscc + "?02=09506000134352&37=12&10=LOT42").empty());
    EXPECT_TRUE(mentions(gs1::digitalLinkProblems(sscc + "?10=LOT42"),
                         "Digital Link: AI 10 (Batch or lot number) requires AI 01 (GTIN)"));
    EXPECT_TRUE(mentions(gs1::digitalLinkProblems(sscc + "?01=09506000134352"), "AI 01 (GTIN) is a key"));
}

TEST(Gs1Rules, DigitalLinkFieldsAreKeyQualifiersThenAttributes) {
    using F = std::vector<AiField>;
    EXPECT_EQ(gs1::digitalLinkFields("https://id.gs1.org/01/09506000134352/10/LOT42/21/ABC123?17=270331"),
              (F{{"01", "09506000134352"}, {"10", "LOT42"}, {"21", "ABC123"}, {"17", "270331"}}));
    // The domain's own path, escapes decoded, "+" a space in the query only, other parameters and the
    // fragment left out.
    EXPECT_EQ(gs1::digitalLinkFields("http://example.com/01/shop/01/09506000134352/21/A%2Fb+c?x=1&3103=000525;"
                                     "17=27+03#17=991231"),
              (F{{"01", "09506000134352"}, {"21", "A/b+c"}, {"3103", "000525"}, {"17", "27 03"}}));
    EXPECT_EQ(gs1::digitalLinkFields("https://id.gs1.org/00/106141412345678908"), (F{{"00", "106141412345678908"}}));
    EXPECT_TRUE(gs1::digitalLinkFields("https://id.gs1.org/21/6789").empty());
    EXPECT_TRUE(gs1::digitalLinkFields("mailto:01/09506000134352").empty());
}

// The builder puts the key and AI 01's qualifiers in the path in their order whatever order they come
// in, everything else in the query as given; its links pass the check and read back as their fields.
TEST(Gs1Rules, BuildDigitalLinkPutsEachAiInItsPlace) {
    struct Case {
        std::vector<AiField> fields;
        std::string link;
    };
    const Case cases[] = {
        {{{"01", "09506000134352"}, {"17", "270331"}, {"21", "ABC123"}, {"10", "LOT42"}, {"3103", "000525"}},
         "https://id.gs1.org/01/09506000134352/10/LOT42/21/ABC123?17=270331&3103=000525"},
        {{{"21", "A/b%c!"}, {"22", "V1"}, {"01", "09506000134352"}},
         "https://id.gs1.org/01/09506000134352/22/V1/21/A%2Fb%25c%21"},
        {{{"01", "09506000134352"}, {"235", "TPX*1"}}, "https://id.gs1.org/01/09506000134352/235/TPX%2A1"},
        {{{"00", "106141412345678908"}, {"02", "09506000134352"}, {"10", "LOT42"}, {"37", "12"}},
         "https://id.gs1.org/00/106141412345678908?02=09506000134352&10=LOT42&37=12"},
    };
    for (const Case& c : cases) {
        const std::string link = gs1::buildDigitalLink("https://id.gs1.org/", c.fields);
        EXPECT_EQ(link, c.link);
        const auto problems = gs1::digitalLinkProblems(link);
        EXPECT_TRUE(problems.empty()) << link << ": " << problems.front();
        const auto back = gs1::digitalLinkFields(link);
        EXPECT_TRUE(std::is_permutation(back.begin(), back.end(), c.fields.begin(), c.fields.end())) << link;
    }
    for (const std::vector<AiField>& bad : std::vector<std::vector<AiField>>{
             {{"10", "LOT42"}},
             {{"01", "09506000134352"}, {"00", "106141412345678908"}},
             {{"01", "09506000134352"}, {"21", "1"}, {"21", "2"}},
             {{"01", "09506000134352"}, {"21", "1"}, {"235", "2"}},
         })
        EXPECT_THROW(gs1::buildDigitalLink("https://id.gs1.org", bad), FormatError) << bad.front().ai;
    // The product's own link is the builder's.
    EXPECT_EQ(Sgtin(kGtin, "A!1").toDigitalLink("https://id.gs1.org"),
              gs1::buildDigitalLink("https://id.gs1.org", {{"01", kGtin}, {"21", "A!1"}}));
}

// Worked examples: the EPC Tag Data Standard's own, the rest computed independently bit by bit.
TEST(EpcBinary, Sgtin96TagUriToHex) {
    const std::pair<const char*, const char*> cases[] = {
        {"urn:epc:tag:sgtin-96:3.0614141.812345.6789", "3074257BF7194E4000001A85"},
        {"urn:epc:tag:sgtin-96:1.0614141.812345.6789", "3034257BF7194E4000001A85"},
        {"urn:epc:tag:sgtin-96:1.061414112345.8.274877906943", "3020393243F1663FFFFFFFFF"},
        {"urn:epc:tag:sgtin-96:0.061414.1234567.1", "30183BF984B5A1C000000001"},
    };
    for (const auto& [uri, hex] : cases) EXPECT_EQ(Sgtin::epcBinaryHex(uri), hex) << uri;
    EXPECT_EQ(Sgtin(kGtin, "6789").toEpcBinaryHex(7), "3034257BF7194E4000001A85");

    for (const char* bad : {"urn:epc:tag:sgtin-96:1.0614141.812345.274877906944",
                            "urn:epc:tag:sgtin-96:1.0614141.812345.0123", "urn:epc:tag:sgtin-198:1.0614141.812345.6789",
                            "urn:epc:tag:sgtin-96:8.0614141.812345.6789", "urn:epc:tag:sgtin-96:1.06141.81234567.6789",
                            "urn:epc:tag:sgtin-96:1.0614141.81234.6789", "urn:epc:tag:sgtin-96:1.0614141.812345"})
        EXPECT_THROW(Sgtin::epcBinaryHex(bad), FormatError) << bad;
}

TEST(EpcBinary, LogTextHasTheBinaryBesideEachSgtin96Entry) {
    EXPECT_EQ(fullLogText({"urn:epc:tag:sgtin-96:1.0614141.812345.6789", "https://id.gs1.org/01/80614141123458"}),
              "1\turn:epc:tag:sgtin-96:1.0614141.812345.6789\t3034257BF7194E4000001A85\n"
              "2\thttps://id.gs1.org/01/80614141123458");
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.batchCount = 2;
    s.data.sgtinFormat = SgtinFormat::sgtin96;
    s.data.serial = "274877906942";
    Workspace ws(s);
    EXPECT_EQ(fullLogText(*ws.serialLog.get()),
              "1\turn:epc:tag:sgtin-96:1.0614141.812345.274877906942\t3034257BF7194E7FFFFFFFFE\n"
              "2\turn:epc:tag:sgtin-96:1.0614141.812345.274877906943\t3034257BF7194E7FFFFFFFFF");
}

// What a phone reads from the printed QR Code is the link as built, and the fields come back from it
// whole: the escapes of ! * ' ( ) and the slash survive the symbol and the decoder.
TEST(Gs1Rules, ABuiltLinkScansBackToItsFields) {
    const std::vector<AiField> fields{
        {"01", "09506000134352"}, {"10", "L(1)/2"}, {"21", "A!*'b"}, {"17", "270331"}, {"3103", "000525"}};
    EncodeConfig qr;
    qr.symbology = Symbology::qrCode;
    qr.data = gs1::buildDigitalLink("https://id.gs1.org", fields);
    EXPECT_EQ(qr.data, "https://id.gs1.org/01/09506000134352/10/L%281%29%2F2/21/A%21%2A%27b?17=270331&3103=000525");
    const std::string read = test::decodeSymbol(BarcodeFactory::encode(BarcodeFactory::forConfig(qr), qr.data));
    EXPECT_EQ(read, qr.data);
    EXPECT_TRUE(gs1::digitalLinkProblems(read).empty());
    EXPECT_EQ(gs1::digitalLinkFields(read), fields);
}

AppSettings run(AppMode mode, SgtinFormat format, const std::string& serial, int count) {
    AppSettings s;
    s.mode = mode;
    s.data.sgtinFormat = format;
    s.data.serial = serial;
    s.batchCount = count;
    s.batchCopies = count;
    return s;
}

// A run is refused when any item breaks its encoding or a GS1 rule; the reason names the first such item,
// and the readout, the log and buildBatchFor agree.
TEST(RunProblem, TheWholeRunIsCheckedAndTheFirstBadItemNamed) {
    const std::string twentyMinusTwo(18, 'S');
    struct Case {
        const char* name;
        AppSettings settings;
        std::optional<std::string> problem;  // the start of the reason; none when the run prints
    };
    const Case cases[] = {
        {"sgtin-96 last serial fits", run(AppMode::twoDSerial, SgtinFormat::sgtin96, "274877906942", 2), std::nullopt},
        {"sgtin-96 over 38 bits at the last item", run(AppMode::twoDSerial, SgtinFormat::sgtin96, "274877906942", 3),
         "Item 3 of 3 (serial 274877906944): SGTIN-96 serial exceeds 38 bits"},
        {"sgtin-96 leading zero", run(AppMode::twoDSerial, SgtinFormat::sgtin96, "0001", 2),
         "Item 1 of 2 (serial 0001): SGTIN-96 serial must be digits with no leading zero"},
        {"sgtin-198 counter stays at 20", run(AppMode::twoDSerial, SgtinFormat::sgtin198, twentyMinusTwo + "90", 10),
         std::nullopt},
        {"sgtin-198 counter grows past 20", run(AppMode::twoDSerial, SgtinFormat::sgtin198, twentyMinusTwo + "98", 3),
         "Item 3 of 3 (serial " + twentyMinusTwo + "100): SGTIN-198 serial must be 20 characters or fewer"},
        {"element string counter grows past 20",
         run(AppMode::twoDSerial, SgtinFormat::elementString, twentyMinusTwo + "99", 2),
         "Item 2 of 2 (serial " + twentyMinusTwo + "100): AI 21 (Serial number) must hold 1 to 20 characters"},
        {"digital link counter grows past 20",
         run(AppMode::twoDSerial, SgtinFormat::digitalLink, twentyMinusTwo + "99", 2),
         "Item 2 of 2 (serial " + twentyMinusTwo + "100): Digital Link: AI 21"},
        {"gs1-128 serial outside set 82", run(AppMode::oneDSerial, SgtinFormat::digitalLink, "A B1", 2),
         "Item 1 of 2 (serial A B1): AI 21 (Serial number): a space is not in GS1 character set 82"},
        {"combined run, both symbols checked", run(AppMode::comboSerial, SgtinFormat::sgtin96, "A#1", 2),
         "Item 1 of 2 (serial A#1): AI 21"},
        {"free text is not GS1",
         [] {
             AppSettings s = run(AppMode::twoDSerial, SgtinFormat::digitalLink, "a b 1", 2);
             s.data.kind = DataSourceKind::rawText;
             return s;
         }(),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = runProblem(c.settings);
        const auto batch = buildBatchFor(c.settings);
        Workspace ws(c.settings);
        const auto& warnings = ws.readout.get()->warnings;
        if (!c.problem) {
            EXPECT_FALSE(problem) << *problem;
            EXPECT_TRUE(batch);
            EXPECT_FALSE(mentions(warnings, "Item "));
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->rfind(*c.problem, 0), 0u) << *problem;
        EXPECT_FALSE(batch);
        EXPECT_EQ(warnings, std::vector<std::string>{*problem});
        EXPECT_TRUE(ws.serialLog.get()->empty());
    }
}

TEST(Gs1Checks, SizerAndReadoutWarnBeforeAnythingPrints) {
    // The sizer checks an element string it is given, 2D or 1D.
    PrintFields print;
    const auto sized = [&print](Symbology sym, const std::string& serial) {
        return Sizer::compute(
            EncodeConfig::of(sym, std::string("(01)") + kGtin + "(21)" + serial, true, print, PrintUse::ownKind));
    };
    EXPECT_TRUE(mentions(sized(Symbology::qrCode, "a b").warnings, "character set 82"));
    EXPECT_TRUE(mentions(sized(Symbology::dataMatrix, std::string(21, '1')).warnings, "has 21"));
    EXPECT_FALSE(mentions(sized(Symbology::qrCode, std::string(20, '1')).warnings, "AI 21"));
    EXPECT_TRUE(mentions(sized(Symbology::gs1_128, std::string(31, '1')).warnings, "at most 48"));
    EXPECT_FALSE(mentions(sized(Symbology::gs1_128, std::string(30, '1')).warnings, "at most 48"));
    // Text that merely looks like an element string is not checked.
    EXPECT_FALSE(
        mentions(Sizer::compute(EncodeConfig::of(Symbology::qrCode, "(01)1(21)a b", false, print)).warnings, "AI"));

    // The readout of a single symbol, in every form that carries GS1 data, says it once.
    struct Case {
        AppMode mode;
        SgtinFormat format;
        std::string serial;
        std::string gtin;
        std::string problem;  // how the warning starts
    };
    const Case cases[] = {
        {AppMode::twoD, SgtinFormat::elementString, "a b", kGtin, "AI 21 (Serial number): a space is not in"},
        {AppMode::twoD, SgtinFormat::digitalLink, "a b", kGtin, "Digital Link: AI 21"},
        {AppMode::oneD, SgtinFormat::digitalLink, "a b", kGtin, "AI 21 (Serial number): a space is not in"},
        {AppMode::combo, SgtinFormat::digitalLink, std::string(21, '1'), kGtin,
         "Digital Link: AI 21 (Serial number) must hold"},
        {AppMode::twoD, SgtinFormat::sgtin96, "274877906944", kGtin, "SGTIN-96 serial exceeds 38 bits"},
        {AppMode::twoD, SgtinFormat::digitalLink, "1", "80614141123459", "GTIN check digit is invalid"},
    };
    for (const auto& c : cases) {
        AppSettings s;
        s.mode = c.mode;
        s.oneDSymbology = Symbology::gs1_128;
        s.data.sgtinFormat = c.format;
        s.data.serial = c.serial;
        s.data.gtin = c.gtin;
        Workspace ws(s);
        const auto& warnings = ws.readout.get()->warnings;
        int count = 0;
        for (const auto& w : warnings) count += w.rfind(c.problem, 0) == 0;
        EXPECT_EQ(count, 1) << name(c.mode) << " " << name(c.format) << " " << c.serial << " → "
                            << (warnings.empty() ? "(none)" : warnings.front());
    }
    EXPECT_TRUE(Workspace().readout.get()->warnings.empty());
}

}  // namespace
}  // namespace kavelo
