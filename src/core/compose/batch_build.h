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
// payload, so that every cell holds the largest symbol the run needs. A payload builder's Error stops
// the run: FormatError "Item N of M (serial S): <reason>", naming the first item that failed.
Batch buildBatch(const BatchParams& params);

// The run of the current workspace, or none outside the serialized modes, when the mode's EAN/UPC
// symbology cannot carry the GTIN (DataSourceInput::carryError tells why), or when any item cannot be
// minted: its identifier is refused (an SGTIN-96 serial over 38 bits or with a leading zero, an
// SGTIN-198 serial over 20 characters) or its element string or Digital Link breaks a GS1 rule
// (runProblem tells why). Every item is checked, so a counter that gains a digit is caught at the end.
std::optional<Batch> buildBatchFor(const AppSettings& settings);

// Why the workspace's run is refused although the mode's symbologies can carry the GTIN: the first
// item that cannot be minted, named with its serial, and the rule it breaks. None when every item
// can be (or outside the serialized modes). The readout, `kavelo-cli log` and the batch export say it.
std::optional<std::string> runProblem(const AppSettings& settings);

}  // namespace kavelo
