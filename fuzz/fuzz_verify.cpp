// Feeds arbitrary bytes to verify's file reading, as kavelo-cli verify reads a PNG, SVG or PDF file a
// user hands it: the bytes are decoded whatever they claim to be, and every symbol found must lie on a
// page that was read. A file that cannot be read says why in one line.
#include <QByteArray>
#include <QGuiApplication>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/verify.h"

namespace {

using namespace kavelo;

// Small pages and few of them: the search is for faults in the reading, not for the time a page of
// 120 megapixels takes under the sanitizers.
ScanLimits limits() {
    ScanLimits l;
    l.pdfDpi = 72;
    l.maxPages = 3;
    l.maxPixels = 2e6;
    return l;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static int argc = 1;
    static char name[] = "fuzz_verify";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // A drawing is also told by its name: try the name that says SVG for half the inputs, so that
    // bytes without "<svg" near their start reach the drawing reader too.
    const std::string name = size > 0 && (data[size - 1] & 1) ? "fuzz.svg" : "fuzz.bin";
    const ScanLimits l = limits();
    const FileScan scan = scanBytes(name, bytes, l);
    if (scan.pagesRead < 0 || scan.pagesRead > l.maxPages) std::abort();
    if (scan.symbols.empty() && !scan.problem) std::abort();
    for (const FoundSymbol& s : scan.symbols) {
        if (s.file != name || s.page < 1) std::abort();
        if (scan.pagesRead > 0 && s.page > scan.pagesRead) std::abort();
        if (scan.pagesRead == 0 && s.page != 1) std::abort();
        (void)symbolLine(s);
    }
    // Every page short of one symbol, and a page past the file's end: the count never reads past them.
    const std::vector<int> wanted(static_cast<std::size_t>(scan.pagesRead) + 1, 1);
    if (pageShortfalls(scan.symbols, name, scan.pagesRead, wanted).size() > wanted.size()) std::abort();
    return 0;
}
