#include "core/compose/item_list.h"

#include <csv.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/errors.h"
#include "core/file_io.h"
#include "core/gs1/ai_table.h"
#include "core/gs1/gtin.h"

namespace kavelo {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string lineRef(const std::string& name, int line) {
    return name + ":" + std::to_string(line) + ": ";
}

// The byte offset of the first byte that does not belong to well-formed UTF-8, or npos.
std::size_t firstNonUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;  // no UTF-16 surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return i;
        }
        if (i + len > n) return i;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
            if (cc < min || cc > max) return i;
        }
        i += len;
    }
    return std::string_view::npos;
}

int lineAt(std::string_view s, std::size_t offset) {
    int line = 1;
    for (std::size_t i = 0; i < offset && i < s.size(); ++i) {
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n'))) ++line;
    }
    return line;
}

// The separator the header line uses: the most frequent of tab, semicolon and comma outside quotes
// (a tie goes to the one less likely inside a value); 0 when it holds none.
char detectSeparator(std::string_view firstLine) {
    std::size_t tabs = 0, semicolons = 0, commas = 0;
    bool quoted = false;
    for (const char c : firstLine) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        tabs += c == '\t';
        semicolons += c == ';';
        commas += c == ',';
    }
    if (tabs == 0 && semicolons == 0 && commas == 0) return 0;
    if (tabs >= semicolons && tabs >= commas) return '\t';
    if (semicolons >= commas) return ';';
    return ',';
}

std::string lowerTrimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The column a header cell names, or none.
std::optional<ListColumn> columnNamed(std::string_view cell) {
    std::string n = lowerTrimmed(cell);
    if (n.size() > 2 && n.front() == '(' && n.back() == ')') n = n.substr(1, n.size() - 2);
    ListColumn col;
    col.header = std::string(cell);
    if (n == "serial" || n == "21") {
        col.field = ListField::serial;
        col.ai = "21";
    } else if (n == "sscc" || n == "00") {
        col.field = ListField::sscc;
        col.ai = "00";
    } else if (n == "gtin" || n == "01") {
        col.field = ListField::gtin;
        col.ai = "01";
    } else if (n.size() >= 2 && n.size() <= 4 &&
               std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const auto spec = gs1::findAi(n);
        if (!spec) return std::nullopt;
        col.field = ListField::ai;
        col.ai = spec->ai;
    } else {
        return std::nullopt;
    }
    return col;
}

struct Parser {
    std::vector<ListRow> records;
    std::vector<int> emptyLines;
    ListRow current;
    int line = 1;
    int recordLine = 1;
    int events = 0;

    static void onField(void* s, std::size_t len, void* self) {
        auto* p = static_cast<Parser*>(self);
        p->current.values.emplace_back(static_cast<const char*>(s), len);
    }
    static void onRecord(int, void* self) {
        auto* p = static_cast<Parser*>(self);
        // With every line end reported, the LF of a CRLF after a record comes as a record of its own:
        // only the first end seen on a line is a row (or an empty one).
        if (p->events++ > 0 && p->current.values.empty()) return;
        const bool empty = std::all_of(p->current.values.begin(), p->current.values.end(),
                                       [](const std::string& v) { return v.empty(); });
        if (empty) {
            p->emptyLines.push_back(p->recordLine);
        } else {
            p->current.line = p->recordLine;
            p->records.push_back(std::move(p->current));
        }
        p->current = ListRow{};
    }
};

int spaceOnly(unsigned char c) {
    return c == ' ';
}

}  // namespace

