#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/test_support.h"

namespace kavelo {
namespace {

using test::runCli;

std::string project(const std::string& workspace, const std::string& data, int count) {
    return R"({"workspace":)" + workspace + R"(,"data":)" + data + R"(,"serialization":{"count":)" +
           std::to_string(count) + "}}";
}

// A run with an item that cannot be minted: the log refuses it and names the item, as the readout does.
TEST(CliGs1, LogRefusesARunThatLeavesItsEncoding) {
    struct Case {
        const char* name;
        std::string project;
        std::string reason;  // what standard error starts with after "kavelo-cli: "
    };
    const Case cases[] = {
        {"sgtin-96 over 38 bits",
         project(R"({"mode":"twoDSerial"})", R"({"serial":"274877906942","sgtinFormat":"sgtin96"})", 3),
         "Item 3 of 3 (serial 274877906944): SGTIN-96 serial exceeds 38 bits"},
        {"sgtin-96 leading zero", project(R"({"mode":"twoDSerial"})", R"({"serial":"07","sgtinFormat":"sgtin96"})", 2),
         "Item 1 of 2 (serial 07): SGTIN-96 serial must be digits with no leading zero"},
        {"AI 21 grows past 20 characters",
         project(R"({"mode":"oneDSerial","oneDSymbology":"gs1_128"})", R"({"serial":"SSSSSSSSSSSSSSSSSS99"})", 2),
         "Item 2 of 2 (serial SSSSSSSSSSSSSSSSSS100): AI 21 (Serial number) must hold 1 to 20 characters"},
        {"Digital Link serial outside set 82", project(R"({"mode":"twoDSerial"})", R"({"serial":"a b1"})", 2),
         "Item 1 of 2 (serial a b1): Digital Link: AI 21 (Serial number): a space is not in GS1 character set 82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runCli({"log", "-"}, c.project);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err.rfind("kavelo-cli: " + c.reason, 0), 0u) << r.err;
    }
    // The same run one item shorter prints, with the EPC binary as a second column.
    const auto ok = runCli(
        {"log", "-"}, project(R"({"mode":"twoDSerial"})", R"({"serial":"274877906942","sgtinFormat":"sgtin96"})", 2));
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(ok.out,
              "1\turn:epc:tag:sgtin-96:1.0614141.812345.274877906942\t3034257BF7194E7FFFFFFFFE\n"
              "2\turn:epc:tag:sgtin-96:1.0614141.812345.274877906943\t3034257BF7194E7FFFFFFFFF");
}

TEST(CliGs1, PayloadEpcHex) {
    const std::string sgtin96 = R"({"data":{"sgtinFormat":"sgtin96"}})";
    auto r = runCli({"payload", "-", "--epc-hex"}, sgtin96);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "urn:epc:tag:sgtin-96:1.0614141.812345.6789\t3034257BF7194E4000001A85\n");

    r = runCli({"payload", "-", "--epc-hex", "--serial", "274877906943"}, sgtin96);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "urn:epc:tag:sgtin-96:1.0614141.812345.274877906943\t3034257BF7194E7FFFFFFFFF\n");

    // Refusals: a serial over 38 bits, a format that has no EPC binary, and --symbology beside it.
    r = runCli({"payload", "-", "--epc-hex", "--serial", "274877906944"}, sgtin96);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("SGTIN-96 serial exceeds 38 bits"), std::string::npos) << r.err;
    r = runCli({"payload", "--epc-hex"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("SGTIN-96"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(runCli({"payload", "--epc-hex", "--symbology", "qrCode"}).exitCode, 2);
}

#ifdef KAVELO_HAVE_RENDER
// The batch export refuses the same run with the same reason, and writes nothing.
TEST(CliGs1, ExportRefusesARunThatLeavesItsEncoding) {
    const std::string out = test::tempDir() + "/batch.pdf";
    const auto r =
        runCli({"export", "-", "--pdf", out},
               project(R"({"mode":"twoDSerial"})", R"({"serial":"274877906942","sgtinFormat":"sgtin96"})", 3));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("Item 3 of 3 (serial 274877906944): SGTIN-96 serial exceeds 38 bits", 0), 0u) << r.err;
    EXPECT_FALSE(std::ifstream(out).good());
}
#endif

}  // namespace
}  // namespace kavelo
