#include "core/model/encode_config.h"

#include <utility>

namespace kavelo {

EncodeConfig EncodeConfig::of(Symbology symbology, std::string data, bool gs1ElementString, const PrintFields& print,
                              PrintUse use) {
    EncodeConfig c;
    static_cast<PrintFields&>(c) = print;
    c.symbology = symbology;
    c.data = std::move(data);
    c.gs1ElementString = gs1ElementString;
    const PrintFields defaults;
    const bool twoD = is2D(symbology);
    if (use == PrintUse::withoutLogo || (use == PrintUse::ownKind && !twoD)) {
        c.logoSideMm = defaults.logoSideMm;
        c.logoEcBudget = defaults.logoEcBudget;
    }
    if (use == PrintUse::ownKind) {
        if (twoD) {
            c.barHeightMm = defaults.barHeightMm;
        } else {
            c.ecLevel = defaults.ecLevel;
        }
    }
    return c;
}

}  // namespace kavelo
