#pragma once
#include <optional>
#include <string>

#include "core/model/caption.h"
#include "core/model/encode_config.h"
#include "core/model/size_result.h"

namespace kavelo {

// One symbol as a one-page PDF at its physical size (from the size result), with a caption band
// under it when there is a caption and 16 mm ruler bands along the bottom and right when asked for.
// The symbol is drawn as vectors at its true module size, centred in its box with its quiet zones
// left blank, so that the print matches the size readout.
struct PdfExporter {
    static constexpr double kCaptionFontPt = 6;
    static constexpr double kHriFontPt = 12;  // the band for a linear symbol's digits at the bottom of its box
    static constexpr double kRulerBandMm = 16;

    // FormatError when the symbology cannot carry the data or the logo bytes cannot be decoded; no
    // document is produced then.
    static std::string exportPdf(const EncodeConfig& config, const SizeResult& size, const LabelCaption& caption,
                                 bool rulers, const std::optional<std::string>& logoBytes);

    // The caption band's height in mm for a symbol W mm wide (0 without a caption).
    static double captionBandMm(double widthMm, const LabelCaption& caption);
};

}  // namespace kavelo