ParsedItemList parseItemList(std::string_view text, std::string name) {
    ParsedItemList out;
    out.name = std::move(name);
    const auto fail = [&](int line, const std::string& why) {
        out.problems.push_back({line, line > 0 ? lineRef(out.name, line) + why : out.name + ": " + why});
    };
    // A byte-order mark says how the file is encoded; it is never part of the first value.
    if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        fail(lineAt(text, nul), "holds a NUL byte: this is not a text list");
        return out;
    }
    if (const std::size_t bad = firstNonUtf8(text); bad != std::string_view::npos) {
        fail(lineAt(text, bad), "is not UTF-8 text; save the list as UTF-8 (CSV UTF-8)");
        return out;
    }

    // The separator is the header line's: the first line that holds anything.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            out.separator = detectSeparator(line);
            break;
        }
        start = end + 1;
    }

    csv_parser csv;
    if (csv_init(&csv, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) {
        fail(0, "could not be read");
        return out;
    }
    // No NUL byte is left in the text, so a single column is never split.
    csv_set_delim(&csv, static_cast<unsigned char>(out.separator));
    csv_set_space_func(&csv, spaceOnly);
    Parser p;
    bool broken = false, unclosed = false;
    bool between = true;  // the last line fed ended a record (or there was none): the next starts one
    // Fed one physical line at a time, so that every record knows the line it starts on.
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        else
            end += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
        if (between) p.recordLine = p.line;
        p.events = 0;
        const std::size_t n = end - pos;
        if (csv_parse(&csv, text.data() + pos, n, Parser::onField, Parser::onRecord, &p) != n) {
            broken = true;
            break;
        }
        // A line end inside quotes reports nothing: the record goes on over the next line.
        between = p.events > 0;
        pos = end;
        ++p.line;
    }
    if (!broken) {
        if (between) p.recordLine = p.line;
        p.events = 0;
        if (csv_fini(&csv, Parser::onField, Parser::onRecord, &p) != 0 || csv_error(&csv) != CSV_SUCCESS)
            broken = unclosed = true;
    }
    if (broken)
        fail(unclosed ? p.recordLine : p.line,
             unclosed ? "a quoted field is never closed"
                      : "a quote is misplaced: a field that holds a quote, a separator or a line break is "
                        "written in quotes, with each quote inside doubled");
    csv_free(&csv);
    if (broken) return out;

    std::vector<ListRow>& records = p.records;
    if (records.empty()) {
        fail(0, "holds no items");
        return out;
    }

    // The header: a first row whose every cell names a column.
    ListRow& first = records.front();
    std::vector<ListColumn> named;
    std::vector<std::string> unknown;
    for (const std::string& cell : first.values) {
        if (auto col = columnNamed(cell))
            named.push_back(std::move(*col));
        else
            unknown.push_back(cell);
    }
    std::size_t firstRow = 0;
    if (unknown.empty()) {
        out.header = true;
        firstRow = 1;
        for (std::size_t i = 0; i < named.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (named[j].field == named[i].field && named[j].ai == named[i].ai)
                    fail(first.line, "column \"" + named[i].header + "\" repeats column \"" + named[j].header + "\"");
        out.columns = std::move(named);
    } else if (first.values.size() == 1) {
        out.columns.push_back(ListColumn{});  // one value per line: the item's serial
    } else {
        const std::string names =
            "a list of several columns starts with a header naming each one (serial or 21, sscc or 00, gtin or "
            "01, or an AI number such as 17 or 10)";
        // A spreadsheet saves a column that only has formatting as an empty cell at the end of each line.
        const auto unnamed = std::find(first.values.begin(), first.values.end(), std::string());
        if (unnamed != first.values.end() && !named.empty() && unknown.size() == 1)
            fail(first.line, "column " + std::to_string(unnamed - first.values.begin() + 1) +
                                 " of the header has no name: " + names);
        else
            fail(first.line, "\"" + unknown.front() + "\" is not a column name: " + names);
        return out;
    }

    // Empty rows are refused between rows; at the end of the file (and before the first) they are not.
    const int lastLine = records.back().line;
    const int firstLine = records.front().line;
    std::vector<std::pair<int, std::string>> rowProblems;
    for (const int line : p.emptyLines)
        if (line > firstLine && line < lastLine) rowProblems.emplace_back(line, "empty row");
    const std::size_t width = out.columns.size();
    out.rows.reserve(records.size() - firstRow);
    for (std::size_t i = firstRow; i < records.size(); ++i) {
        ListRow& row = records[i];
        if (row.values.size() != width) {
            rowProblems.emplace_back(row.line, std::to_string(row.values.size()) +
                                                   (row.values.size() == 1 ? " field" : " fields") +
                                                   " where the header names " + std::to_string(width));
            continue;
        }
        out.rows.push_back(std::move(row));
    }
    std::stable_sort(rowProblems.begin(), rowProblems.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [line, why] : rowProblems) fail(line, why);
    return out;
}

