#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/data_source.h"
#include "core/result.h"

namespace kavelo {

// A list of 100,000 rows of a few fields is a few megabytes; the cap keeps a file chosen by mistake
// (a disk image, a video) from being read whole.
inline constexpr std::size_t kMaxItemListBytes = 64u * 1024u * 1024u;
// The most items one run prints, counted or listed.
inline constexpr int kMaxRunItems = 100000;

// What a list's column gives each item.
enum class ListField {
    key,     // a headerless list's one column: the serial, the SSCC of an SSCC source, a free text's suffix
    serial,  // "serial" or "21"
    sscc,    // "sscc" or "00"
    gtin,    // "gtin" or "01"
    ai,      // any other AI the table holds ("17", "10")
};

struct ListColumn {
    ListField field = ListField::key;
    std::string ai;      // the AI number of an `ai` column
    std::string header;  // as the file names it; empty for a headerless list
};

// One record of the file: the line it starts on (from 1) and its values, one per field.
struct ListRow {
    int line = 0;
    std::vector<std::string> values;
};

// What is wrong at a line (0: the file as a whole), as "NAME:LINE: reason" or "NAME: reason".
struct ListProblem {
    int line = 0;
    std::string text;
};

// A list file as read, before its rows meet a data source. CSV or TSV as RFC 4180 writes it (quoted
// fields, separators, quotes and line breaks inside quotes), its separator (comma, semicolon or tab)
// found in the header line; UTF-8 with or without a byte-order mark; CRLF, LF or CR line ends; or
// one value per line without a header. A header is a first line whose every cell names a column
// (`serial`, `21`, `sscc`, `00`, `gtin`, `01` or an AI number, in any case, in brackets or not).
struct ParsedItemList {
    std::string name;  // how messages name the file: its path as given, or "standard input"
    std::vector<ListColumn> columns;
    bool header = false;
    char separator = 0;  // 0 for a single column
    // The non-empty records in file order (empty ones are only counted as problems where they stand
    // between two rows).
    std::vector<ListRow> rows;
    // "NAME:LINE: reason" (or "NAME: reason") for what the file's own shape breaks: no header where
    // one is needed, a column named twice, a row with another number of fields than the header, an
    // empty row between rows, bytes that are not UTF-8 text. In line order.
    std::vector<ListProblem> problems;
};

ParsedItemList parseItemList(std::string_view text, std::string name);

// One row made an item: its line, its serial as a run counts it (an SSCC's 17-digit body for an SSCC
// source, the suffix of a free text), and, when the row gives fields beyond it (a GTIN, an SSCC, an
// AI), the data source with those values over the project's. Null `data` means the project's own.
struct ListedItem {
    int line = 0;
    std::string serial;
    std::shared_ptr<const DataSourceInput> data;
};

// A list's rows checked against the project's data source, before anything prints: each column must
// be one the data source uses, each row's fields keep the GS1 rules a typed value keeps (the
// identifier's own checks, then every AI value and pairing over the row's fields with the project's
// beside them), and no serial (no SSCC, no GTIN and serial pair) appears twice: the second names the
// line of the first. `problems` holds the file's own ones too, every one as "NAME:LINE: reason", in
// line order. `items` has one entry per row that passed; a run prints them only when there are no
// problems (its builder still makes their payloads, so that what only a symbol refuses is named too).
struct CheckedItemList {
    std::string name;
    std::size_t rowCount = 0;
    std::vector<ListedItem> items;
    std::vector<std::string> problems;
};

CheckedItemList checkItemList(const ParsedItemList& list, const DataSourceInput& data);

// The data source of a listed item: the item's own, or the project's.
inline const DataSourceInput& dataOf(const ListedItem& item, const DataSourceInput& project) {
    return item.data ? *item.data : project;
}

// The list file at `path`, read through the bounded reader and parsed. The parse is kept for the
// file's path, size and modification time, so that the readout, the log and an export read a large
// list once; a file-kind Failure ("Could not read PATH: …") when it cannot be read.
Result<std::shared_ptr<const ParsedItemList>> loadItemList(const std::string& path);

// Makes `path` read as `text` in this process from now on, named `name` in messages: kavelo-cli's
// "-" (standard input), which can be read only once.
void provideItemListText(const std::string& path, std::string text, std::string name);

}  // namespace kavelo
