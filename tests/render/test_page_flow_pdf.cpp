// The pages a run prints are the pages its flow describes: every symbol is read back from the
// rasterised PDF and must sit on the page, and inside the cell, that the flow (and so the readout and
// the serialization log's page links) gives its item.
// Our headers first: ZXing defines a FormatError macro that must not reach our error class.
// clang-format off
#include "core/errors.h"
#include "core/compose/batch_build.h"
#include "core/model/page_flow.h"
#include "core/compose/serial_log.h"
#include "core/state/workspace.h"
#include "render/batch_pdf.h"
#include "render/label_export.h"
// clang-format on

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QPointF>
#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "export_support.h"
#include "pdf_scan.h"
#include "render_support.h"
#include "support/test_support.h"

// ZXing names a macro after its own format error; ours is the class.
#undef FormatError

namespace kavelo {
namespace {

using namespace pdfscan;

struct FlowRun {
    std::string name;
    bool labels;  // designed label sheets, else the batch's own cells
    AppMode mode;
    PageFormat format;
    bool rulers;
    int count;
    int columns = 0;  // the cells' column setting (label sheets ignore it)
};

void PrintTo(const FlowRun& run, std::ostream* out) {
    *out << run.name;
}

class PrintedFlow : public ::testing::TestWithParam<FlowRun> {};

TEST_P(PrintedFlow, EveryItemIsOnItsFlowPageInItsCell) {
    const FlowRun& c = GetParam();
    AppSettings s;
    s.mode = c.mode;
    s.labelOn = c.labels;
    s.pageFormat = c.format;
    s.rulersInExports = c.rulers;
    s.batchCount = c.count;
    s.batchCopies = c.count;
    s.batchColumns = c.columns;
    s.data.serial = "95";
    const std::optional<Batch> batch = buildBatchFor(s);
    ASSERT_TRUE(batch);

    PageFlow flow;
    std::string pdf;
    if (c.labels) {
        const LabelSpec a = LabelExport::arrange(s, LabelSpec{}, batch->items.front().serial());
        flow = batch->labelSheetFlow(a.wMm, a.hMm, c.rulers);
        pdf = LabelExport::sheetPdf(s, LabelSpec{}, *batch);
    } else {
        flow = batch->flow();
        pdf = BatchPdf::build(*batch, c.rulers);
    }
    ASSERT_GE(flow.pageCount, 3) << "the run should need several pages";
    const std::string path = writePdf(pdf);
    EXPECT_EQ(pdfInfo(path).pages, flow.pageCount);

    // Every payload is unique within the run, so each decoded symbol names its item.
    const std::vector<std::string> log = serialLogEntries(s, batch, std::nullopt);
    ASSERT_EQ(log.size(), batch->items.size());
    std::map<std::string, std::size_t> itemOf;
    for (std::size_t i = 0; i < batch->items.size(); ++i) {
        const BatchItem& item = batch->items[i];
        if (item.twoDPayload) itemOf[scanned(*item.twoDPayload, "]Q3")] = i;
        if (item.oneDPayload) itemOf[scanned(*item.oneDPayload, "]C1")] = i;
    }
    const int dpi = 200;
    const std::vector<Decoded> decoded = decodePdf(path, dpi);
    const std::size_t symbolsPerItem = (batch->twoDConfig ? 1 : 0) + (batch->oneDConfig ? 1 : 0);
    EXPECT_EQ(decoded.size(), batch->items.size() * symbolsPerItem);
    // Where each item's symbols were read: the page, and their centres in mm from the page's corner.
    struct Seen {
        int page = -1;
        std::optional<QPointF> twoD, oneD;
    };
    std::vector<Seen> seen(batch->items.size());
    for (const Decoded& d : decoded) {
        const auto found = itemOf.find(d.text);
        ASSERT_NE(found, itemOf.end()) << "a symbol that is no item of the run: " << d.text;
        const std::size_t i = found->second;
        EXPECT_EQ(d.page, flow.position(i).page) << "item " << i << " (" << d.text << ")";
        seen[i].page = d.page;
        (d.twoD ? seen[i].twoD : seen[i].oneD) = d.centrePx / dpi * 25.4;
    }

    // Every cell holds the same layout, so each kind of symbol sits at one distance from its column's
    // left edge and, on label sheets (a fixed grid), from its slot's top. Batch cells pack their rows by
    // measured height: there a row lies at or above its slot, level across, below the row before it.
    const double symbolHeightMm = batch->twoDSize ? batch->twoDSize->physical.heightMm : 0;
    for (const auto kind : {&Seen::twoD, &Seen::oneD}) {
        std::optional<QPointF> first;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const std::optional<QPointF>& centre = seen[i].*kind;
            if (!centre) continue;
            const FlowPosition at = flow.position(i);
            const QPointF offset = *centre - QPointF(at.xMm, at.yMm);
            if (!first) first = offset;
            EXPECT_NEAR(offset.x(), first->x(), 0.6) << "item " << i << " is off its column";
            EXPECT_GT(offset.x(), 0) << "item " << i;
            EXPECT_LT(offset.x(), flow.input.cellWidthMm) << "item " << i;
            // A linear symbol is reported at whichever scan line read it, anywhere along its bars.
            if (kind == &Seen::oneD) continue;
            EXPECT_LT(offset.y(), flow.input.cellHeightMm) << "item " << i << " is below its slot";
            if (c.labels) {
                EXPECT_NEAR(offset.y(), first->y(), 0.6) << "item " << i << " is off its row";
                EXPECT_GT(offset.y(), 0) << "item " << i;
                continue;
            }
            const std::optional<QPointF>& left = i > 0 ? seen[i - 1].*kind : std::nullopt;
            if (at.column > 0 && left) {
                EXPECT_NEAR(centre->y(), left->y(), 0.6) << "item " << i << " is off its row";
            }
            const std::size_t columns = static_cast<std::size_t>(flow.columns);
            const std::optional<QPointF>& above = i >= columns ? seen[i - columns].*kind : std::nullopt;
            if (at.row > 0 && above) {
                EXPECT_GT(centre->y(), above->y() + symbolHeightMm) << "item " << i << " overlaps the row above";
            }
        }
    }
    // The log's links name the same pages, for cells and label sheets alike.
    const std::optional<PageFlow> paging = logPaging(s, LabelSpec{}, batch);
    ASSERT_TRUE(paging);
    for (std::size_t i = 0; i < log.size(); ++i) {
        const std::optional<PageLink> link = pageLink(i, paging);
        ASSERT_TRUE(link) << log[i];
        EXPECT_EQ(link->page, seen[i].page) << log[i];
        EXPECT_EQ(link->text, "Page: " + std::to_string(seen[i].page + 1) + " of " + std::to_string(flow.pageCount));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PrintedFlow,
    ::testing::Values(FlowRun{"cells_combo_a4_rulers", false, AppMode::comboSerial, PageFormat::a4, true, 20},
                      FlowRun{"cells_twoD_letter", false, AppMode::twoDSerial, PageFormat::letter, false, 40, 3},
                      FlowRun{"labels_combo_letter", true, AppMode::comboSerial, PageFormat::letter, false, 17},
                      FlowRun{"labels_twoD_a4_rulers", true, AppMode::twoDSheet, PageFormat::a4, true, 23, 2}),
    [](const ::testing::TestParamInfo<FlowRun>& info) { return info.param.name; });

// A run too long for one page of a continuous roll goes on over further pages of the roll: none longer
// than a reader opens (200 inches), as many as the readout counts and the log links to, and the symbols
// on the later pages read back.
class LongRoll : public ::testing::TestWithParam<bool> {};

TEST_P(LongRoll, GoesOnOverPagesEveryReaderOpens) {
    const bool labels = GetParam();
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.labelOn = labels;
    s.pageFormat = PageFormat::flexo12cm;
    s.rulersInExports = true;
    s.data.serial = "1000";
    // Enough items for one full page and one row more: the second page is short, so it is quick to read.
    s.batchCount = 2000;
    Workspace probe(s);
    const PageFlow full = printedFlow(s, probe.labelSpec.state(), **probe.batch.get());
    ASSERT_GE(full.pageCount, 2) << "2000 items should not fit one page of the roll";
    s.batchCount = full.perPage + full.columns;
    s.batchCopies = s.batchCount;

    Workspace ws(s);
    const std::optional<Batch>& batch = *ws.batch.get();
    ASSERT_TRUE(batch);
    const LabelSpec& spec = ws.labelSpec.state();
    const std::string pdf = labels ? LabelExport::sheetPdf(s, spec, *batch) : BatchPdf::build(*batch, true);

    const std::vector<test::PageSize> pages = test::pdfPageSizes(pdf);
    ASSERT_EQ(pages.size(), 2u);
    for (const test::PageSize& page : pages) {
        EXPECT_LE(page.heightPt, 14400);
        EXPECT_NEAR(page.widthPt, 120 * 72 / 25.4, 0.5);
    }
    EXPECT_LT(pages[1].heightPt, pages[0].heightPt) << "the last page is only as long as its row";

    // The readout's page count, and the log's links, name these pages.
    const std::string description = ws.readout.get()->description;
    std::smatch count;
    ASSERT_TRUE(std::regex_search(description, count, std::regex(R"((\d+) page\(s\))"))) << description;
    EXPECT_EQ(std::stoi(count[1]), static_cast<int>(pages.size()));
    const std::optional<PageFlow> paging = logPaging(s, spec, batch);
    ASSERT_TRUE(paging);
    const std::size_t last = batch->items.size() - 1;
    EXPECT_EQ(pageLink(last, paging)->text, "Page: 2 of 2");
    EXPECT_EQ(pageLink(last - full.columns, paging)->text, "Page: 1 of 2");

    // The last item's symbol is on the second page and scans.
    const std::string path = writePdf(pdf);
    const std::string dir = test::tempDir() + "/roll" + (labels ? "labels" : "cells");
    std::filesystem::create_directories(dir);
    run("pdftoppm -f 2 -l 2 -r 200 -gray -png '" + path + "' '" + dir + "/p'");
    std::vector<Decoded> decoded;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        decodePage(QImage(QString::fromStdString(e.path().string())).convertToFormat(QImage::Format_Grayscale8), 1, 600,
                   decoded);
    std::vector<std::string> read;
    for (const Decoded& d : decoded) read.push_back(d.text);
    EXPECT_NE(std::find(read.begin(), read.end(), scanned(*batch->items.back().twoDPayload, "]Q3")), read.end())
        << "the last item does not scan on page 2";
    EXPECT_EQ(read.size(), static_cast<std::size_t>(full.columns)) << "page 2 holds the last row only";
}

INSTANTIATE_TEST_SUITE_P(CellsAndLabelSheets, LongRoll, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "label_sheets" : "cells");
                         });

}  // namespace
}  // namespace kavelo
