/*
 * Gives the tests their file helpers, a way to run the command-line program as a real child
 * process, and a ZXing round trip for module patterns. runCli builds on the others: each call
 * takes a new directory from tempDir, points the child's standard streams at files in it, and
 * reads the results back with readFile once the child has ended.
 */
#include "support/test_support.h"

#include <ZXing/ReadBarcode.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace kavelo::test {

std::string fixture(const std::string& name) {
    return std::string(KAVELO_FIXTURES) + "/" + name;
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {
struct TempRoot {
    std::filesystem::path root;
    TempRoot() {
        // mkdtemp overwrites the six X's in place, so the template has to be a mutable string.
        std::string templ = (std::filesystem::temp_directory_path() / "kavelo-test-XXXXXX").string();
        root = mkdtemp(templ.data());
    }
    ~TempRoot() {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};
}  // namespace

std::string tempDir() {
    static TempRoot root;
    static int counter = 0;
    auto dir = root.root / std::to_string(++counter);
    std::filesystem::create_directories(dir);
    return dir.string();
}

RunResult runCli(const std::vector<std::string>& args, const std::string& stdinText) {
    const std::string dir = tempDir();
    const std::string inPath = dir + "/stdin", outPath = dir + "/stdout", errPath = dir + "/stderr";
    // The temporary stream closes at the end of this statement, so the input is complete on disk
    // before the child opens it. Files also mean that a child with much output never blocks on a
    // full pipe while waitpid waits.
    std::ofstream(inPath, std::ios::binary) << stdinText;
    pid_t pid = fork();
    if (pid == 0) {
        std::freopen(inPath.c_str(), "rb", stdin);
        std::freopen(outPath.c_str(), "wb", stdout);
        std::freopen(errPath.c_str(), "wb", stderr);
        std::vector<char*> argv;
        std::string cli = KAVELO_CLI;
        argv.push_back(cli.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(cli.c_str(), argv.data());
        // Reached only if execv failed. _exit skips static destructors, which in the child would
        // delete the temp root the parent is still using.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult r;
    // A child ended by a signal has no exit status and gives -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
}

std::string decodeSymbol(const Symbol& symbol) {
    const int scale = 4;
    const int quiet = is2D(symbol.symbology) ? 4 : 12;
    const int rowsDrawn = symbol.rows == 1 ? 30 : symbol.rows;  // give a linear code some height
    // A 21-column 2D symbol gets 4 quiet modules a side: (21 + 8) * 4 = 116 pixels.
    const int w = (symbol.columns + 2 * quiet) * scale;
    const int h = (rowsDrawn + 2 * quiet) * scale;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h, 255);
    for (int y = 0; y < rowsDrawn; ++y)
        for (int x = 0; x < symbol.columns; ++x)
            if (symbol.dark(x, symbol.rows == 1 ? 0 : y))
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        px[static_cast<std::size_t>((quiet + y) * scale + dy) * w + (quiet + x) * scale + dx] = 0;
    ZXing::ImageView view(px.data(), w, h, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    auto result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return {};
    std::string text = result.text();
    const std::string id = result.symbologyIdentifier();
    if (id == "]C1" || id == "]d2" || id == "]Q3" || id == "]E0" || id == "]E4") return id + text;
    return text;
}

}  // namespace kavelo::test