namespace {

std::string columnRefusal(const ListColumn& col, const DataSourceInput& data) {
    const std::string named = col.header.empty() ? "The list's column" : "column \"" + col.header + "\"";
    return named + " is not used by the data source (" + std::string(label(data.kind)) +
           (data.kind == DataSourceKind::sgtin && !data.serialize ? ", not serialized" : "") + ")";
}

bool columnUsed(const ListColumn& col, const DataSourceInput& data) {
    switch (data.kind) {
        case DataSourceKind::rawText:
            return col.field == ListField::key || col.field == ListField::serial;
        case DataSourceKind::sgtin:
            if (col.field == ListField::key || col.field == ListField::serial) return data.serialize;
            return col.field == ListField::gtin || col.field == ListField::ai;
        case DataSourceKind::sscc:
            return col.field == ListField::key || col.field == ListField::sscc || col.field == ListField::ai;
    }
    return false;
}

void setAttribute(std::vector<AiField>& attributes, const std::string& ai, const std::string& value) {
    for (AiField& f : attributes)
        if (f.ai == ai) {
            f.value = value;
            return;
        }
    attributes.push_back({ai, value});
}

}  // namespace

CheckedItemList checkItemList(const ParsedItemList& list, const DataSourceInput& data) {
    CheckedItemList out;
    out.name = list.name;
    out.rowCount = list.rows.size();
    std::vector<std::pair<int, std::string>> problems;
    // The file's own problems keep their text; they are merged by line below.
    for (const ListProblem& p : list.problems) problems.emplace_back(p.line, p.text);
    const auto add = [&](int line, const std::string& why) {
        problems.emplace_back(line, line > 0 ? lineRef(list.name, line) + why : list.name + ": " + why);
    };
    const auto finish = [&] {
        std::stable_sort(problems.begin(), problems.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        out.problems.reserve(problems.size());
        for (auto& [line, why] : problems) out.problems.push_back(std::move(why));
        return out;
    };
    if (list.columns.empty()) return finish();

    const int headerLine = list.header ? 1 : 0;
    int keyColumn = -1;
    bool gtinColumn = false;
    bool overrides = false;
    bool refused = false;
    for (std::size_t i = 0; i < list.columns.size(); ++i) {
        const ListColumn& col = list.columns[i];
        if (!columnUsed(col, data)) {
            add(headerLine, columnRefusal(col, data));
            refused = true;
            continue;
        }
        if (col.field == ListField::key || col.field == ListField::serial || col.field == ListField::sscc)
            keyColumn = static_cast<int>(i);
        else
            overrides = true;
        if (col.field == ListField::gtin) gtinColumn = true;
        if (data.kind == DataSourceKind::sscc && col.field != ListField::ai) overrides = true;
    }
    const bool needsKey = data.kind != DataSourceKind::sgtin || data.serialize;
    if (keyColumn < 0 && needsKey && !refused) {
        refused = true;
        add(headerLine, data.kind == DataSourceKind::sscc ? "the list has no SSCC column (\"sscc\" or \"00\")"
                                                          : "the list has no serial column (\"serial\" or \"21\")");
    }
    if (refused) return finish();
    if (list.rows.size() > static_cast<std::size_t>(kMaxRunItems)) {
        add(0, std::to_string(list.rows.size()) + " rows: a run prints at most " + std::to_string(kMaxRunItems) +
                   " items");
        return finish();
    }
    if (list.rows.empty() && list.problems.empty()) {
        add(0, "holds no items");
        return finish();
    }

    const std::string keyName = data.kind == DataSourceKind::sscc    ? "SSCC"
                                : data.kind == DataSourceKind::sgtin ? "serial"
                                                                     : "value";
    std::unordered_map<std::string, int> seen;
    seen.reserve(list.rows.size() * 2);
    out.items.reserve(list.rows.size());
    std::string key, sharedKey;
    std::unordered_map<std::string, std::shared_ptr<const DataSourceInput>> shared;
    for (const ListRow& row : list.rows) {
        ListedItem item;
        item.line = row.line;
        std::string value = keyColumn >= 0 ? row.values[static_cast<std::size_t>(keyColumn)] : std::string();
        if (keyColumn >= 0 && value.empty()) {
            add(row.line, "the " + keyName + " is empty");
            continue;
        }
        // Rows that give the same values (one lot over thousands of serials) share one data source.
        std::shared_ptr<const DataSourceInput> own;
        if (overrides) {
            sharedKey.clear();
            for (std::size_t i = 0; i < list.columns.size(); ++i)
                if (static_cast<int>(i) != keyColumn || data.kind == DataSourceKind::sscc)
                    sharedKey.append(row.values[i]).push_back('\x1f');
            std::shared_ptr<const DataSourceInput>& slot = shared[sharedKey];
            if (!slot) {
                auto made = std::make_shared<DataSourceInput>(data);
                for (std::size_t i = 0; i < list.columns.size(); ++i) {
                    const std::string& v = row.values[i];
                    if (v.empty()) continue;  // the project's value stands
                    const ListColumn& col = list.columns[i];
                    if (col.field == ListField::gtin) made->gtin = v;
                    if (col.field == ListField::ai) setAttribute(made->attributes, col.ai, v);
                    if (col.field == ListField::sscc ||
                        (col.field == ListField::key && data.kind == DataSourceKind::sscc))
                        made->sscc = v;
                }
                slot = std::move(made);
            }
            own = slot;
        }
        const DataSourceInput& d = own ? *own : data;
        std::string gtin14;
        try {
            if (d.kind == DataSourceKind::sscc) {
                item.serial = d.ssccBody();
            } else if (d.kind == DataSourceKind::sgtin) {
                item.serial = d.serialize ? std::move(value) : d.serial;
            } else {
                item.serial = std::move(value);
            }
            if (d.isGs1()) {
                const std::vector<AiField> fields = d.gs1Fields(item.serial);
                if (d.kind == DataSourceKind::sgtin) gtin14 = fields.front().value;
                const std::vector<std::string> broken = gs1::aiSetProblems(fields);
                if (!broken.empty()) {
                    for (const std::string& why : broken) add(row.line, why);
                    continue;
                }
            }
        } catch (const Error& e) {
            add(row.line, e.what());
            continue;
        }
        key.clear();
        if (gtinColumn) key.append(gtin14).push_back('\x1f');
        if (needsKey) {
            key.append(item.serial);
        } else {
            for (const std::string& v : row.values) key.append(v).push_back('\x1f');
        }
        const auto [it, inserted] = seen.emplace(key, row.line);
        if (!inserted) {
            std::string what = gtinColumn && needsKey              ? "GTIN " + gtin14 + " with serial " + item.serial
                               : !needsKey                         ? "row"
                               : data.kind == DataSourceKind::sscc ? "SSCC " + Gtin::withCheckDigit(item.serial)
                                                                   : keyName + " " + item.serial;
            add(row.line, "duplicate " + what + " (first on line " + std::to_string(it->second) + ")");
            continue;
        }
        item.data = std::move(own);
        out.items.push_back(std::move(item));
    }
    return finish();
}

namespace {

struct CacheEntry {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type mtime;
    std::shared_ptr<const ParsedItemList> list;
};

std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, CacheEntry>& cache() {
    static std::map<std::string, CacheEntry> c;
    return c;
}
std::map<std::string, std::shared_ptr<const ParsedItemList>>& provided() {
    static std::map<std::string, std::shared_ptr<const ParsedItemList>> p;
    return p;
}

}  // namespace

Result<std::shared_ptr<const ParsedItemList>> loadItemList(const std::string& path) {
    {
        std::lock_guard lock(cacheMutex());
        if (auto it = provided().find(path); it != provided().end()) return it->second;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    const auto mtime = ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, ec);
    if (!ec) {
        std::lock_guard lock(cacheMutex());
        if (auto it = cache().find(path); it != cache().end() && it->second.size == size && it->second.mtime == mtime)
            return it->second.list;
    }
    Result<std::string> text = readFileLimited(path, kMaxItemListBytes);
    if (!text) return text.error();
    auto list = std::make_shared<const ParsedItemList>(parseItemList(*text, path));
    if (!ec) {
        std::lock_guard lock(cacheMutex());
        // A few lists at most: the studio's current one and one it switched away from.
        if (cache().size() >= 4) cache().clear();
        cache()[path] = CacheEntry{size, mtime, list};
    }
    return std::shared_ptr<const ParsedItemList>(std::move(list));
}

void provideItemListText(const std::string& path, std::string text, std::string name) {
    auto list = std::make_shared<const ParsedItemList>(parseItemList(text, std::move(name)));
    std::lock_guard lock(cacheMutex());
    provided()[path] = std::move(list);
}

}  // namespace kavelo
