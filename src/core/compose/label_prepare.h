#pragma once
#include <optional>
#include <string>

#include "core/model/app_settings.h"
#include "core/model/label_spec.h"
#include "core/model/size_result.h"
#include "core/model/symbology.h"

namespace kavelo {

// The printed size of a symbol at that module size, or none when it does not fit or cannot be encoded.
std::optional<SizeMm> naturalLabelSymbolSize(const std::string& data, QrEcLevel ecLevel, Symbology symbology,
                                             double barHeightMm, double dpi, double xDimensionMm);

// Natural sizes of the symbols a label of this workspace shows, for the texts of the given serial.
LabelNaturalSizes labelNaturalSizes(const LabelSpec& spec, const AppSettings& settings,
                                    const std::optional<std::string>& serial = std::nullopt);

// The layout as it is drawn in this workspace: a copy, arranged when a shown element has no rectangle,
// with the aspect rule applied. The given layout is never changed.
LabelSpec preparedForDrawing(const LabelSpec& spec, const AppSettings& settings,
                             const std::optional<std::string>& serial = std::nullopt);
// The same from natural sizes already known, such as those of a serialized run, whose every item
// prints at the size of its longest payload.
LabelSpec preparedForDrawing(const LabelSpec& spec, AppMode mode, const LabelNaturalSizes& natural);

// A natural size from the sizer's result; none when the data does not fit.
std::optional<SizeMm> naturalSizeOf(const EncodeConfig& config, const SizeResult& size);

}  // namespace kavelo
