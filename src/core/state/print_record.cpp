/*
 * Turns a workspace's current output into CSV text in two passes. The first gathers one row per
 * batch item, or a single row outside the serialized modes, along with the symbol headings. The
 * second works out the AI columns from those rows and writes the header and the cells. Rows may
 * carry different AIs, so the header can't be written until every row is known.
 */
#include "core/state/print_record.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/compose/serial_log.h"
#include "core/errors.h"
#include "core/gs1/ai_table.h"
#include "core/gs1/element_string.h"
#include "core/state/workspace.h"
#include "core/text.h"

namespace kavelo {

// A quote inside the value is doubled and the whole is wrapped in quotes, so a"b becomes "a""b".
std::string csvField(const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Fields 10 = ABC and 21 = 7 give 10ABC<GS>217: 10 has no predefined length and another field
// follows, while 21 comes last and needs no separator.
std::string encodedPayload(const std::string& payload, bool elementString) {
    std::string out;
    if (elementString) {
        const std::vector<AiField> fields = splitElementString(payload, ElementStringLayout::product);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            out += fields[i].ai + fields[i].value;
            if (i + 1 < fields.size() && !gs1::hasPredefinedLength(fields[i].ai)) out += "<GS>";
        }
        return out;
    }
    for (const char c : payload) {
        if (c == '\x1d')
            out += "<GS>";
        else
            out += c;
    }
    return out;
}

std::string printRecordCsv(const Workspace& ws) {
    const AppSettings& s = ws.settings();
    struct Row {
        std::vector<AiField> fields;
        std::vector<std::string> payloads;
        std::optional<FlowPosition> at;
    };
    // The two lists grow together: index k names the same symbol in both, and the writing loop
    // uses that k for a row's payloads too.
    std::vector<std::string> symbols;
    std::vector<bool> elementStrings;
    std::vector<Row> rows;
    // Fields that can't be resolved leave the row's AI cells empty instead of failing the whole
    // record.
    const auto fieldsOf = [](const DataSourceInput& d, const std::optional<std::string>& serial) {
        if (!d.isGs1()) return std::vector<AiField>{};
        try {
            return d.gs1Fields(serial);
        } catch (const Error&) {
            return std::vector<AiField>{};
        }
    };
    if (isSerialized(s.mode)) {
        // Holding the snapshot keeps the batch reference below valid.
        const auto run = ws.batch.get();
        if (!*run) throw FormatError(serialLogEmptyReason(s));
        const Batch& batch = **run;
        for (const auto& config : {batch.twoDConfig, batch.oneDConfig})
            if (config) {
                symbols.emplace_back(name(config->symbology));
                elementStrings.push_back(config->gs1ElementString);
            }
        const PageFlow flow = printedFlow(s, ws.labelSpec.state(), batch);
        // When the label sheet has a problem there is no position to report, so the rows are kept
        // with empty place cells.
        const bool placed = !(s.labelOn && labelSheetProblem(flow));
        rows.reserve(batch.items.size());
        for (std::size_t i = 0; i < batch.items.size(); ++i) {
            const BatchItem& item = batch.items[i];
            Row row;
            // An item with its own data overrides the shared settings data.
            row.fields = fieldsOf(item.data ? *item.data : s.data, item.serial());
            for (const auto& payload : {item.twoDPayload, item.oneDPayload})
                if (payload) row.payloads.push_back(*payload);
            if (placed) row.at = flow.position(i);
            rows.push_back(std::move(row));
        }
    } else {
        const std::vector<EncodeConfig> configs = ws.printedConfigs();
        if (configs.empty()) throw FormatError(serialLogEmptyReason(s));
        Row row;
        row.fields = fieldsOf(s.data, std::nullopt);
        for (const EncodeConfig& c : configs) {
            symbols.emplace_back(name(c.symbology));
            elementStrings.push_back(c.gs1ElementString);
            row.payloads.push_back(c.data);
        }
        // Only marks the row as placed; the writing loop prints fixed values for it.
        row.at = FlowPosition{};
        rows.push_back(std::move(row));
    }
    // One column per AI, in the order the items first carry them.
    std::vector<std::string> ais;
    // Items carrying 01, 21 and then 01, 10 give the columns 01, 21, 10.
    for (const Row& row : rows)
        for (const AiField& f : row.fields)
            if (std::find(ais.begin(), ais.end(), f.ai) == ais.end()) ais.push_back(f.ai);

    std::string out = "item";
    for (const std::string& ai : ais) out += "," + ai;
    for (const std::string& sym : symbols) out += "," + sym;
    out += ",page,x_mm,y_mm\r\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        out += std::to_string(i + 1);
        for (const std::string& ai : ais) {
            out += ',';
            // Stops at the first match, so an AI repeated within a row shows its first value; an
            // AI the row lacks leaves an empty cell.
            for (const AiField& f : row.fields)
                if (f.ai == ai) {
                    out += csvField(f.value);
                    break;
                }
        }
        // Appended piece by piece: GCC 12 at -O3 reports a false overlap (-Wrestrict) for "," + a
        // temporary.
        for (std::size_t k = 0; k < symbols.size(); ++k) {
            out += ',';
            out += csvField(k < row.payloads.size() ? encodedPayload(row.payloads[k], elementStrings[k]) : "");
        }
        // Each branch adds exactly three cells, which keeps the row as wide as the header. Pages
        // count from 0 in the flow and from 1 in the record.
        if (row.at && isSerialized(s.mode)) {
            out += ',';
            out += std::to_string(row.at->page + 1);
            out += ',';
            out += text::fixed(row.at->xMm, 2);
            out += ',';
            out += text::fixed(row.at->yMm, 2);
        } else if (row.at)
            out += ",1,0.00,0.00";
        else
            out += ",,,";
        out += "\r\n";
    }
    return out;
}

}  // namespace kavelo
