#pragma once
#include <string>

#include "core/symbols/barcode_factory.h"

namespace kavelo::test {

std::string fixture(const std::string& name);  // absolute path of tests/fixtures/<name>
std::string readFile(const std::string& path);

// A fresh empty directory under the system temp folder, removed at process exit.
std::string tempDir();

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs kavelo-cli with the arguments (each passed as one word) and optional standard input.
RunResult runCli(const std::vector<std::string>& args, const std::string& stdinText = {});

// Decodes a module pattern with ZXing (drawn with a quiet zone at a few pixels per module). Returns
// the text, with the symbology identifier (e.g. "]C1") in front when the symbol is GS1, and an empty
// string when nothing was read.
std::string decodeSymbol(const Symbol& symbol);

}  // namespace kavelo::test
