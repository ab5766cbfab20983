#pragma once
#include <string>

#include "core/model/symbology.h"
#include "core/text.h"

namespace kavelo {

// Everything one symbol needs to be sized and drawn. Producers fill it from the safe getters of
// AppSettings, never from raw settings.
struct EncodeConfig {
    Symbology symbology = Symbology::qrCode;
    std::string data;
    QrEcLevel ecLevel = QrEcLevel::medium;
    double dpi = 300.0;
    double xDimensionMm = 0.5;
    double barHeightMm = 15.0;
    double logoSideMm = 0.0;
    double logoEcBudget = 0.5;
    // The data is a GS1 element string in its human-readable "(AI)value" form, to be encoded as GS1
    // data (FNC1 first). Set only by producers that built an element string; never guessed from text.
    bool gs1ElementString = false;

    int byteCount() const { return static_cast<int>(text::utf8Length(data)); }
};

}  // namespace kavelo
