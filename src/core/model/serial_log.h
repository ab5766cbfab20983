#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/app_settings.h"
#include "core/model/batch.h"
#include "core/model/combined_label.h"

namespace kavelo {

inline constexpr std::string_view kSerialLogTitle = "Serialization Log";
inline constexpr std::string_view kSerialLogSaveName = "serials.txt";

// Every identifier the workspace would print: one per batch item in the serialized modes (its 2D
// payload, else its 1D payload, else its serial), the combined label's Digital Link URL in the combo
// mode, otherwise the data source's own payload. Empty when nothing can be encoded.
std::vector<std::string> serialLogEntries(const AppSettings& settings, const std::optional<Batch>& batch,
                                          const std::optional<CombinedLabel>& combinedLabel);

// "1\t<entry>\n2\t<entry>…", no line feed after the last line: what is copied and saved.
std::string fullLogText(const std::vector<std::string>& entries);

// One row of the on-screen lists: the number from 1, padded on the left with spaces to the width of
// `count`, then ".  " and the entry.
std::string logRowText(std::size_t index, std::size_t count, const std::string& entry);

// The paging link of entry `index` ("Page: 3 of 3") and the page index it turns to; none unless the
// batch spans two or more fixed pages.
std::optional<std::string> pageLinkText(std::size_t index, const std::optional<Batch>& batch);
std::optional<int> pageLinkTarget(std::size_t index, const std::optional<Batch>& batch);

// "No codes in this workspace." or "<n> code(s) · full encoded link".
std::string serialLogSubtitle(std::size_t count);
// "Serialization Log — <n> codes (full encoded payload)".
std::string serialLogSheetTitle(std::size_t count);

}  // namespace kavelo
