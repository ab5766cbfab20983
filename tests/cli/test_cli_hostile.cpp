// kavelo-cli fed project files a careless or hostile user could hand it: every export either writes a
// complete file or fails with a one-line reason and leaves nothing behind, and it never stalls on a
// special file or asks for gigabytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "render/export_support.h"
#include "support/test_support.h"

namespace kavelo {
namespace {

namespace fs = std::filesystem;
using test::runCli;

// A QR Code of 2900 bytes, the largest clamps of X-dimension (5 mm) and resolution (1200 dpi): a
// 43660 px square, 1.9 billion pixels.
std::string hugeSymbolProject(const std::string& mode, const std::string& rulers = "false") {
    return R"({"workspace":{"mode":")" + mode +
           R"(","twoDSymbology":"qrCode","oneDSymbology":"gs1_128","errorCorrection":"low"},
  "data":{"kind":"rawText","rawText":")" +
           std::string(2900, 'k') + R"(","gtin":"80614141123458","serial":"6789"},
  "print":{"dpi":1200,"xDimensionMm":1000,"barHeightMm":1000},"rulers":{"inExports":)" +
           rulers + "}}";
}

// The combined label at the largest clamps: the GS1-128 alone is tens of thousands of dots wide.
std::string hugeComboProject() {
    return R"({"workspace":{"mode":"combo"},"data":{"kind":"sgtin","gtin":"80614141123458","serial":"6789"},
  "print":{"dpi":1200,"xDimensionMm":1000,"barHeightMm":1000}})";
}

std::string logoProject(const std::string& path) {
    return R"({"workspace":{"mode":"twoD"},"data":{"kind":"rawText","rawText":"ABC-123"},
  "logo":{"sideMm":3,"imagePath":")" +
           path + R"("}})";
}

std::string backgroundProject(const std::string& path) {
    return R"({"workspace":{"mode":"twoD","labelOn":true},"data":{"kind":"rawText","rawText":"ABC-123"},
  "label":{"wMm":60,"hMm":40,"bgImagePath":")" +
           path + R"("}})";
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string bigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A valid PNG header that claims 60000 × 60000 px (14 GB decoded) with almost no data behind it.
std::string pngClaimingAHugeImage() {
    const std::string ihdr = "IHDR" + bigEndian(60000) + bigEndian(60000) + std::string("\x08\x06\x00\x00\x00", 5);
    const std::string idat = "IDAT" + std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    const auto chunk = [](const std::string& body) {
        return bigEndian(static_cast<std::uint32_t>(body.size() - 4)) + body + bigEndian(crc32(body));
    };
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk(ihdr) + chunk(idat) + chunk("IEND");
}

// Every file in the folder, so that a leftover temporary of any name is seen.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(CliHostileInput, EachExportFailsWithItsReasonAndLeavesNothing) {
    const std::string files = test::tempDir();
    const std::string fifo = files + "/logo.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(files + "/folder.png");
    test::writeFile(files + "/empty.png", "");
    test::writeFile(files + "/notes.png", "this is text, not an image");
    test::writeFile(files + "/huge.png", pngClaimingAHugeImage());

    const struct {
        std::string name, project, kind, reason;
    } cases[] = {
        // The symbol with the caption band under it.
        {"huge symbol png", hugeSymbolProject("twoD"), "png",
         "43660 \u00d7 44642 px at 1200 dpi is beyond the 300-megapixel limit; lower the resolution or the "
         "X-dimension"},
        {"huge symbol png with rulers", hugeSymbolProject("twoD", "true"), "png",
         "44274 \u00d7 45256 px at 1200 dpi, held 2 times at once, is beyond the"},
        {"huge combined label png", hugeComboProject(), "png", "-megapixel limit"},
        {"huge combined label pdf", hugeComboProject(), "pdf", "-megapixel limit"},
        {"huge designed label", R"({"workspace":{"mode":"twoD","labelOn":true},"print":{"dpi":1200},
            "label":{"wMm":423,"hMm":423}})",
         "png", "lower the resolution or the label size"},
        {"logo is /dev/zero", logoProject("/dev/zero"), "png", "not a regular file"},
        {"logo is a FIFO", logoProject(fifo), "pdf", "not a regular file"},
        {"logo is a folder", logoProject(files + "/folder.png"), "png", "it is a folder"},
        {"logo is empty", logoProject(files + "/empty.png"), "svg", "it is empty"},
        {"logo is not an image", logoProject(files + "/notes.png"), "png", "not a PNG or JPEG image"},
        {"logo claims 60000 x 60000 px", logoProject(files + "/huge.png"), "png",
         "its 60000 \u00d7 60000 px image is too large to decode"},
        {"background is a folder", backgroundProject(files + "/folder.png"), "png",
         "The background image file " + files + "/folder.png cannot be used: it is a folder."},
        {"background is a FIFO", backgroundProject(fifo), "pdf", "not a regular file"},
        {"background is empty", backgroundProject(files + "/empty.png"), "png", "it is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = test::tempDir();
        test::writeFile(dir + "/project.kavelo", c.project);
        const auto r = runCli({"export", dir + "/project.kavelo", "--" + c.kind, dir + "/out." + c.kind});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"project.kavelo"});
    }
}

