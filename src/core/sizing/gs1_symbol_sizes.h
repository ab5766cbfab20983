#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/encode_config.h"
#include "core/model/gs1_application.h"

namespace kavelo {

// One row of a GS1 symbol specification table: the X-dimension band and, for linear symbols, the
// minimum bar height that goes with the minimum, target and maximum X-dimension.
struct Gs1SymbolSize {
    double minXMm = 0;
    double targetXMm = 0;
    double maxXMm = 0;
    // Minimum bar heights at minX, targetX and maxX; none for 2D symbols, whose height follows from
    // the data.
    std::optional<double> minHeightAtMinXMm;
    std::optional<double> minHeightAtTargetXMm;
    std::optional<double> minHeightAtMaxXMm;
    // The table the row comes from, as a reader finds it in the GS1 General Specifications.
    std::string_view table;
};

// The row for a symbology in an application's table, or none: the application checks nothing, or
// its table has no row for that symbology. `elementString` says a 2D symbol carries a GS1 element
// string rather than a Digital Link: at retail point of sale a GS1 QR Code with an element string has
// a row of its own (table 1, addendum 1).
std::optional<Gs1SymbolSize> gs1SymbolSize(Gs1Application application, Symbology symbology, bool elementString = false);

// The least bar height at an X-dimension: straight lines between the table's three points, the end
// heights beyond them.
double gs1MinimumBarHeightMm(const Gs1SymbolSize& row, double xMm);

// The readout's warnings for a symbol printed at this X-dimension (and bar height, for a linear
// symbol), both in millimetres as they print. Empty when the application is "None" or all is inside;
// "GS1 gives no size" only where the application's table has no row for the symbology.
std::vector<std::string> gs1SizeProblems(Gs1Application application, Symbology symbology, double printedXMm,
                                         std::optional<double> printedBarHeightMm, bool elementString = false);
// The same for a symbol configuration: its X-dimension and bar height in whole dots, as they print, and
// what it carries (EncodeConfig::gs1ElementString).
std::vector<std::string> gs1SizeProblems(Gs1Application application, const EncodeConfig& config);

}  // namespace kavelo
