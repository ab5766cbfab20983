#pragma once
#include <functional>
#include <optional>
#include <string>

#include "core/model/app_settings.h"
#include "core/model/batch.h"

namespace kavelo {

// A run: its items, their payloads and the print fields every cell's symbols share.
struct BatchParams : PrintFields {
    int count = 0;
    long long start = 1;
    int padWidth = 0;
    std::string prefix;
    std::function<std::string(const std::string&)> oneDPayload;
    std::function<std::string(const std::string&)> twoDPayload;
    bool use1D = false;
    bool use2D = false;
    Symbology oneDSymbology = Symbology::gs1_128;
    Symbology twoDSymbology = Symbology::qrCode;
    bool oneDElementString = false;  // the 1D payloads are GS1 element strings
    bool twoDElementString = false;  // the 2D payloads are GS1 element strings
    PageFormat pageFormat = PageFormat::letter;
    PageOrientation orientation = PageOrientation::portrait;
    int columnsSetting = 0;
};

// The run's items with their payloads, and the two symbols' configurations sized from the longest
// payload, so that every cell holds the largest symbol the run needs.
Batch buildBatch(const BatchParams& params);

// The run of the current workspace, or none outside the serialized modes, when the mode's EAN/UPC
// symbology cannot carry the GTIN (DataSourceInput::carryError tells why), or when building fails.
std::optional<Batch> buildBatchFor(const AppSettings& settings);

}  // namespace kavelo