TEST(CliHostileInput, TheReadoutWarnsOfWhatTheExportsWouldRefuse) {
    const std::string dir = test::tempDir();
    test::writeFile(dir + "/project.kavelo", hugeSymbolProject("twoD"));
    const auto r = runCli({"readout", dir + "/project.kavelo"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("43660 \u00d7 43660 px at 1200 dpi is beyond the 300-megapixel limit; lower the resolution "
                         "or the X-dimension"),
              std::string::npos)
        << r.out;
}

TEST(CliHostileInput, AMissingLogoOrBackgroundIsLeftOutAndTheExportGoesOn) {
    for (const std::string& project :
         {logoProject("/nonexistent/logo.png"), backgroundProject("/nonexistent/bg.png")}) {
        const std::string dir = test::tempDir();
        test::writeFile(dir + "/project.kavelo", project);
        const auto r = runCli({"export", dir + "/project.kavelo", "--png", dir + "/out.png"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_GT(fs::file_size(dir + "/out.png"), 100u);
    }
}

TEST(CliHostileInput, ATargetThatIsNotARegularFileIsRefusedAndKept) {
    const std::string dir = test::tempDir();
    const std::string fifo = dir + "/out.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, dir + "/link.png");
    for (const std::string& target : {fifo, dir + "/link.png"}) {
        const auto r = runCli({"export", "--png", target});
        EXPECT_EQ(r.exitCode, 1) << target;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
    std::vector<std::string> names = filesIn(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.png", "out.png"}));
}

TEST(CliHostileInput, TheNextExportClearsTheTemporaryOfAKilledOne) {
    // A process that is gone, as a killed export is.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    const std::string dir = test::tempDir();
    test::writeFile(dir + "/.code.png.tmp-" + std::to_string(dead) + "-0", std::string(4096, 'x'));
    const auto r = runCli({"export", "--png", dir + "/code.png"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"code.png"});
}

TEST(CliHostileInput, ControlCharactersAndSaturatedCountsExportSoundFiles) {
    const std::string dir = test::tempDir();
    test::writeFile(dir + "/text.kavelo",
                    R"({"workspace":{"mode":"twoD"},"data":{"kind":"rawText","rawText":"A\u0000B\u0001C\u001bD"}})");
    const auto svg = runCli({"export", dir + "/text.kavelo", "--svg", dir + "/out.svg"});
    ASSERT_EQ(svg.exitCode, 0) << svg.err;
    const std::string text = test::readFile(dir + "/out.svg");
    EXPECT_EQ(text.find_first_of(std::string("\x00\x01\x1b", 3)), std::string::npos);
    EXPECT_NE(text.find("A\uFFFDB\uFFFDC\uFFFDD"), std::string::npos);

    test::writeFile(dir + "/run.kavelo", R"({"workspace":{"mode":"twoDSerial"},
      "data":{"kind":"sgtin","gtin":"80614141123458","serial":"100","serialize":true},
      "serialization":{"count":3,"columns":2147483647}})");
    const auto readout = runCli({"readout", dir + "/run.kavelo"});
    EXPECT_NE(readout.out.find("Grid 3 \u00d7 6 = 18/page \u00b7 1 page(s) \u00b7 3 codes"), std::string::npos)
        << readout.out;
    const auto pdf = runCli({"export", dir + "/run.kavelo", "--pdf", dir + "/run.pdf"});
    EXPECT_EQ(pdf.exitCode, 0) << pdf.err;
}

}  // namespace
}  // namespace kavelo
