#include "core/model/symbology.h"

namespace kavelo {

std::vector<Symbology> symbologiesFor(bool twoD) {
    std::vector<Symbology> out;
    for (const auto& row : kSymbologies)
        if (row.is2D == twoD) out.push_back(row.value);
    return out;
}

}  // namespace kavelo
