#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/app_settings.h"
#include "core/model/batch.h"

namespace kavelo {

struct CheckedItemList;

// What a symbol carries for an item: from the item's data source and its serial.
using ItemPayloadFn = std::function<std::string(const DataSourceInput&, const std::string&)>;

// A run: its items, their payloads and the print fields every cell's symbols share.
struct BatchParams : PrintFields {
    int count = 0;
    long long start = 1;
    int padWidth = 0;
    std::string prefix;
    // The run's data source, handed to the payload builders for a counted item and for a listed item
    // without data of its own.
    DataSourceInput data;
    // A listed run's items (checked, without problems); `count`, `start`, `padWidth` and `prefix` are
    // not read then.
    std::shared_ptr<const CheckedItemList> list;
    ItemPayloadFn oneDPayload;
    ItemPayloadFn twoDPayload;
    // The text under each 2D symbol when it is not the payload; none prints the payload.
    ItemPayloadFn twoDCaption;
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

// The most items one run holds, counted or listed.
inline constexpr int kMaxBatchItems = 100000;

// The run's items with their payloads, and the two symbols' configurations sized from the longest
// payload, so that every cell holds the largest symbol the run needs. A payload builder's Error stops
// the run: FormatError "Item N of M (serial S): <reason>", naming the first item that failed (for a
// listed item "FILE:LINE: <reason>").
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
// With a list as the source (`serialization.source` "list"), a list that cannot be read, or any of its
// rows refused, refuses the run; the reason counts the problems and names the first few.
std::optional<std::string> runProblem(const AppSettings& settings);

// Every reason the run is refused, one per line of the list ("FILE:LINE: reason", in line order: its
// shape, its columns, the GS1 rules each row's fields break, repeated serials, what the symbols cannot
// carry), or the one reason of a counted run. Empty when the run can be built. `kavelo-cli` prints them.
std::vector<std::string> runProblems(const AppSettings& settings);

// The workspace as one item of its run prints it: a listed item that gives its own GTIN, SSCC or AIs
// has its own data source, which a designed label's texts and symbols must be made from.
AppSettings itemSettings(const AppSettings& settings, const BatchItem& item);

// Whether the workspace's run reads its items from a list: a serial mode (not a sheet of copies) with
// the list as its source.
bool runUsesList(const AppSettings& settings);

}  // namespace kavelo
