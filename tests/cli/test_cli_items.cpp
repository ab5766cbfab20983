// Runs from the serial lists users get: `--items` makes a list the run's source, a broken list is refused
// with every problem on its own line and nothing written, and a printed list run scans back to the
// list's own serials.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/export_support.h"
#include "support/test_support.h"

namespace kavelo {
namespace {

using test::runCli;

std::string write(const std::string& dir, const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A Data Matrix run of GS1 element strings with an expiry date from the project.
const std::string kProject =
    R"({"workspace":{"mode":"twoDSerial","twoDSymbology":"dataMatrix"},"print":{"dpi":600,"xDimensionMm":0.5},)"
    R"("data":{"kind":"sgtin","gtin":"09506000134352","serial":"1","sgtinFormat":"elementString",)"
    R"("attributes":[{"ai":"17","value":"270331"}]},"rulers":{"inExports":false}})";

TEST(CliItems, ABrokenListIsRefusedWithEveryProblemAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::string list;
        std::vector<std::string> problems;  // without the list's path in front
    };
    const Case cases[] = {
        {"duplicates name the first one's line",
         "serial\nA1\nB2\nA1\nB2\n",
         {":4: duplicate serial A1 (first on line 2)", ":5: duplicate serial B2 (first on line 3)"}},
        {"rows that break the GS1 rules, too many fields, an empty row in the middle",
         "serial;17\nA1;270331\nA2;271301\nA3;270331;X\n\nA5;270331\n",
         {":3: AI 17 (Expiry date): 271301 is not a date: there is no month 13",
          ":4: 3 fields where the header names 2", ":5: empty row"}},
        {"a column the data source does not use",
         "serial\tsscc\nA1\t106141412345678908\n",
         {":1: column \"sscc\" is not used by the data source (GS1)"}},
    };
    for (const Case& c : cases) {
        const std::string dir = test::tempDir();
        const std::string project = write(dir, "p.kavelo", kProject);
        const std::string list = write(dir, "items.csv", c.list);
        std::vector<std::string> expected;
        for (const std::string& p : c.problems) expected.push_back(list + p);

        const auto log = runCli({"log", project, "--items", list});
        EXPECT_EQ(log.exitCode, 1) << c.name;
        EXPECT_EQ(log.out, "") << c.name;
        EXPECT_EQ(linesOf(log.err), expected) << c.name;

        const std::string outDir = dir + "/out";
        std::filesystem::create_directory(outDir);
        for (const char* kind : {"--pdf", "--png"}) {
            const auto exported = runCli({"export", project, "--items", list, kind, outDir + "/run"});
            EXPECT_EQ(exported.exitCode, 1) << c.name << " " << kind;
            EXPECT_EQ(linesOf(exported.err), expected) << c.name << " " << kind;
        }
        EXPECT_TRUE(std::filesystem::is_empty(outDir)) << c.name << ": the refused export wrote a file";

        // The readout counts the problems and names the first few.
        const auto readout = runCli({"readout", project, "--items", list});
        EXPECT_EQ(readout.exitCode, 0) << c.name;
        EXPECT_NE(readout.out.find(c.problems.size() == 1 ? expected.front()
                                                          : "The list is refused, so nothing prints: " +
                                                                std::to_string(expected.size()) + " problems"),
                  std::string::npos)
            << c.name << "\n"
            << readout.out;
    }

    // A list that is not there refuses the run; it never prints an empty one.
    const std::string dir = test::tempDir();
    const auto missing =
        runCli({"export", write(dir, "p.kavelo", kProject), "--items", dir + "/none.csv", "--pdf", dir + "/run.pdf"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("The run's list cannot be read, so nothing prints. Could not read " + dir + "/none.csv"),
              std::string::npos)
        << missing.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/run.pdf"));
}

TEST(CliItems, AListFromStandardInputAndTheUsageErrors) {
    const std::string dir = test::tempDir();
    const std::string project = write(dir, "p.kavelo", kProject);
    const auto piped = runCli({"log", project, "--items", "-"}, "\xEF\xBB\xBFserial\r\nX1\r\nX2\r\n");
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out,
              "1\t(01)09506000134352(17)270331(21)X1\t(01) GTIN 09506000134352 \u00b7 (17) Expiry date 2027-03-31 "
              "\u00b7 (21) Serial number X1\n2\t(01)09506000134352(17)270331(21)X2\t(01) GTIN 09506000134352 "
              "\u00b7 (17) Expiry date 2027-03-31 \u00b7 (21) Serial number X2");
    const auto refused = runCli({"log", project, "--items", "-"}, "serial\nX1\nX1\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "standard input:3: duplicate serial X1 (first on line 2)\n");

    const auto both = runCli({"log", "-", "--items", "-"}, kProject);
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("the project and the list cannot both be read from standard input (-)"), std::string::npos);
    const auto single = runCli({"log", write(dir, "single.kavelo", R"({"workspace":{"mode":"twoD"}})"), "--items",
                                write(dir, "l.csv", "serial\nA\n")});
    EXPECT_EQ(single.exitCode, 2);
    EXPECT_NE(single.err.find("--items is for a serialized run"), std::string::npos) << single.err;
    EXPECT_EQ(runCli({"log", project, "--items"}).exitCode, 2);
}

TEST(CliItems, LogCsvHasEveryAiEachPayloadAndWhereItPrints) {
    const std::string dir = test::tempDir();
    const std::string project = write(dir, "p.kavelo", kProject);
    const std::string list = write(dir, "items.csv", "serial,10\nA1,LOT1\n\"A,2\",\"L\"\"2\"\n");
    const auto csv = runCli({"log", project, "--items", list, "--csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    const std::vector<std::string> lines = linesOf(csv.out);
    ASSERT_EQ(lines.size(), 3u) << csv.out;
    EXPECT_EQ(lines[0], "item,01,17,10,21,dataMatrix,page,x_mm,y_mm\r");
    // Fixed-length fields need no separator; the lot does. The second cell of the first row is one pitch
    // to the right of the first.
    EXPECT_TRUE(
        lines[1].starts_with("1,09506000134352,270331,LOT1,A1,01095060001343521727033110LOT1<GS>21A1,1,"
                             "10.00,10.00\r"))
        << lines[1];
    EXPECT_TRUE(
        lines[2].starts_with("2,09506000134352,270331,\"L\"\"2\",\"A,2\",\"01095060001343521727033110L\"\"2"
                             "<GS>21A,2\",1,"))
        << lines[2];
}

TEST(CliItems, AListRunPrintsAndScansBackToTheListsSerials) {
    const std::string dir = test::tempDir();
    const std::string project = write(dir, "p.kavelo", kProject);
    const std::string list = write(dir, "items.tsv", "21\t10\nQ-17\tL1\nZ9\tL2\nQ-3\tL1\n");
    const std::string pdf = dir + "/run.pdf";
    const auto exported = runCli({"export", project, "--items", list, "--pdf", pdf});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;

    const auto verified = runCli({"verify", pdf, "--project", project, "--items", list});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    for (const char* read : {"]d201095060001343521727033110L1\x1d"
                             "21Q-17",
                             "]d201095060001343521727033110L2\x1d"
                             "21Z9",
                             "]d201095060001343521727033110L1\x1d"
                             "21Q-3"}) {
        std::string shown = read;
        shown.replace(shown.find('\x1d'), 1, "<GS>");
        EXPECT_NE(verified.out.find(shown), std::string::npos) << shown << "\n" << verified.out;
    }
    // The same PDF is not the project's counted run.
    EXPECT_EQ(runCli({"verify", pdf, "--project", project}).exitCode, 1);
}

// A designed label of a row that gives its own lot carries and shows that lot, not the project's.
TEST(CliItems, DesignedLabelsOfAListTakeEachRowsOwnFields) {
    const std::string dir = test::tempDir();
    const std::string project =
        write(dir, "label.kavelo",
              R"({"workspace":{"mode":"twoDSerial","twoDSymbology":"dataMatrix","labelOn":true},"print":{"dpi":300},)"
              R"("data":{"kind":"sgtin","gtin":"09506000134352","serial":"1","sgtinFormat":"elementString",)"
              R"("attributes":[{"ai":"10","value":"PROJLOT"}]},"rulers":{"inExports":false},)"
              R"("label":{"wMm":70,"hMm":40,"on":{"twoD":true,"oneD":false,"title":false,"hri":true}}})");
    const std::string list = write(dir, "lots.csv", "serial,10\nS1,LOTA\nS2,LOTB\n");
    const std::string pdf = dir + "/labels.pdf";
    ASSERT_EQ(runCli({"export", project, "--items", list, "--pdf", pdf}).exitCode, 0);
    const std::string text = test::run("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("LOTA/21/S1"), std::string::npos) << text;
    EXPECT_NE(text.find("LOTB/21/S2"), std::string::npos) << text;
    EXPECT_EQ(text.find("PROJLOT"), std::string::npos) << text;
    const auto verified = runCli({"verify", pdf, "--project", project, "--items", list});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_NE(verified.out.find("]d2010950600013435210LOTB<GS>21S2"), std::string::npos) << verified.out;
}

}  // namespace
}  // namespace kavelo
