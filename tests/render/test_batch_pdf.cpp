// Batch PDFs read back the way a scanner sees them: every page rasterised with pdftoppm, every symbol
// on it decoded with ZXing, and the decoded payloads compared with the serialization log.
// Our headers first: ZXing defines a FormatError macro that must not reach our error class.
// clang-format off
#include "core/errors.h"
#include "core/compose/batch_build.h"
#include "core/compose/serial_log.h"
#include "core/sizing/dpi.h"
#include "render/batch_pdf.h"
#include "render/export_commands.h"
#include "render/label_export.h"
#include "render/raster_renderer.h"
#include "render/scan_reader.h"
// clang-format on

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "export_support.h"
#include "pdf_content.h"
#include "pdf_scan.h"
#include "render_support.h"
#include "support/test_support.h"

// ZXing names a macro after its own format error; ours is the class.
#undef FormatError

namespace kavelo {
namespace {

using namespace pdfscan;

// The 2D symbol of the run without its quiet zones, in pixels at `dpi`: what the sizer reported.
int symbolWidthPx(const Batch& batch, int dpi) {
    const EncodeConfig& c = *batch.twoDConfig;
    const double moduleMm = static_cast<double>(Dpi::moduleDots(c.xDimensionMm, c.dpi)) * 25.4 / c.dpi;
    const double symbolMm = batch.twoDSize->physical.widthMm - 2 * quietZoneModules(c.symbology) * moduleMm;
    return static_cast<int>(std::lround(symbolMm / 25.4 * dpi));
}

AppSettings runSettings(AppMode mode, PageFormat format, bool rulers, int count) {
    AppSettings s;
    s.mode = mode;
    s.pageFormat = format;
    s.rulersInExports = rulers;
    s.batchCount = count;
    s.batchCopies = count;
    // 95, 96, … 100, …: the Digital Link grows from 42 to 43 bytes, past QR version 3 at level M in the
    // capacity table; the run is sized for the longest, and the encoder left to itself picks smaller.
    s.data.serial = "95";
    return s;
}

struct RunCase {
    AppMode mode;
    PageFormat format;
    bool rulers;
    int count;
    int columns;  // 0: as many as fit
};

std::string caseName(const ::testing::TestParamInfo<RunCase>& info) {
    const RunCase& c = info.param;
    return std::string(name(c.mode)) + "_" + std::string(name(c.format)) + (c.rulers ? "_rulers" : "_plain") + "_" +
           std::to_string(c.count);
}

class BatchPdfRoundTrip : public ::testing::TestWithParam<RunCase> {};

// Every item of the run is on the pages exactly once, 2D and 1D alike, and the 2D payloads (or, without
// a 2D symbol, the 1D payloads) are exactly the serialization log.
TEST_P(BatchPdfRoundTrip, EveryItemScansOnceAndMatchesTheLog) {
    const RunCase& c = GetParam();
    AppSettings s = runSettings(c.mode, c.format, c.rulers, c.count);
    s.batchColumns = c.columns;
    const std::optional<Batch> batch = buildBatchFor(s);
    ASSERT_TRUE(batch);
    const std::vector<std::string> log = serialLogEntries(s, batch, std::nullopt);
    ASSERT_EQ(log.size(), static_cast<std::size_t>(c.count));

    const std::string path = writePdf(BatchPdf::build(*batch, c.rulers));
    const PdfInfo info = pdfInfo(path);
    EXPECT_EQ(info.pages, batch->pageCount());
    const std::vector<Decoded> decoded = decodePdf(path);

    std::multiset<std::string> want2, want1;
    for (const BatchItem& item : batch->items) {
        if (item.twoDPayload) want2.insert(scanned(*item.twoDPayload, "]Q3"));
        if (item.oneDPayload) want1.insert(scanned(*item.oneDPayload, "]C1"));
    }
    EXPECT_EQ(texts(decoded, true), want2);
    EXPECT_EQ(texts(decoded, false), want1);
    std::multiset<std::string> logged;
    for (const std::string& e : log) logged.insert(scanned(e, batch->twoDConfig ? "]Q3" : "]C1"));
    EXPECT_EQ(batch->twoDConfig ? texts(decoded, true) : texts(decoded, false), logged);

    // One module size across the run: every 2D symbol has the size the run was sized for.
    std::set<int> widths;
    for (const Decoded& d : decoded)
        if (d.twoD) widths.insert(d.widthPx);
    if (batch->twoDConfig) {
        ASSERT_FALSE(widths.empty());
        const int want = symbolWidthPx(*batch, 200);
        EXPECT_NEAR(*widths.begin(), want, 3) << "a symbol smaller than the run's size";
        EXPECT_NEAR(*widths.rbegin(), want, 3) << "a symbol larger than the run's size";
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, BatchPdfRoundTrip,
                         ::testing::Values(RunCase{AppMode::comboSerial, PageFormat::a4, false, 9, 0},
                                           RunCase{AppMode::comboSerial, PageFormat::a4, true, 9, 0},
                                           RunCase{AppMode::comboSerial, PageFormat::flexo24cm, true, 7, 0},
                                           RunCase{AppMode::comboSerial, PageFormat::flexo24cm, false, 8, 0},
                                           RunCase{AppMode::twoDSerial, PageFormat::a4, true, 20, 2},
                                           RunCase{AppMode::twoDSerial, PageFormat::flexo12cm, false, 12, 0},
                                           RunCase{AppMode::oneDSerial, PageFormat::letter, false, 11, 0},
                                           RunCase{AppMode::oneDSerial, PageFormat::flexo24cm, true, 7, 0},
                                           RunCase{AppMode::twoDSheet, PageFormat::a4, false, 16, 2},
                                           RunCase{AppMode::twoDSheet, PageFormat::flexo12cm, true, 10, 0},
                                           RunCase{AppMode::oneDSheet, PageFormat::a4, true, 10, 0},
                                           RunCase{AppMode::oneDSheet, PageFormat::flexo24cm, false, 7, 0}),
                         caseName);

// A run's PDF is written to its file page by page as it is drawn: the streamed file reads back as the
// run, with the exact page boxes of the document made in memory; the progress counts its pages; a
// cancel between pages leaves the file that was there and nothing else.
TEST(BatchPdf, StreamedExportReadsBackAndACancelLeavesTheOldFile) {
    for (const bool labelSheets : {false, true}) {
        SCOPED_TRACE(labelSheets ? "label sheets" : "cells");
        AppSettings s = runSettings(AppMode::twoDSerial, PageFormat::a4, true, 60);
        s.labelOn = labelSheets;
        const LabelSpec label;
        const ExportPlan plan = ExportActions::exportBatchPdf(s, &label, true);
        ASSERT_TRUE(plan.produced()) << plan.reason;
        ASSERT_TRUE(plan.file->stream);
        EXPECT_TRUE(plan.file->bytes.empty());

        const std::string dir = test::tempDir();
        const std::string path = dir + "/batch.pdf";
        std::vector<long long> steps;
        long long pages = 0;
        const Progress counting{[&](long long done, long long total) {
                                    steps.push_back(done);
                                    pages = total;
                                },
                                {}};
        ASSERT_EQ(saveExport(*plan.file, path, counting), std::nullopt);
        ASSERT_GE(pages, 2);
        std::vector<long long> want(static_cast<std::size_t>(pages));
        for (long long i = 0; i < pages; ++i) want[static_cast<std::size_t>(i)] = i + 1;
        EXPECT_EQ(steps, want);

        const ExportPlan held = ExportActions::exportBatchPdf(s, &label);
        ASSERT_TRUE(held.produced());
        const std::string streamed = test::readFile(path);
        const auto boxes = [](const std::string& pdf) {
            std::vector<std::string> out;
            static const std::regex box(R"(/MediaBox \[[^\]]*\])");
            for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator(); ++it)
                out.push_back(it->str());
            return out;
        };
        EXPECT_EQ(boxes(streamed), boxes(held.file->bytes));
        EXPECT_EQ(streamed.size(), held.file->bytes.size());
        std::multiset<std::string> want2;
        const std::optional<Batch> batch = buildBatchFor(s);
        for (const BatchItem& item : batch->items) want2.insert(scanned(*item.twoDPayload, "]Q3"));
        EXPECT_EQ(texts(decodePdf(path), true), want2);

        test::writeFile(path, "the old file");
        const Progress cancelAtTwo{{}, [&, n = 0]() mutable { return ++n == 2; }};
        EXPECT_THROW((void)saveExport(*plan.file, path, cancelAtTwo), Cancelled);
        EXPECT_EQ(test::readFile(path), "the old file");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    }
}

TEST(BatchPdf, DataMatrixRunKeepsOneSymbolSize) {
    AppSettings s = runSettings(AppMode::twoDSerial, PageFormat::a4, false, 10);
    s.twoDSymbology = Symbology::dataMatrix;
    s.data.serial = "95";  // 95 … 104: the payload gains a character halfway
    const std::optional<Batch> batch = buildBatchFor(s);
    ASSERT_TRUE(batch);
    // Read as kavelo-cli verify reads a page: a row of Data Matrix cells is too much for ZXing's own
    // whole-page pass, so the reader parts the page into inked blocks.
    std::multiset<std::string> read;
    std::set<int> widths;
    for (const QImage& page : test::rasterisePdf(BatchPdf::build(*batch, false), 200)) {
        for (const ScanRead& r : ScanReader::readAll(page, 64)) {
            read.insert(r.reported());
            widths.insert(r.box.width() - 1);
        }
    }
    std::multiset<std::string> want;
    for (const std::string& e : serialLogEntries(s, batch, std::nullopt)) want.insert(e);
    EXPECT_EQ(read, want);
    ASSERT_FALSE(widths.empty());
    EXPECT_NEAR(*widths.begin(), symbolWidthPx(*batch, 200), 3);
    EXPECT_NEAR(*widths.rbegin(), symbolWidthPx(*batch, 200), 3);
}

// Each symbol of a cell is one path and one fill: a rectangle for each run of dark modules in a row,
// not a rectangle with its own graphics state for every module.
TEST(BatchPdf, EachSymbolIsOneFilledPathOfRowRuns) {
    const AppSettings s = runSettings(AppMode::comboSerial, PageFormat::a4, false, 7);
    const std::optional<Batch> batch = buildBatchFor(s);
    ASSERT_TRUE(batch);
    const auto two = sheet_pdf::RunSymbol::of(*batch->twoDConfig, *batch->twoDSize);
    const auto one = sheet_pdf::RunSymbol::of(*batch->oneDConfig, *batch->oneDSize);
    std::size_t runs = 0, darkModules = 0;
    for (const BatchItem& item : batch->items) {
        for (const Symbol& symbol :
             {two.encode(*item.twoDPayload, item.serial()), one.encode(*item.oneDPayload, item.serial())}) {
            for (int y = 0; y < symbol.rows; ++y)
                for (int x = 0; x < symbol.columns; ++x) {
                    if (!symbol.dark(x, y)) continue;
                    ++darkModules;
                    if (x == 0 || !symbol.dark(x - 1, y)) ++runs;
                }
        }
    }
    const std::vector<std::string> lines = pdfcontent::contentLines(BatchPdf::build(*batch, false));
    EXPECT_EQ(pdfcontent::countOperator(lines, "f") + pdfcontent::countOperator(lines, "f*"), 2 * batch->items.size());
    EXPECT_EQ(pdfcontent::countOperator(lines, "re"), runs);
    EXPECT_LT(runs, darkModules);
}

TEST(BatchPdf, PageSizes) {
    struct Case {
        PageFormat format;
        PageOrientation orientation;
        double widthPt, heightPt;
    };
    for (const Case& c : {Case{PageFormat::a4, PageOrientation::portrait, 595.28, 841.89},
                          Case{PageFormat::letter, PageOrientation::landscape, 792, 612},
                          Case{PageFormat::a3, PageOrientation::landscape, 1190.55, 841.89},
                          Case{PageFormat::legal, PageOrientation::portrait, 612, 1008}}) {
        AppSettings s = runSettings(AppMode::twoDSerial, c.format, false, 3);
        s.pageOrientation = c.orientation;
        const std::optional<Batch> batch = buildBatchFor(s);
        ASSERT_TRUE(batch);
        const PdfInfo info = pdfInfo(writePdf(BatchPdf::build(*batch, false)));
        // The PDF writer keeps page boxes to whole points.
        EXPECT_NEAR(info.widthPt, c.widthPt, 0.5) << name(c.format);
        EXPECT_NEAR(info.heightPt, c.heightPt, 0.5) << name(c.format);
        EXPECT_EQ(info.pages, 1);
    }
    // A continuous roll ignores landscape and is one page as tall as the batch says.
    AppSettings s = runSettings(AppMode::twoDSerial, PageFormat::flexo12cm, false, 10);
    s.pageOrientation = PageOrientation::landscape;
    s.batchColumns = 3;
    const std::optional<Batch> batch = buildBatchFor(s);
    ASSERT_TRUE(batch);
    const PdfInfo info = pdfInfo(writePdf(BatchPdf::build(*batch, false)));
    EXPECT_EQ(info.pages, 1);
    EXPECT_NEAR(info.widthPt, 120 * 72 / 25.4, 0.5);
    EXPECT_NEAR(info.heightPt, batch->pageHeightMm() * 72 / 25.4, 0.5);
}

// Failures give a reason and no bytes at all.
TEST(BatchPdf, FailuresGiveAReasonAndNoDocument) {
    {
        AppSettings s = runSettings(AppMode::oneDSerial, PageFormat::a4, false, 3);
        s.barHeightMm = 280;  // a cell far taller than the 265 mm between the margins
        const std::optional<Batch> batch = buildBatchFor(s);
        ASSERT_TRUE(batch);
        try {
            (void)BatchPdf::build(*batch, false);
            ADD_FAILURE() << "a row taller than the page was accepted";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("tall"), std::string::npos) << e.what();
        }
    }
    {
        // A GS1-128 of the element string is wider than the 88 mm between the margins of a 12 cm roll:
        // it would be cut off at the edge.
        const std::optional<Batch> batch =
            buildBatchFor(runSettings(AppMode::comboSerial, PageFormat::flexo12cm, false, 3));
        ASSERT_TRUE(batch);
        try {
            (void)BatchPdf::build(*batch, false);
            ADD_FAILURE() << "a row wider than the page was accepted";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("wide"), std::string::npos) << e.what();
        }
    }
    {
        AppSettings s = runSettings(AppMode::twoDSerial, PageFormat::a4, false, 3);
        s.logoSideMm = 4;
        const std::optional<Batch> batch = buildBatchFor(s);
        ASSERT_TRUE(batch);
        EXPECT_THROW((void)BatchPdf::build(*batch, false, std::string("not an image")), FormatError);
    }
    {
        // One item the encoder rejects (Code 39 has no lowercase letters): the whole document fails.
        BatchParams p;
        p.count = 3;
        p.start = 8;
        p.padWidth = 2;
        p.prefix = "SN";
        p.use1D = true;
        p.oneDSymbology = Symbology::code39;
        p.oneDPayload = [](const DataSourceInput&, const std::string& serial) {
            return serial == "SN10" ? std::string("sn10") : serial;
        };
        p.pageFormat = PageFormat::a4;
        const Batch batch = buildBatch(p);
        try {
            (void)BatchPdf::build(batch, false);
            ADD_FAILURE() << "an unencodable item was accepted";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("SN10"), std::string::npos) << e.what();
        }
    }
}

