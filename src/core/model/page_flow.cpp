#include "core/model/page_flow.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/text.h"

namespace kavelo {

namespace {

// Far more cells than any page can show; keeps a zero-sized cell from overflowing the counts.
constexpr double kMaxCellsAlong = 100000;

// How many pitches fit in a length, at least 1: a page always holds one cell, even one that does not
// fit it (the writers refuse to print that).
int fitting(double lengthMm, double pitchMm) {
    const double n = std::floor((lengthMm + kFlowToleranceMm) / pitchMm);
    if (!(n >= 1)) return 1;
    return static_cast<int>(std::min(n, kMaxCellsAlong));
}

int clampedInt(long long v) {
    return static_cast<int>(std::min<long long>(v, INT_MAX));
}

}  // namespace

SheetSize sheetSize(PageFormat format, PageOrientation orientation) {
    const PageFormatInfo& f = info(format);
    if (orientation == PageOrientation::landscape && !isContinuous(format)) return {f.heightMm, f.widthMm};
    return {f.widthMm, f.heightMm};
}

PageFlow PageFlow::of(const PageGeometryInput& in) {
    PageFlow f;
    f.input = in;
    f.continuous = isContinuous(in.format);
    const SheetSize sheet = sheetSize(in.format, in.orientation);
    f.pageWidthMm = sheet.widthMm;
    f.pitchXMm = in.cellWidthMm + in.gapMm;
    f.pitchYMm = in.cellHeightMm + in.gapMm;

    const double across =
        sheet.widthMm - in.margins.left - in.margins.right + (in.gapsOnlyBetweenColumns ? in.gapMm : 0);
    const auto n = static_cast<long long>(in.itemCount);
    // More columns than items change nothing on paper but the counts: a saturated setting would promise
    // billions of cells a page.
    f.columns = in.columnsSetting > 0 ? clampedInt(std::min<long long>(in.columnsSetting, std::max<long long>(n, 1)))
                                      : fitting(across, f.pitchXMm);

    const long long cols = f.columns;
    if (f.continuous) {
        const double edges = in.margins.top + in.margins.bottom;
        const long long allRows = n > 0 ? (n + cols - 1) / cols : 1;
        const long long pageRows = std::min<long long>(allRows, fitting(kRollPageMaxMm - edges, f.pitchYMm));
        f.rows = clampedInt(pageRows);
        f.perPage = allRows > pageRows ? clampedInt(pageRows * cols) : n > 0 ? clampedInt(n) : 1;
        f.pageHeightMm = static_cast<double>(pageRows) * f.pitchYMm + edges;
        f.pageCount = n > 0 ? clampedInt((allRows + pageRows - 1) / pageRows) : 0;
    } else {
        f.rows = fitting(sheet.heightMm - in.margins.top - in.margins.bottom, f.pitchYMm);
        f.perPage = clampedInt(cols * f.rows);
        f.pageHeightMm = sheet.heightMm;
        f.pageCount = clampedInt((n + f.perPage - 1) / f.perPage);
    }
    return f;
}

FlowPosition PageFlow::position(std::size_t index) const {
    const auto per = static_cast<std::size_t>(std::max(perPage, 1));
    const auto cols = static_cast<std::size_t>(std::max(columns, 1));
    const std::size_t onPage = index % per;
    FlowPosition p;
    p.page = clampedInt(static_cast<long long>(index / per));
    p.row = static_cast<int>(onPage / cols);
    p.column = static_cast<int>(onPage % cols);
    p.xMm = input.margins.left + p.column * pitchXMm + input.gapMm / 2;
    p.yMm = input.margins.top + p.row * pitchYMm + input.gapMm / 2;
    return p;
}

int PageFlow::rowsOnPage(int page) const {
    if (!continuous || page < pageCount - 1) return rows;
    const auto cols = static_cast<std::size_t>(std::max(columns, 1));
    const std::size_t before = static_cast<std::size_t>(std::max(page, 0)) * static_cast<std::size_t>(perPage);
    const std::size_t left = input.itemCount > before ? input.itemCount - before : 0;
    return std::clamp(clampedInt(static_cast<long long>((left + cols - 1) / cols)), 1, std::max(rows, 1));
}

double PageFlow::pageHeightMmOf(int page) const {
    if (!continuous) return pageHeightMm;
    return rowsOnPage(page) * pitchYMm + input.margins.top + input.margins.bottom;
}

double PageFlow::rowWidthMm() const {
    const auto cells = static_cast<double>(
        std::max<std::size_t>(std::min(static_cast<std::size_t>(std::max(columns, 1)), input.itemCount), 1));
    return cells * pitchXMm - (input.gapsOnlyBetweenColumns ? input.gapMm : 0);
}

bool PageFlow::fitsAcross() const {
    return rowWidthMm() <= contentWidthMm() + kFlowToleranceMm;
}

std::optional<std::string> cellRowProblem(const PageFlow& flow) {
    if (flow.fitsAcross()) return std::nullopt;
    const int shown = flow.columns;
    return "A row of " + std::to_string(shown) + (shown == 1 ? " cell" : " cells") + " is " +
           text::fixed(flow.rowWidthMm(), 1) + " mm wide, but the page holds only " +
           text::fixed(flow.contentWidthMm(), 1) +
           " mm between its margins. Choose a wider page, fewer columns or smaller symbols.";
}

}  // namespace kavelo
