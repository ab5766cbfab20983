#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "core/model/batch_types.h"

namespace kavelo {

// How far the PDF rulers reach past the content area into the right and bottom margins: their 13 mm
// bands end there, 3 mm clear of the content.
inline constexpr double kRulerReachMm = 16;

// Cells that fit "exactly" on paper must not be lost to rounding in the last bit of a double.
inline constexpr double kFlowToleranceMm = 1e-6;

// The longest page of a continuous roll. PDF readers refuse a page over 200 inches, so a longer run
// goes on in further pages of the roll's width, each cut between two rows and at most this long.
inline constexpr double kRollPageMaxMm = 5080;

struct PageMargins {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The sheet of a format in an orientation. A continuous roll ignores the orientation; its height is
// endless (the flow gives its pages the height of their rows).
struct SheetSize {
    double widthMm = 0;
    double heightMm = 0;
};
SheetSize sheetSize(PageFormat format, PageOrientation orientation);

struct PageGeometryInput {
    PageFormat format = PageFormat::a4;
    PageOrientation orientation = PageOrientation::portrait;
    PageMargins margins;
    // What one item prints, without the space kept clear around it.
    double cellWidthMm = 0;
    double cellHeightMm = 0;
    // Each cell keeps half the gap clear on every side, so neighbours are one gap apart and the grid
    // starts half a gap inside the margins.
    double gapMm = 0;
    // Columns are counted by the gaps between neighbours only, not at the two ends of a row: the last
    // column may then reach half a gap into the right margin. Rows always keep their whole clearance.
    bool gapsOnlyBetweenColumns = false;
    // Above 0: that many columns, even when they overflow the page. 0: as many as fit across.
    int columnsSetting = 0;
    std::size_t itemCount = 0;
};

// Where one item lands. x and y are the cell's top-left corner (inside its clearance), measured from
// the page's top-left corner; row counts from the top of its page.
struct FlowPosition {
    int page = 0;
    int column = 0;
    int row = 0;
    double xMm = 0;
    double yMm = 0;
};

// The one answer to how a run of equal cells flows over pages: items fill rows left to right, rows fill
// pages top to bottom. Every writer, the preview and the log read their pages from here.
struct PageFlow {
    PageGeometryInput input;
    bool continuous = false;
    int columns = 1;
    int rows = 1;       // per page; a roll's page has as many as its items need, up to kRollPageMaxMm
    int perPage = 1;    // a roll that fits one page holds every item on it
    int pageCount = 0;  // 0 without items
    double pageWidthMm = 0;
    double pageHeightMm = 0;  // a roll's page grows with its rows (its longest page when it has more)
    double pitchXMm = 0;      // from one cell to the next: cell plus gap
    double pitchYMm = 0;

    static PageFlow of(const PageGeometryInput& input);

    FlowPosition position(std::size_t index) const;

    // The rows on a page and its length: a sheet's page always has its full size; a roll's last page is
    // only as long as the rows left for it.
    int rowsOnPage(int page) const;
    double pageHeightMmOf(int page) const;

    double contentLeftMm() const { return input.margins.left; }
    double contentTopMm() const { return input.margins.top; }
    double contentWidthMm() const { return pageWidthMm - input.margins.left - input.margins.right; }
    double contentHeightMm() const { return pageHeightMm - input.margins.top - input.margins.bottom; }

    // The widest row: its cells with their clearance (the outer ends left out when only the gaps between
    // columns count).
    double rowWidthMm() const;
    // Whether the widest row lies within the page's margins. A fitted column count always does unless a
    // single cell is wider than the page; a column setting may not.
    bool fitsAcross() const;
};

// Why a run's cells cannot print on this flow's pages (a row wider than the page holds), or none. The
// batch PDF refuses with this reason and the readout warns with it.
std::optional<std::string> cellRowProblem(const PageFlow& flow);

}  // namespace kavelo