TEST(BatchPdf, LogoInTheDeadSpaceKeepsEveryCodeReadable) {
    AppSettings s = runSettings(AppMode::twoDSerial, PageFormat::a4, true, 6);
    s.ecLevel = QrEcLevel::high;
    s.logoSideMm = 3;
    const std::optional<Batch> batch = buildBatchFor(s);
    ASSERT_TRUE(batch);
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(Qt::black);
    const std::string path = writePdf(BatchPdf::build(*batch, true, encodePng(logo, std::nullopt)));
    std::multiset<std::string> want;
    for (const std::string& e : serialLogEntries(s, batch, std::nullopt)) want.insert(e);
    EXPECT_EQ(texts(decodePdf(path, 300), true), want);
}

// A page painted for the screen is the page the PDF prints: its items, in the writer's cells, read back
// by a scanner, the first cell of the page top left of the last.
TEST(BatchPdfPage, PaintedPageScansAsItsItems) {
    struct Case {
        AppMode mode;
        PageFormat format;
        bool rulers;
        int count;
        int page;
    };
    for (const Case& c : {Case{AppMode::comboSerial, PageFormat::a4, true, 25, 2},
                          Case{AppMode::comboSerial, PageFormat::flexo24cm, false, 9, 0},
                          Case{AppMode::twoDSerial, PageFormat::letter, false, 70, 1}}) {
        const std::optional<Batch> batch = buildBatchFor(runSettings(c.mode, c.format, c.rulers, c.count));
        ASSERT_TRUE(batch);
        const PageFlow flow = batch->flow();
        ASSERT_LT(c.page, flow.pageCount);
        const double pxPerMm = 300 / 25.4;
        const QImage image = BatchPdf::renderPage(*batch, c.page, c.rulers, QImage(), pxPerMm);
        EXPECT_EQ(image.width(), static_cast<int>(std::ceil(flow.pageWidthMm * pxPerMm)));
        EXPECT_NEAR(image.height(), BatchPdf::pageSizeMm(*batch, c.page).height() * pxPerMm, 1);

        const std::size_t first = static_cast<std::size_t>(flow.perPage) * static_cast<std::size_t>(c.page);
        const std::size_t last = std::min(batch->items.size(), first + static_cast<std::size_t>(flow.perPage)) - 1;
        const std::vector<ScanRead> reads = ScanReader::readAll(image, flow.perPage + 2);
        const auto find = [&](const std::string& want) -> const ScanRead* {
            for (const ScanRead& r : reads)
                if (r.reported() == want) return &r;
            return nullptr;
        };
        for (std::size_t index : {first, last}) {
            const BatchItem& item = batch->items[index];
            if (item.twoDPayload) {
                EXPECT_TRUE(find(scanned(*item.twoDPayload, "]Q3"))) << *item.twoDPayload;
            }
            if (item.oneDPayload) {
                EXPECT_TRUE(find(scanned(*item.oneDPayload, "]C1"))) << *item.oneDPayload;
            }
        }
        // Nothing of another page.
        if (first > 0 && batch->items[first - 1].twoDPayload) {
            EXPECT_FALSE(find(scanned(*batch->items[first - 1].twoDPayload, "]Q3")));
        }
        const BatchItem& a = batch->items[first];
        const BatchItem& b = batch->items[last];
        const bool twoD = a.twoDPayload.has_value();
        const ScanRead* ra = find(twoD ? scanned(*a.twoDPayload, "]Q3") : scanned(*a.oneDPayload, "]C1"));
        const ScanRead* rb = find(twoD ? scanned(*b.twoDPayload, "]Q3") : scanned(*b.oneDPayload, "]C1"));
        ASSERT_TRUE(ra && rb);
        if (last != first) {
            EXPECT_LT(ra->box.top() + ra->box.left(), rb->box.top() + rb->box.left());
        }
        // The cell is where the flow puts it: the symbol within the first cell's column.
        const double cellLeftPx = flow.position(first).xMm * pxPerMm;
        EXPECT_GE(ra->box.left(), cellLeftPx - 2);
        EXPECT_LE(ra->box.right(), cellLeftPx + flow.input.cellWidthMm * pxPerMm + 2);
    }
}

