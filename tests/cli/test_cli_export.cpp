// kavelo-cli export end to end: what it writes is read back the way a scanner would.
#include <gtest/gtest.h>

#include <filesystem>

#include "render/export_support.h"
#include "render/scan_reader.h"
#include "support/test_support.h"

namespace kavelo {
namespace {

using test::runCli;

std::string cliFixture(const std::string& name) {
    return test::fixture("cli/" + name);
}

std::vector<std::string> logEntries(const std::string& project) {
    const auto r = runCli({"log", project});
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < r.out.size()) {
        std::size_t end = r.out.find('\n', start);
        if (end == std::string::npos) end = r.out.size();
        const std::string line = r.out.substr(start, end - start);
        entries.push_back(line.substr(line.find('\t') + 1));
        start = end + 1;
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// ZXing 1.4 trips an internal assertion when it compares several linear results of one image, so
// matrix symbols are read all at once and a linear symbol one per image (these files hold at most one).
// What a scanner reads from a page or an image: kavelo-cli verify's reader over ZXing-C++, which also
// finds a Data Matrix whose one-module quiet zone lies close to a linear symbol.
void decodeInto(const QImage& image, std::vector<std::string>& out) {
    for (const ScanRead& read : ScanReader::read(image)) out.push_back(read.reported());
}

std::vector<std::string> decodeFile(const std::string& path, const std::string& kind) {
    const std::string bytes = test::readFile(path);
    std::vector<std::string> all;
    if (kind == "png")
        decodeInto(test::padded(QImage::fromData(QByteArray::fromStdString(bytes)), 40), all);
    else if (kind == "svg")
        decodeInto(test::padded(test::rasteriseSvg(bytes), 40), all);
    else
        for (const QImage& page : test::rasterisePdf(bytes, 300)) decodeInto(page, all);
    std::sort(all.begin(), all.end());
    return all;
}

TEST(CliExport, TheDefaultSymbolInEveryFormatScansAsItsPayload) {
    const std::string payload = "https://id.gs1.org/01/80614141123458/21/6789";
    for (const std::string kind : {"png", "svg", "pdf"}) {
        const std::string out = test::tempDir() + "/code." + kind;
        const auto r = runCli({"export", "--" + kind, out});
        ASSERT_EQ(r.exitCode, 0) << kind << ": " << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        EXPECT_EQ(decodeFile(out, kind), std::vector<std::string>{payload}) << kind;
    }
}

TEST(CliExport, CombinedLabelPdfIsOnePageCarryingBothSymbols) {
    const std::string out = test::tempDir() + "/label.pdf";
    const auto r = runCli({"export", cliFixture("combo_label.kavelo"), "--pdf", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string pdf = test::readFile(out);
    EXPECT_EQ(test::pdfPageSizes(pdf).size(), 1u);
    const std::vector<std::string> expected{
        "]C10109506000134352"
        "21ABC123",
        "https://id.gs1.org/01/09506000134352/21/ABC123"};
    EXPECT_EQ(decodeFile(out, "pdf"), expected);
}

TEST(CliExport, BatchPdfCarriesExactlyTheSerializationLog) {
    const std::string project = cliFixture("serial_run.kavelo");
    const std::string out = test::tempDir() + "/batch.pdf";
    const auto r = runCli({"export", project, "--pdf", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(decodeFile(out, "pdf"), logEntries(project));
}

TEST(CliExport, NothingToProduceOrAFailureWritesNoFileAndSaysWhy) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string reasonExcerpt;
    } cases[] = {
        {{"export", cliFixture("empty_text.kavelo"), "--png"}, 1, "Enter some text to encode"},
        {{"export", "--svg"}, 0, ""},  // control: the default SVG exists
        {{"export", cliFixture("combo_label.kavelo"), "--svg"}, 1, ""},
        {{"export", cliFixture("code39_lowercase.kavelo"), "--png"}, 1, "Code 39"},
        {{"export", cliFixture("truncated.kavelo"), "--pdf"}, 2, ""},
    };
    for (const auto& c : cases) {
        const std::string dir = test::tempDir();
        auto args = c.args;
        args.push_back(dir + "/out");
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << args[1];
        if (c.exitCode == 0) continue;
        EXPECT_FALSE(r.err.empty()) << args[1];
        EXPECT_NE(r.err.find(c.reasonExcerpt), std::string::npos) << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << args[1] << ": a file was left behind";
    }
}

TEST(CliExport, AnUnwritablePathFailsAndAnExistingFileSurvivesAFailedExport) {
    const auto r = runCli({"export", "--png", "/nonexistent-folder/code.png"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("/nonexistent-folder/code.png"), std::string::npos) << r.err;

    const std::string dir = test::tempDir();
    const std::string out = dir + "/code.png";
    test::writeFile(out, "precious");
    const auto failed = runCli({"export", cliFixture("code39_lowercase.kavelo"), "--png", out});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(test::readFile(out), "precious");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST(CliExport, UsageErrors) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"export"}, {"export", "--png"}, {"export", "--png", "a.png", "--svg", "b.svg"}}) {
        EXPECT_EQ(runCli(args).exitCode, 2) << args.size();
    }
}

}  // namespace
}  // namespace kavelo
