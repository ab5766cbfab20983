#pragma once
#include <string>

#include "core/model/symbology.h"
#include "core/text.h"

namespace kavelo {

// What the workspace sets once for every symbol it draws. AppSettings keeps them as they were typed
// (its safe getters clamp them); an EncodeConfig holds them already safe.
struct PrintFields {
    QrEcLevel ecLevel = QrEcLevel::medium;
    double dpi = 300.0;
    double xDimensionMm = 0.5;
    double barHeightMm = 15.0;
    double logoSideMm = 0.0;
    double logoEcBudget = 0.5;
};

// Which of the print fields a symbol takes.
enum class PrintUse {
    // Every field: the single symbol (a linear one with a logo side then warns that the logo stays off
    // its bars) and a designed label's 2D symbol.
    all,
    // Every field but the logo, which a natural size never counts and a label's 1D symbol never shows.
    withoutLogo,
    // Only the fields of its kind of symbology, the others at their defaults: a linear symbol has no QR
    // level and no logo, a 2D symbol no bar height. The symbols of a run and of the combined label,
    // whose 1D and 2D symbols share one set of fields.
    ownKind,
};

// Everything one symbol needs to be sized and drawn.
struct EncodeConfig : PrintFields {
    Symbology symbology = Symbology::qrCode;
    std::string data;
    // The data is a GS1 element string in its human-readable "(AI)value" form, to be encoded as GS1
    // data (FNC1 first). Set only by producers that built an element string; never guessed from text.
    bool gs1ElementString = false;

    int byteCount() const { return static_cast<int>(text::utf8Length(data)); }

    // The one way a configuration is made; `print` is already safe (AppSettings::encodeConfig passes the
    // safe getters).
    static EncodeConfig of(Symbology symbology, std::string data, bool gs1ElementString, const PrintFields& print,
                           PrintUse use = PrintUse::all);
};

}  // namespace kavelo