// The painted page and the PDF's page, rasterised by another reader at the same resolution, agree
// pixel for pixel but for antialiased edges: same size, same cells, same lines, same rulers.
TEST(BatchPdfPage, PaintedPageMatchesThePdfPage) {
    struct Case {
        AppMode mode;
        PageFormat format;
        bool rulers;
        int count;
    };
    for (const Case& c : {Case{AppMode::comboSerial, PageFormat::a4, true, 12},
                          Case{AppMode::comboSerial, PageFormat::flexo24cm, true, 9},
                          Case{AppMode::twoDSerial, PageFormat::flexo12cm, true, 1500}}) {
        const std::optional<Batch> batch = buildBatchFor(runSettings(c.mode, c.format, c.rulers, c.count));
        ASSERT_TRUE(batch);
        const std::string path = writePdf(BatchPdf::build(*batch, c.rulers));
        const int dpi = 100;
        const std::string dir = test::tempDir() + "/painted" + std::to_string(std::hash<std::string>{}(path));
        std::filesystem::create_directories(dir);
        const int pages = pdfInfo(path).pages;
        ASSERT_EQ(pages, batch->pageCount());
        // The first page and the last: a roll's last page is shorter than the rest.
        for (int page : {0, pages - 1}) {
            const std::string out = dir + "/p" + std::to_string(page);
            run("pdftoppm -r " + std::to_string(dpi) + " -gray -png -singlefile -f " + std::to_string(page + 1) +
                " -l " + std::to_string(page + 1) + " '" + path + "' '" + out + "'");
            const QImage pdf = QImage(QString::fromStdString(out + ".png")).convertToFormat(QImage::Format_Grayscale8);
            ASSERT_FALSE(pdf.isNull());
            const QImage painted = BatchPdf::renderPage(*batch, page, c.rulers, QImage(), dpi / 25.4)
                                       .convertToFormat(QImage::Format_Grayscale8);
            ASSERT_NEAR(painted.width(), pdf.width(), 1);
            ASSERT_NEAR(painted.height(), pdf.height(), 1);
            // Two rasterisers shade edge pixels and hairlines (the rulers' ticks) differently: ink counts
            // as placed alike when the other picture has a mark within a pixel of it.
            const int w = std::min(painted.width(), pdf.width()), h = std::min(painted.height(), pdf.height());
            const auto inkNear = [&](const QImage& image, int x, int y) {
                for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
                    for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx)
                        if (image.constScanLine(yy)[xx] < 224) return true;
                return false;
            };
            long long ink = 0, apart = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const bool p = painted.constScanLine(y)[x] < 128, q = pdf.constScanLine(y)[x] < 128;
                    ink += q;
                    if ((p && !inkNear(pdf, x, y)) || (q && !inkNear(painted, x, y))) ++apart;
                }
            }
            ASSERT_GT(ink, 0);
            EXPECT_LT(static_cast<double>(apart) / static_cast<double>(ink), 0.002)
                << name(c.format) << " page " << page + 1 << ": " << apart << " of " << ink << " inked pixels apart";
        }
    }
}

