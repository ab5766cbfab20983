// kavelo-cli print-zpl --queue: the exported ZPL handed to a fake lp of the test's own, first on the
// PATH kavelo-cli inherits.
#include <gtest/gtest.h>

#include "support/fake_lp.h"
#include "support/test_support.h"

namespace kavelo {
namespace {

using test::runCli;

TEST(CliPrintQueue, SendsTheExportedLabelsToTheQueue) {
    const std::string dir = test::tempDir();
    const std::string project = test::fixture("cli/serial_run.kavelo");
    ASSERT_EQ(runCli({"export", project, "--zpl", dir + "/run.zpl"}).exitCode, 0);
    const std::string zpl = test::readFile(dir + "/run.zpl");
    ASSERT_FALSE(zpl.empty());

    test::FakeLp lp;
    const auto sent = runCli({"print-zpl", project, "--queue", "Shipping Zebra"});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(lp.args(), (std::vector<std::string>{"-d", "Shipping Zebra", "-o", "raw"}));
    EXPECT_EQ(lp.received(), zpl);
    EXPECT_EQ(sent.out, "Sent 3 labels (" + std::to_string(zpl.size()) + " bytes) to Shipping Zebra\n");

    // A project read from standard input is not what lp reads: lp gets the labels alone.
    const auto piped = runCli({"print-zpl", "-", "--queue", "zebra"}, test::readFile(project));
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(lp.received(), zpl);

    lp.fail("lp: The printer or class does not exist.");
    const auto refused = runCli({"print-zpl", project, "--queue", "nosuch"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "kavelo-cli: could not send to nosuch: lp: The printer or class does not exist.\n");
}

TEST(CliPrintQueue, SaysWhenThereIsNoLp) {
    test::NoLp none;
    const auto r = runCli({"print-zpl", test::fixture("cli/serial_run.kavelo"), "--queue", "zebra"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "kavelo-cli: could not send to zebra: the lp command is not available\n");
}

// Exactly one destination, and no queue name lp would read as an option: bad usage, nothing run.
TEST(CliPrintQueue, RefusesAmbiguousOrOptionLikeDestinations) {
    test::FakeLp lp;
    const std::vector<std::vector<std::string>> calls = {
        {"print-zpl"},
        {"print-zpl", "--host", "127.0.0.1", "--queue", "zebra"},
        {"print-zpl", "--queue", "zebra", "--queue", "other"},
        {"print-zpl", "--queue"},
        {"print-zpl", "--queue", "-o"},
        {"print-zpl", "--queue", ""},
        {"export", "--queue", "zebra"},
    };
    for (const auto& call : calls) {
        const auto r = runCli(call);
        std::string line;
        for (const auto& w : call) line += w + " ";
        EXPECT_EQ(r.exitCode, 2) << line << r.err;
        EXPECT_NE(r.err.find("kavelo-cli: "), std::string::npos) << line;
    }
    EXPECT_FALSE(lp.ran());
}

}  // namespace
}  // namespace kavelo
