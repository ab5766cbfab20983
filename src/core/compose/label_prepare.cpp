#include "core/compose/label_prepare.h"

#include "core/errors.h"
#include "core/model/encode_config.h"
#include "core/sizing/dpi.h"
#include "core/sizing/sizer.h"

namespace kavelo {

namespace {

// Any failure while sizing (an encoder that refuses the data) means no natural size.
std::optional<SizeMm> naturalSize(const EncodeConfig& config) {
    try {
        return naturalSizeOf(config, Sizer::compute(config));
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<SizeMm> naturalSizeOf(const EncodeConfig& config, const SizeResult& size) {
    if (!size.fits) return std::nullopt;
    return SizeMm{size.physical.widthMm, size.physical.heightMm, Dpi::moduleDots(config.xDimensionMm, config.dpi)};
}

std::optional<SizeMm> naturalLabelSymbolSize(const std::string& data, QrEcLevel ecLevel, Symbology symbology,
                                             double barHeightMm, double dpi, double xDimensionMm) {
    PrintFields print;
    print.ecLevel = ecLevel;
    print.dpi = dpi;
    print.xDimensionMm = xDimensionMm;
    print.barHeightMm = barHeightMm;
    return naturalSize(EncodeConfig::of(symbology, data, false, print, PrintUse::withoutLogo));
}

LabelNaturalSizes labelNaturalSizes(const LabelSpec& spec, const AppSettings& settings,
                                    const std::optional<std::string>& serial) {
    LabelNaturalSizes n;
    const bool show2 = labelElementShown(spec, "twoD", settings.mode);
    const bool show1 = labelElementShown(spec, "oneD", settings.mode);
    if (!show2 && !show1) return n;
    LabelTexts texts;
    try {
        texts = labelTextsFor(settings, serial);
    } catch (const FormatError&) {
        return n;
    } catch (const ArgumentError&) {
        return n;
    }
    // The logo never changes a natural size.
    if (show2)
        n.twoD = naturalSize(settings.encodeConfig(settings.twoDSymbology, texts.twoD, false, PrintUse::withoutLogo));
    if (show1)
        n.oneD = naturalSize(
            settings.encodeConfig(settings.oneDSymbology, texts.oneD, texts.oneDElementString, PrintUse::withoutLogo));
    return n;
}

LabelSpec preparedForDrawing(const LabelSpec& spec, const AppSettings& settings,
                             const std::optional<std::string>& serial) {
    return preparedForDrawing(spec, settings.mode, labelNaturalSizes(spec, settings, serial));
}

LabelSpec preparedForDrawing(const LabelSpec& spec, AppMode mode, const LabelNaturalSizes& natural) {
    LabelSpec copy = spec.clone();
    if (labelNeedsArrange(copy, mode)) autoArrangeLabel(copy, natural.twoD, natural.oneD);
    applyLabelAspect(copy, natural);
    return copy;
}

}  // namespace kavelo