// A page that cannot be painted gives the writer's reason and no picture.
TEST(BatchPdfPage, RefusesWithTheWritersReason) {
    const std::optional<Batch> run = buildBatchFor(runSettings(AppMode::twoDSerial, PageFormat::a4, false, 3));
    ASSERT_TRUE(run);
    AppSettings tall = runSettings(AppMode::oneDSerial, PageFormat::a4, false, 3);
    tall.barHeightMm = 280;
    const std::optional<Batch> tallRun = buildBatchFor(tall);
    ASSERT_TRUE(tallRun);
    struct Case {
        const Batch* batch;
        int page;
        double pxPerMm;
        double megapixels;
        const char* reason;
    };
    for (const Case& c :
         {Case{&*run, 1, 4, RasterBudget::kDefaultMegapixels, "no page 2"},
          Case{&*run, -1, 4, RasterBudget::kDefaultMegapixels, "no page"},
          Case{&*tallRun, 0, 4, RasterBudget::kDefaultMegapixels, "tall"}, Case{&*run, 0, 40, 1, "zoom out"}}) {
        RasterBudget::setMegapixels(c.megapixels);
        try {
            (void)BatchPdf::renderPage(*c.batch, c.page, false, QImage(), c.pxPerMm);
            ADD_FAILURE() << c.reason << ": painted";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        RasterBudget::setMegapixels(RasterBudget::kDefaultMegapixels);
    }
}

}  // namespace
}  // namespace kavelo
