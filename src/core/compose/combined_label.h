#pragma once
#include <string>
#include <vector>

#include "core/gs1/sgtin.h"
#include "core/model/app_settings.h"
#include "core/model/encode_config.h"
#include "core/model/size_result.h"

namespace kavelo {

// A box on the combined label, in dots.
struct LabelBox {
    long long left = 0;
    long long top = 0;
    long long width = 0;
    long long height = 0;
};

// Where the two symbol images go on the combined label: the label's size and the box each image is
// centred in.
struct CombinedPlacement {
    long long widthPx = 0;
    long long heightPx = 0;
    LabelBox twoD;
    LabelBox oneD;
};

// The 1D + 2D label: a GS1-128 with the element string above (or beside) a 2D symbol with the
// Digital Link URL of the same item.
struct CombinedLabel {
    EncodeConfig oneD;
    EncodeConfig twoD;
    SizeResult oneDSize;
    SizeResult twoDSize;
    LabelArrangement arrangement = LabelArrangement::stacked;
    double gapMm = 3;
    double paddingMm = 2;

    static CombinedLabel fromSgtin(const Sgtin& sgtin, const std::string& digitalLinkDomain, Symbology twoDSymbology,
                                   QrEcLevel ecLevel, double dpi, double xDimensionMm, double barHeightMm,
                                   double logoSideMm, LabelArrangement arrangement, double gapMm, double paddingMm);

    // The whole label as it prints: the two symbols' raster images (quiet zones and the 1D
    // human-readable band included, SymbolImage) with the gap and the padding.
    PhysicalSize outer() const;
    // The label around two symbol images of the given sizes, at the 1D configuration's dpi. The 2D
    // symbol comes first: on top when stacked, on the left side by side.
    CombinedPlacement placement(long long oneDWidthPx, long long oneDHeightPx, long long twoDWidthPx,
                                long long twoDHeightPx) const;
    std::vector<std::string> warnings() const;

    // The derived value: none outside the combo mode or when the product does not form an SGTIN.
    // The same from the two forms of one identity: the element string the GS1-128 carries and the
    // Digital Link the 2D symbol carries.
    static CombinedLabel fromForms(std::string elementString, std::string digitalLink, Symbology twoDSymbology,
                                   QrEcLevel ecLevel, double dpi, double xDimensionMm, double barHeightMm,
                                   double logoSideMm, LabelArrangement arrangement, double gapMm, double paddingMm);
    static std::optional<CombinedLabel> forSettings(const AppSettings& settings);
};

}  // namespace kavelo
