#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/model/batch.h"
#include "core/model/page_flow.h"

namespace kavelo {
namespace {

constexpr PageMargins kCells{8, 8, 24, 24};     // the batch cells' page
constexpr PageMargins kLabels{10, 10, 10, 10};  // label sheets without rulers

struct Spot {
    std::size_t index;
    int page, column, row;
    double x, y;
};

struct Grid {
    int columns, rows, perPage, pages;
};

struct Page {
    double widthMm, heightMm;
    bool fitsAcross;
};

struct FlowCase {
    std::string name;
    PageGeometryInput in;
    Grid grid;
    Page page;
    std::vector<Spot> spots;
};

PageGeometryInput input(PageFormat format, PageOrientation orientation, PageMargins margins, double cellW, double cellH,
                        double gap, int columns, std::size_t items, bool gapsOnlyBetween = false) {
    PageGeometryInput in;
    in.format = format;
    in.orientation = orientation;
    in.margins = margins;
    in.cellWidthMm = cellW;
    in.cellHeightMm = cellH;
    in.gapMm = gap;
    in.gapsOnlyBetweenColumns = gapsOnlyBetween;
    in.columnsSetting = columns;
    in.itemCount = items;
    return in;
}

// Worked out by hand: content = sheet − margins (landscape swaps a sheet's sides, never a roll's);
// pitch = cell + gap; columns = floor(content width / pitch), or floor((content width + gap) / pitch)
// when only the gaps between columns count; rows = floor(content height / pitch), a roll's rows
// ceil(items / columns); both at least 1. A cell's corner is margin + index × pitch + gap / 2.
// Each row: {columns, rows, per page, pages}, {page width, page height, widest row fits}, then items as
// {index, page, column, row, x, y}.
const FlowCase kCases[] = {
    // 178 × 265 mm of content, pitch 34 × 42: 5 columns (170), 6 rows (252); 61 items on 3 pages.
    // Item 36 is the 7th of page 2: column 1, row 1 at (8 + 34 + 2, 8 + 42 + 2).
    {"a4_portrait",
     input(PageFormat::a4, PageOrientation::portrait, kCells, 30, 38, 4, 0, 61),
     {5, 6, 30, 3},
     {210, 297, true},
     {{0, 0, 0, 0, 10, 10}, {36, 1, 1, 1, 44, 52}, {60, 2, 0, 0, 10, 10}}},
    // Turned: 265 × 178 of content, 7 columns (238), 4 rows (168), 28 a page.
    {"a4_landscape",
     input(PageFormat::a4, PageOrientation::landscape, kCells, 30, 38, 4, 0, 61),
     {7, 4, 28, 3},
     {297, 210, true},
     {{29, 1, 1, 0, 44, 10}, {27, 0, 6, 3, 8 + 6 * 34 + 2, 8 + 3 * 42 + 2}}},
    // A3 landscape, 400 × 277 of content, pitch 64 × 44: 6 columns (384), 6 rows (264).
    {"a3_landscape",
     input(PageFormat::a3, PageOrientation::landscape, kLabels, 60, 40, 4, 0, 40),
     {6, 6, 36, 2},
     {420, 297, true},
     {{35, 0, 5, 5, 10 + 5 * 64 + 2, 10 + 5 * 44 + 2}, {36, 1, 0, 0, 12, 12}}},
    // A fixed 3 columns on US Letter (195.9 × 259.4 of content, pitch 54 × 24): 10 rows (240).
    {"letter_three_columns",
     input(PageFormat::letter, PageOrientation::portrait, kLabels, 50, 20, 4, 3, 10),
     {3, 10, 30, 1},
     {215.9, 279.4, true},
     {{4, 0, 1, 1, 66, 36}}},
    // Two 119.7 mm rows fill US Letter's 247.4 mm of content exactly: both fit, whatever the rounding.
    {"letter_exact_fit",
     input(PageFormat::letter, PageOrientation::portrait, kCells, 30, 119.7, 4, 0, 4),
     {5, 2, 10, 1},
     {215.9, 279.4, true},
     {{3, 0, 3, 0, 8 + 3 * 34 + 2, 10}}},
    // US Legal, a fixed 12 columns of 30 mm: 408 mm of row, far wider than the 178 mm of content.
    {"legal_columns_overflow",
     input(PageFormat::legal, PageOrientation::portrait, kCells, 30, 38, 4, 12, 20),
     {12, 7, 84, 1},
     {215.9, 355.6, false},
     {{13, 0, 1, 1, 44, 52}}},
    // A cell wider and taller than the page still gets one slot per page.
    {"cell_wider_than_page",
     input(PageFormat::letter, PageOrientation::portrait, kCells, 500, 500, 4, 0, 2),
     {1, 1, 1, 2},
     {215.9, 279.4, false},
     {{1, 1, 0, 0, 10, 10}}},
    // A 120 mm roll ignores landscape; 10 items in 2 columns need 5 rows: 5 × 42 + 32 = 242 mm. Three
    // columns (102 mm) would not fit its 88 mm of content.
    {"roll_two_columns",
     input(PageFormat::flexo12cm, PageOrientation::landscape, kCells, 30, 38, 4, 2, 10),
     {2, 5, 10, 1},
     {120, 242, true},
     {{9, 0, 1, 4, 44, 8 + 4 * 42 + 2}}},
    {"roll_three_columns_overflow",
     input(PageFormat::flexo12cm, PageOrientation::portrait, kCells, 30, 38, 4, 3, 10),
     {3, 4, 10, 1},
     {120, 200, false},
     {{9, 0, 0, 3, 10, 8 + 3 * 42 + 2}}},
    // 24 in roll (609.6 − 32 = 577.6 mm across, pitch 34): 16 columns (544); 40 items in 3 rows.
    {"roll_fitted_columns",
     input(PageFormat::flexo24in, PageOrientation::portrait, kCells, 30, 38, 4, 0, 40),
     {16, 3, 40, 1},
     {609.6, 3 * 42 + 32, true},
     {{39, 0, 7, 2, 8 + 7 * 34 + 2, 8 + 2 * 42 + 2}}},
    // An empty roll: one row of room, no pages.
    {"roll_empty",
     input(PageFormat::flexo36cm, PageOrientation::portrait, kCells, 30, 38, 4, 0, 0),
     {9, 1, 1, 0},
     {360, 42 + 32, true},
     {}},
    // Labels of 90 × 50 on A4 (190 × 277 of content, pitch 93 × 53): floor(193 / 93) = 2 columns,
    // floor(277 / 53) = 5 rows; the 12th label starts page 2 in column 1 at 10 + 93 + 1.5.
    {"a4_label_sheet",
     input(PageFormat::a4, PageOrientation::portrait, kLabels, 90, 50, 3, 0, 12, true),
     {2, 5, 10, 2},
     {210, 297, true},
     {{11, 1, 1, 0, 104.5, 11.5}, {9, 0, 1, 4, 104.5, 10 + 4 * 53 + 1.5}}},
    // 93 mm labels: two and the gap between them take 189 of the 190 mm, so two columns.
    {"a4_label_sheet_gap_between_columns",
     input(PageFormat::a4, PageOrientation::portrait, kLabels, 93, 50, 3, 0, 4, true),
     {2, 5, 10, 1},
     {210, 297, true},
     {{1, 0, 1, 0, 10 + 96 + 1.5, 11.5}}},
    // 50 × 30 labels on a 120 mm roll: floor(103 / 53) = 1 column, 10 rows: 10 × 33 + 20 = 350 mm.
    {"roll_label_sheet",
     input(PageFormat::flexo12cm, PageOrientation::portrait, kLabels, 50, 30, 3, 0, 10, true),
     {1, 10, 10, 1},
     {120, 350, true},
     {{9, 0, 0, 9, 11.5, 10 + 9 * 33 + 1.5}}},
};

TEST(PageFlow, WorkedExamples) {
    for (const FlowCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const PageFlow f = PageFlow::of(c.in);
        EXPECT_EQ(f.columns, c.grid.columns);
        EXPECT_EQ(f.rows, c.grid.rows);
        EXPECT_EQ(f.perPage, c.grid.perPage);
        EXPECT_EQ(f.pageCount, c.grid.pages);
        EXPECT_NEAR(f.pageWidthMm, c.page.widthMm, 1e-9);
        EXPECT_NEAR(f.pageHeightMm, c.page.heightMm, 1e-9);
        EXPECT_EQ(f.fitsAcross(), c.page.fitsAcross);
        for (const Spot& s : c.spots) {
            SCOPED_TRACE(s.index);
            const FlowPosition p = f.position(s.index);
            EXPECT_EQ(std::tie(p.page, p.column, p.row), std::tie(s.page, s.column, s.row));
            EXPECT_NEAR(p.xMm, s.x, 1e-9);
            EXPECT_NEAR(p.yMm, s.y, 1e-9);
        }

        // Items fill the pages in order, one slot each, and the last one is on the last page; where the
        // row fits, every cell lies on its page.
        std::set<std::tuple<int, int, int>> taken;
        int lastPage = 0;
        for (std::size_t i = 0; i < c.in.itemCount; ++i) {
            const FlowPosition p = f.position(i);
            EXPECT_TRUE(taken.insert({p.page, p.column, p.row}).second) << "item " << i << " shares a slot";
            EXPECT_GE(p.page, lastPage) << "item " << i << " goes back a page";
            lastPage = p.page;
            if (c.page.fitsAcross && f.pitchYMm <= f.contentHeightMm()) {
                EXPECT_LE(p.xMm + c.in.cellWidthMm, f.pageWidthMm) << "item " << i;
                EXPECT_LE(p.yMm + c.in.cellHeightMm, f.pageHeightMm) << "item " << i;
            }
        }
        if (c.in.itemCount > 0) {
            EXPECT_EQ(lastPage, c.grid.pages - 1);
        }
    }
}

// A roll's run longer than kRollPageMaxMm goes on over pages of the roll's width, cut between rows: a
// page holds floor((5080 − margins) / pitch) rows, the last page only the rows left for it.
struct RollCase {
    std::string name;
    PageGeometryInput in;
    Grid grid;
    double pageHeightMm;      // the full page's
    double lastPageHeightMm;  // pageHeightMmOf(the last page)
    std::vector<Spot> spots;
};

TEST(PageFlow, LongRollsGoOnOverPagesCutBetweenRows) {
    // 50 × 43 labels on a 120 mm roll: one column, pitch 46; 110 rows take 5060 mm, with the 20 mm of
    // margins exactly 5080.
    const auto labels = [](std::size_t n) {
        return input(PageFormat::flexo12cm, PageOrientation::portrait, kLabels, 50, 43, 3, 0, n, true);
    };
    // Cells of 30 × 38 on a 24 in roll: 16 columns, pitch 42, floor(5048 / 42) = 120 rows a page.
    const auto cells = [](std::size_t n) {
        return input(PageFormat::flexo24in, PageOrientation::portrait, kCells, 30, 38, 4, 0, n);
    };
    const RollCase cases[] = {
        {"exactly_one_page", labels(110), {1, 110, 110, 1}, 5080, 5080, {{109, 0, 0, 109, 11.5, 10 + 109 * 46 + 1.5}}},
        {"one_row_more",
         labels(111),
         {1, 110, 110, 2},
         5080,
         46 + 20,
         {{109, 0, 0, 109, 11.5, 10 + 109 * 46 + 1.5}, {110, 1, 0, 0, 11.5, 11.5}}},
        {"one_row_short", labels(109), {1, 109, 109, 1}, 109 * 46 + 20, 109 * 46 + 20, {}},
        // 2000 cells are 125 rows: 120 on the first page, 5 (the last one partly filled) on the second.
        {"cells_two_pages",
         cells(2000),
         {16, 120, 1920, 2},
         120 * 42 + 32,
         5 * 42 + 32,
         {{1919, 0, 15, 119, 8 + 15 * 34 + 2, 8 + 119 * 42 + 2}, {1999, 1, 15, 4, 8 + 15 * 34 + 2, 8 + 4 * 42 + 2}}},
        // Five full pages: the last is as long as the others.
        {"cells_full_pages", cells(5 * 1920), {16, 120, 1920, 5}, 120 * 42 + 32, 120 * 42 + 32, {}},
        // A cell longer than a page still gets a page of its own.
        {"cell_longer_than_a_page",
         input(PageFormat::flexo12cm, PageOrientation::portrait, kCells, 30, 6000, 4, 1, 3),
         {1, 1, 1, 3},
         6004 + 32,
         6004 + 32,
         {{2, 2, 0, 0, 10, 10}}},
    };
    for (const RollCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PageFlow f = PageFlow::of(c.in);
        EXPECT_EQ(std::make_tuple(f.columns, f.rows, f.perPage, f.pageCount),
                  std::make_tuple(c.grid.columns, c.grid.rows, c.grid.perPage, c.grid.pages));
        EXPECT_NEAR(f.pageHeightMm, c.pageHeightMm, 1e-9);
        EXPECT_NEAR(f.pageHeightMmOf(0), c.pageHeightMm, 1e-9);
        EXPECT_NEAR(f.pageHeightMmOf(f.pageCount - 1), c.lastPageHeightMm, 1e-9);
        if (f.pitchYMm + c.in.margins.top + c.in.margins.bottom <= kRollPageMaxMm) {
            EXPECT_LE(f.pageHeightMm, kRollPageMaxMm + kFlowToleranceMm);
        }
        for (const Spot& s : c.spots) {
            SCOPED_TRACE(s.index);
            const FlowPosition p = f.position(s.index);
            EXPECT_EQ(std::tie(p.page, p.column, p.row), std::tie(s.page, s.column, s.row));
            EXPECT_NEAR(p.xMm, s.x, 1e-9);
            EXPECT_NEAR(p.yMm, s.y, 1e-9);
        }
        // Every item lies on its page, whole: no page cuts through a row.
        for (std::size_t i = 0; i < c.in.itemCount; ++i) {
            const FlowPosition p = f.position(i);
            ASSERT_LT(p.page, f.pageCount) << "item " << i;
            ASSERT_LE(p.yMm + c.in.cellHeightMm + c.in.gapMm / 2 + c.in.margins.bottom,
                      f.pageHeightMmOf(p.page) + kFlowToleranceMm)
                << "item " << i;
        }
    }
}

// The batch cells and the label sheets of one run use their own margins and spacing.
TEST(PageFlow, BatchCellsAndLabelSheetsKeepTheirMargins) {
    Batch b;
    b.items.resize(12);
    b.pageFormat = PageFormat::a4;
    SizeResult r;
    r.physical.widthMm = 30;
    r.physical.heightMm = 30;
    b.twoDConfig = EncodeConfig{};
    b.twoDSize = r;

    // Cells: 8 mm left and top, 24 mm right and bottom (the rulers' 16 mm and 8 beyond), 2 mm around
    // each cell.
    const PageFlow cells = b.flow();
    EXPECT_DOUBLE_EQ(cells.contentWidthMm(), 210 - 32);
    EXPECT_DOUBLE_EQ(cells.contentHeightMm(), 297 - 32);
    EXPECT_DOUBLE_EQ(cells.position(1).xMm, 8 + 34 + 2);
    EXPECT_DOUBLE_EQ(cells.position(0).yMm, 10);
    EXPECT_EQ(std::make_tuple(cells.columns, cells.rows, cells.perPage, cells.pageCount),
              std::make_tuple(b.columns(), b.rows(), b.perPage(), b.pageCount()));

    // Label sheets: 10 mm every side; with rulers 2 mm left and top and 16 + 2 mm right and bottom;
    // 1.5 mm around each label. The sheets ignore the cells' column setting.
    b.columnsSetting = 4;
    const PageFlow plain = b.labelSheetFlow(90, 50, false);
    const PageFlow ruled = b.labelSheetFlow(90, 50, true);
    EXPECT_DOUBLE_EQ(plain.position(0).xMm, 11.5);
    EXPECT_DOUBLE_EQ(ruled.position(0).xMm, 3.5);
    EXPECT_DOUBLE_EQ(ruled.position(2).yMm, 2 + 53 + 1.5);
    for (const PageFlow& f : {plain, ruled}) {
        EXPECT_DOUBLE_EQ(f.contentWidthMm(), 190);
        EXPECT_DOUBLE_EQ(f.contentHeightMm(), 277);
        EXPECT_EQ(f.columns, 2);
        EXPECT_EQ(f.pageCount, 2);
    }
}

}  // namespace
}  // namespace kavelo
