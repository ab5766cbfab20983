#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/test_support.h"

namespace kavelo {
namespace {

using test::fixture;
using test::runCli;

std::string cliFixture(const std::string& name) {
    return fixture("cli/" + name);
}

TEST(Cli, HelpAndVersionSucceedAndBadUsageExitsTwo) {
    EXPECT_EQ(runCli({"--help"}).exitCode, 0);
    auto version = runCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("kavelo-cli ", 0), 0u);
    for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                  {"frobnicate"},
                                                                  {"readout", "--bogus"},
                                                                  {"payload", "--symbology"},
                                                                  {"log", "a", "b"},
                                                                  {"payload", "--symbology", "pdf417"}}) {
        auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "(no args)" : args[0]);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(Cli, ReadoutOfTheDefaultWorkspace) {
    auto r = runCli({"readout"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Outer perimeter\n"
              "18.80 \u00d7 18.80 mm\n"
              "0.740 \u00d7 0.740 in   \u00b7   222 \u00d7 222 px @ 300 DPI\n"
              "Version 3 \u00b7 29\u00d729 modules\n"
              "44 bytes\n");
}

TEST(Cli, ReadoutJsonOfAnEan13ItemMatchesItsPrintedSize) {
    auto r = runCli({"readout", cliFixture("ean13_item.kavelo"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["outer"]["widthPx"], 452);
    EXPECT_EQ(j["outer"]["heightPx"], 177);
    EXPECT_EQ(j["outer"]["dpi"], 300.0);
    EXPECT_EQ(j["description"], "EAN-13 \u00b7 95 modules wide");
    EXPECT_EQ(j["byteCount"], 13);
    EXPECT_TRUE(j["byteCapacity"].is_null());
    EXPECT_EQ(j["fits"], true);
    EXPECT_TRUE(j["logo"].is_null());
    EXPECT_EQ(j["warnings"], nlohmann::json::array());

    auto payload = runCli({"payload", cliFixture("ean13_item.kavelo"), "--symbology", "ean13"});
    EXPECT_EQ(payload.out, "4006381333931\n");
}

TEST(Cli, LogIsExactlyTheCopyAllText) {
    auto r = runCli({"log", cliFixture("serial_run.kavelo")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "1\thttps://id.example.com/01/80614141123458/21/SN-0999\n"
              "2\thttps://id.example.com/01/80614141123458/21/SN-1000\n"
              "3\thttps://id.example.com/01/80614141123458/21/SN-1001");
}

TEST(Cli, OlderProjectFilesStillOpen) {
    const std::string path = cliFixture("older_label_serial.kavelo");
    auto log = runCli({"log", path});
    ASSERT_EQ(log.exitCode, 0) << log.err;
    EXPECT_EQ(log.out,
              "1\thttps://id.gs1.org/01/04006381333931/21/LOT7\n"
              "2\thttps://id.gs1.org/01/04006381333931/21/LOT8\n"
              "3\thttps://id.gs1.org/01/04006381333931/21/LOT9\n"
              "4\thttps://id.gs1.org/01/04006381333931/21/LOT10");
    auto readout = runCli({"readout", path, "--json"});
    ASSERT_EQ(readout.exitCode, 0);
    const auto j = nlohmann::json::parse(readout.out);
    // A continuous 12 cm roll: one page, four codes, both symbols per cell.
    EXPECT_NE(j["description"].get<std::string>().find("1 page(s) \u00b7 4 codes"), std::string::npos);
    EXPECT_NE(j["description"].get<std::string>().find(" + 1D GS1-128"), std::string::npos);
    EXPECT_NEAR(j["outer"]["widthMm"].get<double>(), 120.0, 1e-9);
}

TEST(Cli, ReadsTheProjectFromStandardInput) {
    auto r = runCli({"payload", "-", "--symbology", "gs1_128", "--serial", "42"},
                    test::readFile(cliFixture("serial_run.kavelo")));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "(01)80614141123458(21)42\n");
}

TEST(Cli, PayloadsAndTheReasonsWhyThereIsNone) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {{"payload"}, 0, "https://id.gs1.org/01/80614141123458/21/6789\n", ""},
        {{"payload", "--serial", "0042"}, 0, "https://id.gs1.org/01/80614141123458/21/0042\n", ""},
        {{"payload", "--symbology", "code128"}, 0, "80614141123458\n", ""},
        {{"payload", "--symbology", "ean13"}, 1, "", "EAN-13 can only carry a GTIN-13: this GTIN-14 starts with 8\n"},
        {{"payload", "--symbology", "upcA"}, 1, "", "UPC-A can only carry a GTIN-12: this GTIN-14 starts with 80\n"},
        {{"payload", "--serial", ""}, 1, "", "SGTIN serial must not be empty\n"},
        {{"payload", cliFixture("empty_text.kavelo")}, 1, "", "Enter some text to encode\n"},
    };
    for (const auto& c : cases) {
        auto r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back();
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_EQ(r.err, c.err) << c.args.back();
    }
}

TEST(Cli, ReadoutSaysWhyTheEncoderRejectsTheData) {
    auto r = runCli({"readout", cliFixture("code39_lowercase.kavelo"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_FALSE(j["warnings"].empty());
    EXPECT_EQ(j["warnings"][0].get<std::string>().rfind("Code 39 cannot carry \"l\"", 0), 0u) << j["warnings"];
}

TEST(Cli, NothingToEncodeStillGivesAReadoutAndAnEmptyLog) {
    auto readout = runCli({"readout", cliFixture("empty_text.kavelo")});
    EXPECT_EQ(readout.exitCode, 0);
    EXPECT_EQ(readout.out, "Outer perimeter\n\u2014\n\n\u2014\n");
    auto log = runCli({"log", cliFixture("empty_text.kavelo")});
    EXPECT_EQ(log.exitCode, 0);
    EXPECT_EQ(log.out, "");
}

TEST(Cli, FilesThatAreNotProjectsAreRefusedWithOneLineAndExitTwo) {
    for (const std::string name :
         {"truncated.kavelo", "not_object.kavelo", "serialize_string.kavelo", "does_not_exist.kavelo"}) {
        for (const std::string command : {"readout", "log", "payload"}) {
            auto r = runCli({command, cliFixture(name)});
            EXPECT_EQ(r.exitCode, 2) << command << " " << name;
            EXPECT_TRUE(r.out.empty()) << name;
            ASSERT_FALSE(r.err.empty()) << name;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        }
    }
    auto garbage = runCli({"readout", "-"}, "\x89PNG\r\n");
    EXPECT_EQ(garbage.exitCode, 2);
}

#ifndef KAVELO_HAVE_RENDER
// Without the renderer every export is refused the same way, whatever its arguments, and nothing is written.
TEST(Cli, ExportIsNotAvailableInABuildWithoutTheRenderer) {
    const std::string dir = test::tempDir();
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"export"},
                                               {"export", "--png", dir + "/code.png"},
                                               {"export", cliFixture("serial_run.kavelo"), "--pdf"}}) {
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << args.size();
        EXPECT_EQ(r.err, "kavelo-cli: export is not available in this build (it was built without the renderer)\n");
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_NE(runCli({"--help"}).out.find("export is not available"), std::string::npos);
}
#endif

}  // namespace
}  // namespace kavelo
