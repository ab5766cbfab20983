#pragma once
#include <optional>
#include <string>

#include "core/model/caption.h"
#include "core/model/encode_config.h"

namespace kavelo {

// One symbol as an SVG document 600 user units wide: the symbol's bars as one path, the human-readable
// line of a linear symbol as text, an optional logo embedded in the middle of a 2D symbol and the
// caption underneath.
struct SvgExporter {
    static constexpr double kWidth = 600;
    static constexpr double kCaptionFont = 18;

    // The logo's white square and box come from LogoGeometry at the configuration's module, drawn in
    // this document's own module. FormatError when the symbology cannot carry the data, or when the logo
    // bytes are neither PNG nor JPEG.
    static std::string exportSvg(const EncodeConfig& config, const LabelCaption& caption,
                                 const std::optional<std::string>& logoBytes);

    // The symbol alone: an svg element with a viewBox of 600 × innerHeight and no width or height.
    static std::string innerSvg(const EncodeConfig& config);
    // 600 for a 2D symbol, 240 for a linear one.
    static double innerHeight(const EncodeConfig& config);
    // The document with the caption lines under the inner SVG, which is given its 600 × innerHeight box at
    // the top (x, y, width and height on the nested svg element).
    static std::string wrapWithCaption(const std::string& inner, const LabelCaption& caption, double innerHeight);

    // The media type of an embedded image from its first bytes: "image/png", "image/jpeg", or none.
    static std::optional<std::string> imageMediaType(const std::string& bytes);
    // The shortest decimal that reads back to the same double, with ".0" on whole numbers.
    static std::string number(double value);
};

}  // namespace kavelo
