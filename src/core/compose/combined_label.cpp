#include "core/compose/combined_label.h"

#include <algorithm>

#include "core/errors.h"
#include "core/sizing/dpi.h"
#include "core/sizing/sizer.h"
#include "core/sizing/symbol_image.h"

namespace kavelo {

CombinedLabel CombinedLabel::fromSgtin(const Sgtin& sgtin, const std::string& digitalLinkDomain,
                                       Symbology twoDSymbology, QrEcLevel ecLevel, double dpi, double xDimensionMm,
                                       double barHeightMm, double logoSideMm, LabelArrangement arrangement,
                                       double gapMm, double paddingMm) {
    return fromForms(sgtin.toElementString(), sgtin.toDigitalLink(digitalLinkDomain), twoDSymbology, ecLevel, dpi,
                     xDimensionMm, barHeightMm, logoSideMm, arrangement, gapMm, paddingMm);
}

CombinedLabel CombinedLabel::fromForms(std::string elementString, std::string digitalLink, Symbology twoDSymbology,
                                       QrEcLevel ecLevel, double dpi, double xDimensionMm, double barHeightMm,
                                       double logoSideMm, LabelArrangement arrangement, double gapMm,
                                       double paddingMm) {
    // The label keeps its own logo budget (the default), whatever the workspace's logo setting.
    PrintFields print;
    print.ecLevel = ecLevel;
    print.dpi = dpi;
    print.xDimensionMm = xDimensionMm;
    print.barHeightMm = barHeightMm;
    print.logoSideMm = logoSideMm;
    CombinedLabel label;
    label.oneD = EncodeConfig::of(Symbology::gs1_128, std::move(elementString), true, print, PrintUse::ownKind);
    label.twoD = EncodeConfig::of(twoDSymbology, std::move(digitalLink), false, print, PrintUse::ownKind);
    label.oneDSize = Sizer::compute(label.oneD);
    label.twoDSize = Sizer::compute(label.twoD);
    label.arrangement = arrangement;
    label.gapMm = gapMm;
    label.paddingMm = paddingMm;
    return label;
}

CombinedPlacement CombinedLabel::placement(long long oneDWidthPx, long long oneDHeightPx, long long twoDWidthPx,
                                           long long twoDHeightPx) const {
    const double dpi = oneD.dpi;
    const long long p = Dpi::dots(paddingMm, dpi);
    const long long g = Dpi::dots(gapMm, dpi);
    const long long w1 = oneDWidthPx, h1 = oneDHeightPx, w2 = twoDWidthPx, h2 = twoDHeightPx;
    CombinedPlacement out;
    if (arrangement == LabelArrangement::stacked) {
        out.widthPx = std::max(w1, w2) + 2 * p;
        out.heightPx = h1 + h2 + g + 2 * p;
        out.twoD = {p, p, out.widthPx - 2 * p, h2};
        out.oneD = {p, p + h2 + g, out.widthPx - 2 * p, h1};
    } else {
        out.widthPx = w1 + w2 + g + 2 * p;
        out.heightPx = std::max(h1, h2) + 2 * p;
        out.twoD = {p, p, w2, out.heightPx - 2 * p};
        out.oneD = {p + w2 + g, p, w1, out.heightPx - 2 * p};
    }
    return out;
}

PhysicalSize CombinedLabel::outer() const {
    const SymbolImage a = SymbolImage::of(oneD, oneDSize);
    const SymbolImage b = SymbolImage::of(twoD, twoDSize);
    const CombinedPlacement p = placement(a.widthPx, a.heightPx, b.widthPx, b.heightPx);
    PhysicalSize size;
    size.dpi = oneD.dpi;
    size.widthPx = p.widthPx;
    size.heightPx = p.heightPx;
    size.widthMm = static_cast<double>(size.widthPx) / size.dpi * 25.4;
    size.heightMm = static_cast<double>(size.heightPx) / size.dpi * 25.4;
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
        // The label pairs the GS1-128 element string with the Digital Link of the same identity: a product
        // always with its serial, a logistic unit with its SSCC, and the attributes in both.
        DataSourceInput data = settings.data;
        if (data.kind == DataSourceKind::rawText) {
            data.kind = DataSourceKind::sgtin;
            data.attributes.clear();
        }
        if (data.kind == DataSourceKind::sgtin) {
            (void)Sgtin(data.gtin, data.serial);  // the label needs a serial: without one there is none
            data.serialize = true;
        }
        return fromForms(data.encodeWith(SgtinFormat::elementString), data.encodeWith(SgtinFormat::digitalLink),
                         settings.twoDSymbology, settings.ecLevel, settings.safeDpi(), settings.safeXDimensionMm(),
                         settings.safeBarHeightMm(), settings.safeLogoSideMm(), settings.arrangement,
                         settings.safeLabelGapMm(), settings.safeLabelPaddingMm());
    } catch (const FormatError&) {
        return std::nullopt;
    } catch (const ArgumentError&) {
        return std::nullopt;
    }
}

}  // namespace kavelo
