#pragma once
#include <QSize>
#include <QSizeF>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/gs1/element_string.h"
#include "core/result.h"
#include "render/scan_reader.h"

namespace kavelo {

// One symbol found in a file, where it lies on its page.
struct FoundSymbol {
    std::string file;
    int page = 1;         // from 1; PNG and SVG files have one
    double x = 0, y = 0;  // the centre of what the decoder found, from the page's top left corner
    std::string unit;     // "mm" for PDF pages, "px" for images and SVG drawings (their own units)
    ScanRead read;
    std::vector<AiField> ai;  // the GS1 fields, when the symbol carries GS1 data or a Digital Link URL
    double mmPerPixel = 0;    // the size of a pixel of the raster it was read from; 0 when unknown
};

struct FileScan {
    std::vector<FoundSymbol> symbols;
    std::optional<std::string> problem;  // why the file could not be read
    int pagesRead = 0;                   // PDF pages rasterised and decoded; 0 for PNG and SVG
    int pagesReread = 0;                 // PDF pages read again at the full resolution after a quick read
    int unreadRegions = 0;               // inked regions that look like symbols and held none readable
};

// Pixels one read raster may hold, white margin included (4 bytes each, and one more for the decoder's
// grey copy: about 600 MB): a long roll page or a very wide drawing is read at a lower resolution.
inline constexpr double kMaxReadPixels = 120e6;

// The scale (pixels per unit) an SVG drawing of this size is read at, and the canvas that takes it with
// `pad` pixels of white on each side: never more than kMaxReadPixels.
double svgReadScale(QSizeF drawing, int pad, double maxPixels = kMaxReadPixels);
QSize svgCanvasSize(QSizeF drawing, int pad, double maxPixels = kMaxReadPixels);
// The resolution a PDF page of this size (in points) is read at: `dpi`, lowered to hold kMaxReadPixels.
double pdfReadDpi(QSizeF points, double dpi, double maxPixels = kMaxReadPixels);

// The PDF pages verify reads without a project: a run of the largest count (100,000 items) at ten or
// more to a page. A longer file fails unless --max-pages allows it: a damaged or hostile file that claims
// millions of pages is not read for hours.
inline constexpr int kDefaultMaxPages = 10000;
// With a project whose run prints `runPages` pages: those and a margin, so that a file with a few pages
// too many is read whole and its extra symbols named, never fewer than kDefaultMaxPages.
int defaultMaxPages(int runPages);

// A page read at its full resolution costs most of its time in rasterising. A run's page is first read
// at half of it (never below kQuickDpiFloor) when the page's symbol count is known: a page that gives
// fewer symbols than it must, or a region that looks like a symbol and was not read, is read again at
// the full resolution. The first page is always read at the full resolution.
inline constexpr double kQuickDpiFloor = 125.0;

struct ScanLimits {
    double pdfDpi = 300.0;              // PDF pages are read at this, lowered for a page too large
    int maxPages = kDefaultMaxPages;    // PDF pages past this are not read, and the file fails
    double maxPixels = kMaxReadPixels;  // the largest raster one page or image is read at
    // With a project: the symbols page p + 1 must hold (pageShortfalls' `wanted`). Empty: every page
    // is read at pdfDpi.
    std::vector<int> symbolsPerPage;
    // Which PDF pages this reader takes: those whose index (from 0) leaves `pageOffset` when divided by
    // `pageStride`, so that two processes can read one file. `pagesRead` still counts from page 1.
    int pageStride = 1;
    int pageOffset = 0;
    // Called once the file is open and after each PDF page is read: a watcher tells a reader that is
    // slow from one that is stuck.
    std::function<void()> onProgress;
};

// Why a file that was read fails when it holds nothing to decode.
inline constexpr const char* kNoSymbolFound = "no symbol found";

// Reads a PNG, SVG or PDF file and decodes every symbol on it. The file is read once, through the
// size-limited reader (regular files only); an SVG that refers to anything outside itself and a PDF
// stream that inflates past a page's need are refused. PDF pages are read at `pdfDpi`, lowered for a
// page too large to hold. Needs a QGuiApplication.
FileScan scanFile(const std::string& path, const ScanLimits& limits = {});
// The same for a file's bytes already in memory; `name` stands for the file in what is found and tells
// an SVG by its extension.
FileScan scanBytes(const std::string& name, const std::string& bytes, const ScanLimits& limits = {});

// Pages that hold fewer symbols than they must: `wanted[p]` for page p + 1, counted against the
// symbols of `file` found on it. One line per short page, "FILE page P: N of its M symbols were not
// read"; a page past the end of `wanted` must hold none.
std::vector<std::string> pageShortfalls(const std::vector<FoundSymbol>& found, const std::string& file, int pagesRead,
                                        const std::vector<int>& wanted);

// The AIs of a GS1 read (symbology identifier ]C1, ]Q3, ]d2) or of a GS1 Digital Link URL; empty
// otherwise.
std::vector<AiField> gs1Fields(const ScanRead& read);
// A Digital Link URL's AIs (primary key and qualifiers in the path, then numeric query keys); empty
// when the URL is none.
std::vector<AiField> digitalLinkFields(const std::string& url);
// A raw GS1 element string (FNC1 data, fields of variable length ended by GS) split into its AIs.
std::vector<AiField> rawElementStringFields(const std::string& data);

// Whether the decoded payloads are the log's entries, each as often: one line per difference. When the
// entries are GS1 element strings (`elementStrings`), a symbol matches one only if it is read as GS1
// (]C1, ]Q3, ]d2): the same text in a plain symbol is not the GS1 data a scanner must report.
std::vector<std::string> logMismatches(const std::vector<FoundSymbol>& found, const std::vector<std::string>& entries,
                                       bool elementStrings);

// A run's record as `kavelo-cli log --csv` writes it: the header `item`, the AI columns, one column per
// symbol named by its symbology (`qrCode`, `gs1_128`, …), then `page`, `x_mm` and `y_mm`; one row per
// item.
struct RunRecord {
    std::string name;                  // how messages name the file
    std::vector<std::string> symbols;  // the symbol columns' headers, in order
    struct Entry {
        int line = 0;            // the line its row starts on, from 1
        std::string item;        // the row's item number, as written
        std::size_t symbol = 0;  // its column in `symbols`
        std::string payload;     // as the record writes it: a group separator as "<GS>"
    };
    std::vector<Entry> entries;  // every non-empty payload cell, in file order
};
// The most a record file may hold: a 100,000-item run with long Digital Links is a few tens of MB.
inline constexpr std::size_t kMaxRecordBytes = 64u * 1024u * 1024u;
// Reads a record's text (RFC 4180, CRLF or LF, a byte-order mark allowed). The failure says why it is
// not one, as "NAME: reason" or "NAME:LINE: reason".
Result<RunRecord> parseRunRecord(std::string_view text, const std::string& name);

// Whether the decoded payloads are the record's, each as often as it is listed: one line per
// difference. `gs1[k]` says the symbols of column k carry GS1 data (read as GS1 only); a column with
// `printed[k]` false is not looked for (a designed label that hides that symbol). A payload is
// compared as the record writes it, the symbol's kind (2D or linear) with its column's.
std::vector<std::string> recordMismatches(const std::vector<FoundSymbol>& found, const RunRecord& record,
                                          const std::vector<bool>& gs1, const std::vector<bool>& printed);

// Whether every symbol prints the module of the configuration of its kind (2D or linear), to the dot
// at that configuration's resolution: one line per symbol that does not. The module is measured as
// the width the decoder found over the module count the configuration gives the symbol's data.
std::vector<std::string> moduleMismatches(const std::vector<FoundSymbol>& found,
                                          const std::vector<EncodeConfig>& configs);

// "<page>\t<x>,<y> <unit>\t<format> <id>\t<text>\t<GS1 interpretation>", one line per symbol.
std::string symbolLine(const FoundSymbol& symbol);

}  // namespace kavelo
