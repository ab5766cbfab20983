#pragma once
#include <string>
#include <vector>

#include "core/gs1/sgtin.h"
#include "core/model/app_settings.h"
#include "core/model/encode_config.h"
#include "core/model/size_result.h"

namespace kavelo {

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

    PhysicalSize outer() const;
    std::vector<std::string> warnings() const;

    // The derived value: none outside the combo mode or when the product does not form an SGTIN.
    static std::optional<CombinedLabel> forSettings(const AppSettings& settings);
};

}  // namespace kavelo
