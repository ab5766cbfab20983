#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/compose/combined_label.h"
#include "core/model/app_settings.h"
#include "core/model/batch.h"
#include "core/model/label_spec.h"
#include "core/model/page_flow.h"

namespace kavelo {

inline constexpr std::string_view kSerialLogTitle = "Serialization Log";
inline constexpr std::string_view kSerialLogSaveName = "serials.txt";

// Every identifier the workspace would print: one per batch item in the serialized modes (its 2D
// payload, else its 1D payload, else its serial), the combined label's Digital Link URL in the combo
// mode, otherwise what the single symbol carries (in the 1D modes the 1D symbol's own data: the GS1
// element string of a GS1-128, the GTIN of an EAN/UPC or Code 128, never a Digital Link that no symbol
// encodes). Empty when nothing can be encoded.
std::vector<std::string> serialLogEntries(const AppSettings& settings, const std::optional<Batch>& batch,
                                          const std::optional<CombinedLabel>& combinedLabel);

// "1\t<entry>\n2\t<entry>…", no line feed after the last line: what is copied and saved. An entry that
// is an SGTIN-96 tag URI gets a second column, its 96-bit EPC binary as 24 hex digits ("…\t<hex>"); one
// that carries AIs beyond a GTIN and serial gets them with their titles (`titledFields`).
std::string fullLogText(const std::vector<std::string>& entries);

// An element string's or Digital Link's AIs with their titles, "(01) GTIN 09506000134352 · (17) Expiry
// date 2027-03-31 · …", when it carries more than a GTIN and serial; empty otherwise (and for other
// entries), so that the log of such data reads as it always has.
std::string titledFields(std::string_view entry);
// The same for fields already split: empty when they are only a GTIN and serial.
std::string titledFieldsOf(const std::vector<AiField>& fields);

// One row of the on-screen lists: the number from 1, padded on the left with spaces to the width of
// `count`, then ".  " and the entry.
std::string logRowText(std::size_t index, std::size_t count, const std::string& entry);

// The pages the batch export writes for this run: label sheets of the designed label when the label
// designer is on, the run's own cells otherwise. The readout counts these pages and the log links to
// them, so neither can describe a document other than the one that prints.
PageFlow printedFlow(const AppSettings& settings, const LabelSpec& label, const Batch& batch);
// Whether the label sheets print a label of this size at all (the export refuses one that does not fit
// the page's margins); the reason when they do not.
std::optional<std::string> labelSheetProblem(const PageFlow& flow);

// The flow the log's rows link to: the printed one, when the run spans two or more pages (sheets, or a
// roll too long for one page).
std::optional<PageFlow> logPaging(const AppSettings& settings, const LabelSpec& label,
                                  const std::optional<Batch>& batch);
struct PageLink {
    int page = 0;      // the index stored in batchPage
    std::string text;  // "Page: 3 of 3"
};
std::optional<PageLink> pageLink(std::size_t index, const std::optional<PageFlow>& paging);

// What the single symbol of a non-serialized workspace carries (the entry the log lists for it): the
// data source's payload in the active symbology's form. None when that symbology carries nothing; the
// reason is `serialLogEmptyReason`'s.
std::optional<std::string> singleSymbolPayload(const AppSettings& settings);

// What the log's entries are, as the subtitle names them: "Digital Link", "element string", "EPC tag URI",
// "GTIN" or "text" (free text, and anything the workspace did not build as a GS1 identifier).
std::string serialLogKind(const AppSettings& settings, const std::vector<std::string>& entries);

// Why the workspace lists no codes: the data source's own error, the symbology that cannot carry the
// GTIN, or the item of a run that cannot be minted. "No codes in this workspace." when none of these
// applies.
std::string serialLogEmptyReason(const AppSettings& settings);

// "<n> code(s) · <kind>", or the reason the log is empty.
std::string serialLogSubtitle(const AppSettings& settings, const std::vector<std::string>& entries);
// "Serialization Log — <n> codes (full encoded payload)".
std::string serialLogSheetTitle(std::size_t count);

}  // namespace kavelo
