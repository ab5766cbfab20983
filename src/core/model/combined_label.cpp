#include "core/model/combined_label.h"

#include <algorithm>

#include "core/errors.h"
#include "core/sizing/dpi.h"
#include "core/sizing/sizer.h"

namespace kavelo {

CombinedLabel CombinedLabel::fromSgtin(const Sgtin& sgtin, const std::string& digitalLinkDomain,
                                       Symbology twoDSymbology, QrEcLevel ecLevel, double dpi, double xDimensionMm,
                                       double barHeightMm, double logoSideMm, LabelArrangement arrangement,
                                       double gapMm, double paddingMm) {
    CombinedLabel label;
    label.oneD.symbology = Symbology::gs1_128;
    label.oneD.data = sgtin.toElementString();
    label.oneD.ecLevel = QrEcLevel::medium;
    label.oneD.dpi = dpi;
    label.oneD.xDimensionMm = xDimensionMm;
    label.oneD.barHeightMm = barHeightMm;
    label.oneD.logoSideMm = 0;
    label.oneD.logoEcBudget = 0.5;
    label.oneD.gs1ElementString = true;

    label.twoD.symbology = twoDSymbology;
    label.twoD.data = sgtin.toDigitalLink(digitalLinkDomain);
    label.twoD.ecLevel = ecLevel;
    label.twoD.dpi = dpi;
    label.twoD.xDimensionMm = xDimensionMm;
    label.twoD.barHeightMm = 15;
    label.twoD.logoSideMm = logoSideMm;
    // The label's own budget, independent of the workspace's logo setting.
    label.twoD.logoEcBudget = 0.5;
    label.twoD.gs1ElementString = false;

    label.oneDSize = Sizer::compute(label.oneD);
    label.twoDSize = Sizer::compute(label.twoD);
    label.arrangement = arrangement;
    label.gapMm = gapMm;
    label.paddingMm = paddingMm;
    return label;
}

PhysicalSize CombinedLabel::outer() const {
    const double dpi = oneD.dpi;
    const long long pad = Dpi::dots(paddingMm, dpi);
    const long long gap = Dpi::dots(gapMm, dpi);
    const PhysicalSize& a = oneDSize.physical;
    const PhysicalSize& b = twoDSize.physical;
    PhysicalSize size;
    size.dpi = dpi;
    if (arrangement == LabelArrangement::stacked) {
        size.widthPx = std::max(a.widthPx, b.widthPx) + 2 * pad;
        size.heightPx = a.heightPx + b.heightPx + gap + 2 * pad;
    } else {
        size.widthPx = a.widthPx + b.widthPx + gap + 2 * pad;
        size.heightPx = std::max(a.heightPx, b.heightPx) + 2 * pad;
    }
    size.widthMm = static_cast<double>(size.widthPx) / dpi * 25.4;
    size.heightMm = static_cast<double>(size.heightPx) / dpi * 25.4;
    return size;
}

std::vector<std::string> CombinedLabel::warnings() const {
    std::vector<std::string> all = oneDSize.warnings;
    all.insert(all.end(), twoDSize.warnings.begin(), twoDSize.warnings.end());
    return all;
}

std::optional<CombinedLabel> CombinedLabel::forSettings(const AppSettings& settings) {
    if (settings.mode != AppMode::combo) return std::nullopt;
    try {
        const Sgtin sgtin(settings.data.gtin, settings.data.serial);
        return fromSgtin(sgtin, settings.data.digitalLinkDomain, settings.twoDSymbology, settings.ecLevel,
                         settings.safeDpi(), settings.safeXDimensionMm(), settings.safeBarHeightMm(),
                         settings.safeLogoSideMm(), settings.arrangement, settings.safeLabelGapMm(),
                         settings.safeLabelPaddingMm());
    } catch (const FormatError&) {
        return std::nullopt;
    } catch (const ArgumentError&) {
        return std::nullopt;
    }
}

}  // namespace kavelo
