#pragma once
#include <optional>
#include <string>

#include "core/model/symbology.h"

namespace kavelo {

struct LinearWidth {
    int modules = 0;
    bool estimated = false;  // the encoder rejected the data, so the count comes from the formula
    // Why the encoder rejected the data (the symbol cannot be drawn); none when it encodes.
    std::optional<std::string> encoderError;
};

struct LinearMetrics {
    // Width of a 1D symbol in modules, quiet zones excluded (ArgumentError for a 2D symbology).
    // Code 128, GS1-128 and Code 39 are measured with the encoder, so the count is exactly the
    // symbol's; only when the encoder rejects the data is the count estimated.
    static LinearWidth measure(Symbology symbology, const std::string& data);
    static int moduleWidth(Symbology symbology, const std::string& data) { return measure(symbology, data).modules; }
    // The arithmetic estimate alone (ArgumentError for a 2D symbology).
    static int estimate(Symbology symbology, const std::string& data);
};

}  // namespace kavelo
