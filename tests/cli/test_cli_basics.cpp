#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kavelo {
namespace {

TEST(CliBasics, Runs) {
    auto r = test::runCli({"--version"});
    EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
}  // namespace kavelo
