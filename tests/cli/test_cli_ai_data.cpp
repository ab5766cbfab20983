// GS1 data as its users print it, end to end: each project is exported and its symbol decoded the way
// a scanner reads it, so the element string (with its group separators) or the Digital Link is what
// a GS1 scanner reports, not what the encoder was told.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <fstream>
#include <iterator>
#include <string>

#include "render/scan_reader.h"
#include "support/test_support.h"

namespace kavelo {
namespace {

using test::runCli;

std::string write(const std::string& name, const std::string& text) {
    const std::string path = test::tempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<std::string> readsOf(const std::string& png) {
    std::vector<std::string> out;
    for (const ScanRead& r : ScanReader::read(QImage(QString::fromStdString(png)))) out.push_back(r.reported());
    return out;
}

constexpr char GS = '\x1d';

TEST(CliAiData, EveryUseDecodesToItsElementStringOrDigitalLink) {
    struct Case {
        const char* name;
        std::string project;
        std::vector<std::string> reads;  // as a scanner set up for GS1 reports them
        std::string log;                 // `kavelo-cli log`
    };
    const std::string product = R"("gtin":"09506000134352","serial":"ABC123")";
    const Case cases[] = {
        {"EU pharma pack: (01)(17)(10)(21) in a GS1 DataMatrix, the fixed-length expiry first",
         R"({"workspace":{"mode":"twoD","twoDSymbology":"dataMatrix"},"data":{"sgtinFormat":"elementString",)" +
             product + R"(,"attributes":[{"ai":"10","value":"LOT42"},{"ai":"17","value":"270331"}]}})",
         {std::string("]d2010950600013435217270331") + "10LOT42" + GS + "21ABC123"},
         "1\t(01)09506000134352(17)270331(10)LOT42(21)ABC123\t(01) GTIN 09506000134352 \u00b7 (17) Expiry date "
         "2027-03-31 \u00b7 (10) Batch or lot number LOT42 \u00b7 (21) Serial number ABC123"},
        {"medical device UDI in GS1-128",
         R"({"workspace":{"mode":"oneD","oneDSymbology":"gs1_128"},"print":{"xDimensionMm":0.25},"data":{)" + product +
             R"(,"attributes":[{"ai":"11","value":"250100"},{"ai":"17","value":"270331"},{"ai":"10","value":"LOT42"}]}})",
         {std::string("]C1010950600013435211250100172703311") + "0LOT42" + GS + "21ABC123"},
         "1\t(01)09506000134352(11)250100(17)270331(10)LOT42(21)ABC123\t(01) GTIN 09506000134352 \u00b7 (11) "
         "Production date 2025-01 \u00b7 (17) Expiry date 2027-03-31 \u00b7 (10) Batch or lot number LOT42 \u00b7 "
         "(21) Serial number ABC123"},
        {"retail 2D: a Digital Link QR with the lot and serial in the path and the expiry in the query",
         R"({"workspace":{"mode":"twoD"},"data":{"sgtinFormat":"digitalLink",)" + product +
             R"(,"attributes":[{"ai":"17","value":"270331"},{"ai":"10","value":"LOT42"}]}})",
         {"https://id.gs1.org/01/09506000134352/10/LOT42/21/ABC123?17=270331"},
         "1\thttps://id.gs1.org/01/09506000134352/10/LOT42/21/ABC123?17=270331\t(01) GTIN 09506000134352 \u00b7 "
         "(10) Batch or lot number LOT42 \u00b7 (21) Serial number ABC123 \u00b7 (17) Expiry date 2027-03-31"},
        {"logistic label: the SSCC in GS1-128, its check digit computed",
         R"({"workspace":{"mode":"oneD","oneDSymbology":"gs1_128"},"print":{"xDimensionMm":0.495},)"
         R"("data":{"kind":"sscc","sscc":"10614141234567890","attributes":[{"ai":"400","value":"PO-77"}]}})",
         {std::string("]C100106141412345678908400PO-77")},
         "1\t(00)106141412345678908(400)PO-77\t(00) SSCC 106141412345678908 \u00b7 (400) Customer's purchase order "
         "number PO-77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = write("p.kavelo", c.project);
        const std::string png = test::tempDir() + "/out.png";
        const auto exported = runCli({"export", p, "--png", png});
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        EXPECT_EQ(readsOf(png), c.reads);
        const auto log = runCli({"log", p});
        EXPECT_EQ(log.exitCode, 0) << log.err;
        EXPECT_EQ(log.out, c.log);
        const auto verified = runCli({"verify", png, "--project", p});
        EXPECT_EQ(verified.exitCode, 0) << verified.err;
    }
}

// A value that breaks its AI's rule is refused by the readout, every export and the run, in the same
// words: the AI, its title and the rule.
TEST(CliAiData, ARuleBrokenAnywhereRefusesEveryExportNamingTheAi) {
    struct Case {
        const char* name;
        std::string data;
        std::string reason;
    };
    const Case cases[] = {
        {"31 April", R"("attributes":[{"ai":"17","value":"270431"}])",
         "AI 17 (Expiry date): 270431 is not a date: April has 30 days"},
        {"a lot with a character GS1 does not allow", R"("attributes":[{"ai":"10","value":"L\u00e9T"}])",
         "AI 10 (Batch or lot number)"},
        {"an SSCC with a wrong check digit", R"("kind":"sscc","sscc":"106141412345678909")",
         "AI 00 (SSCC): 106141412345678909 has a wrong check digit; it should end in 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string mode : {"twoD", "combo", "twoDSerial"}) {
            const std::string p =
                write("bad.kavelo", R"({"workspace":{"mode":")" + mode + R"("},"data":{)" + c.data + "}}");
            const std::string readout = runCli({"readout", p}).out;
            EXPECT_NE(readout.find(c.reason), std::string::npos) << mode << "\n" << readout;
            const std::string out = test::tempDir() + "/bad.pdf";
            const auto r = runCli({"export", p, "--pdf", out});
            EXPECT_EQ(r.exitCode, 1) << mode;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << mode << "\n" << r.err;
            EXPECT_FALSE(std::ifstream(out).good()) << mode;
        }
    }
}

// An SSCC run counts the serial reference; each item has its own check digit, and counting never
// reaches the company prefix.
TEST(CliAiData, AnSsccRunCountsTheSerialReference) {
    const std::string run = write("run.kavelo", R"({"workspace":{"mode":"oneDSerial","oneDSymbology":"gs1_128"},)"
                                                R"("data":{"kind":"sscc","sscc":"10614141999999998"},)"
                                                R"("serialization":{"count":2}})");
    EXPECT_EQ(runCli({"log", run}).out,
              "1\t(00)106141419999999984\t(00) SSCC 106141419999999984\n"
              "2\t(00)106141419999999991\t(00) SSCC 106141419999999991");
    const std::string over = write("over.kavelo", R"({"workspace":{"mode":"oneDSerial","oneDSymbology":"gs1_128"},)"
                                                  R"("data":{"kind":"sscc","sscc":"10614141999999998"},)"
                                                  R"("serialization":{"count":3}})");
    const auto r = runCli({"log", over});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the serial reference has run out of digits"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kavelo

namespace kavelo {
namespace {

// An EU pack prints the lines a pharmacist reads under its code, each on a line of its own in every
// writer, and the code still carries the whole element string.
TEST(CliAiData, ThePharmaBlockPrintsOneLinePerItem) {
    const std::string p = write("pharma.kavelo", R"({"workspace":{"mode":"twoD","twoDSymbology":"dataMatrix"},)"
                                                 R"("print":{"hri":"pharma"},"rulers":{"inExports":false},)"
                                                 R"("data":{"sgtinFormat":"elementString","gtin":"09506000134352",)"
                                                 R"("serial":"ABC123","attributes":[{"ai":"17","value":"270331"},)"
                                                 R"({"ai":"10","value":"LOT42"}]}})");
    const std::string svg = test::tempDir() + "/pharma.svg";
    ASSERT_EQ(runCli({"export", p, "--svg", svg}).exitCode, 0);
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::size_t at = 0;
    for (const std::string line : {"PC: 09506000134352", "SN: ABC123", "Lot: LOT42", "EXP: 270331"}) {
        const std::size_t found = text.find(">" + line + "</text>", at);
        EXPECT_NE(found, std::string::npos) << line;
        at = found == std::string::npos ? at : found;
    }
    const std::string png = test::tempDir() + "/pharma.png";
    ASSERT_EQ(runCli({"export", p, "--png", png}).exitCode, 0);
    EXPECT_EQ(readsOf(png), std::vector<std::string>{"]d201095060001343521727033110LOT42\x1d"
                                                     "21ABC123"});
}

}  // namespace
}  // namespace kavelo
