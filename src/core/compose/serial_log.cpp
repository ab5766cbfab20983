#include "core/compose/serial_log.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/compose/batch_build.h"
#include "core/errors.h"
#include "core/gs1/ai_table.h"
#include "core/gs1/element_string.h"
#include "core/gs1/gs1_rules.h"
#include "core/gs1/sgtin.h"
#include "core/model/label_spec.h"
#include "core/model/page_flow.h"
#include "core/text.h"

namespace kavelo {

namespace {

std::optional<PageFlow> pagedOnly(PageFlow flow) {
    if (flow.pageCount < 2 || flow.perPage < 1) return std::nullopt;
    return flow;
}

constexpr std::string_view kSgtin96TagUri = "urn:epc:tag:sgtin-96:";

void appendNumber(std::string& out, std::size_t n) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, res.ptr);
}

}  // namespace

std::vector<std::string> serialLogEntries(const AppSettings& settings, const std::optional<Batch>& batch,
                                          const std::optional<CombinedLabel>& combinedLabel) {
    std::vector<std::string> out;
    if (isSerialized(settings.mode)) {
        if (!batch) return out;
        out.reserve(batch->items.size());
        for (const BatchItem& item : batch->items) {
            if (item.twoDPayload) {
                out.push_back(*item.twoDPayload);
            } else if (item.oneDPayload) {
                out.push_back(*item.oneDPayload);
            } else {
                out.push_back(item.serial());
            }
        }
        return out;
    }
    // With the designer on, the export is the designed label: list the 2D text it prints (without a
    // counter serial unless the data source adds one), not the combined label's.
    if (isCombo(settings.mode) && settings.labelOn) {
        try {
            out.push_back(labelTextsFor(settings).twoD);
        } catch (const Error&) {
            // An identifier the label cannot print: nothing to log, as when the data does not resolve.
        }
        return out;
    }
    if (isCombo(settings.mode) && combinedLabel) {
        out.push_back(combinedLabel->twoD.data);
        return out;
    }
    if (auto payload = singleSymbolPayload(settings)) out.push_back(std::move(*payload));
    return out;
}

std::optional<std::string> singleSymbolPayload(const AppSettings& settings) {
    // The symbol the mode prints: a 1D mode's symbol carries its own form of the data (an element string,
    // a GTIN), never the data source's Digital Link.
    return settings.data.payloadFor(settings.activeSymbology());
}

std::string serialLogKind(const AppSettings& settings, const std::vector<std::string>& entries) {
    if (!settings.data.isGs1() || entries.empty()) return "text";
    // Every entry of one log is built by one builder in one form: the first tells.
    const std::string& e = entries.front();
    if (e.starts_with("urn:epc:")) return "EPC tag URI";
    if (e.starts_with("(")) return "element string";
    if (e.find("://") != std::string::npos) return "Digital Link";
    if (!e.empty() && text::isAsciiDigits(e)) return "GTIN";
    return "text";
}

std::string serialLogEmptyReason(const AppSettings& settings) {
    const Resolution resolution = settings.data.resolve();
    if (resolution.error) return *resolution.error;
    std::vector<Symbology> symbologies;
    if (use2D(settings.mode)) symbologies.push_back(settings.twoDSymbology);
    if (use1D(settings.mode)) symbologies.push_back(settings.oneDSymbology);
    for (const Symbology sym : symbologies)
        if (auto carry = settings.data.carryError(sym)) return *carry;
    if (isSerialized(settings.mode))
        if (auto problem = runProblem(settings)) return *problem;
    for (const Symbology sym : symbologies)
        if (auto problems = settings.data.gs1Problems(sym); !problems.empty()) return problems.front();
    if (settings.mode == AppMode::combo && !settings.labelOn && settings.data.kind == DataSourceKind::sgtin)
        return "The GTIN and serial do not form an SGTIN, so there is no combined label.";
    return "No codes in this workspace.";
}

std::string titledFields(std::string_view entry) {
    std::vector<AiField> fields;
    if (entry.starts_with("("))
        fields = splitElementString(entry, ElementStringLayout::product);
    else if (entry.find("://") != std::string_view::npos)
        fields = gs1::digitalLinkFields(entry);
    return titledFieldsOf(fields);
}

std::string titledFieldsOf(const std::vector<AiField>& fields) {
    // A GTIN with its serial reads plainly enough: only data beyond them gets the titles.
    const bool beyond =
        std::any_of(fields.begin(), fields.end(), [](const AiField& f) { return f.ai != "01" && f.ai != "21"; });
    if (!beyond) return {};
    std::string out;
    for (const AiField& f : fields) {
        if (f.ai.empty()) return {};
        if (!out.empty()) out += " \u00b7 ";
        out += gs1::titledField(f);
    }
    return out;
}

std::string fullLogText(const std::vector<std::string>& entries) {
    std::size_t size = 0;
    for (const auto& e : entries) size += e.size() + 8;
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out.push_back('\n');
        appendNumber(out, i + 1);
        out.push_back('\t');
        out.append(entries[i]);
        // An SGTIN-96 tag URI names its own scheme, and its binary is what an RFID encoder writes.
        if (entries[i].starts_with(kSgtin96TagUri)) {
            try {
                const std::string hex = Sgtin::epcBinaryHex(entries[i]);
                out.push_back('\t');
                out.append(hex);
            } catch (const FormatError&) {
                // Not a tag URI the binary can be made from: the entry stands alone.
            }
        } else if (const std::string titled = titledFields(entries[i]); !titled.empty()) {
            out.push_back('\t');
            out.append(titled);
        }
    }
    return out;
}

std::string logRowText(std::size_t index, std::size_t count, const std::string& entry) {
    std::string number;
    appendNumber(number, index + 1);
    std::string width;
    appendNumber(width, count);
    std::string out;
    if (width.size() > number.size()) out.assign(width.size() - number.size(), ' ');
    out.append(number).append(".  ").append(entry);
    return out;
}

PageFlow printedFlow(const AppSettings& settings, const LabelSpec& label, const Batch& batch) {
    if (!settings.labelOn) return batch.flow();
    return batch.labelSheetFlow(label.wMm, label.hMm, settings.rulersInExports);
}

std::optional<std::string> labelSheetProblem(const PageFlow& flow) {
    const double w = flow.input.cellWidthMm, h = flow.input.cellHeightMm;
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0))
        return "The label needs a width and a height above 0 mm.";
    if (!flow.fitsAcross())
        return "A " + text::fixed(w, 1) + " mm wide label does not fit the " + text::fixed(flow.contentWidthMm(), 1) +
               " mm between the page's margins.";
    if (flow.pitchYMm > flow.contentHeightMm() + kFlowToleranceMm)
        return "A " + text::fixed(h, 1) + " mm tall label does not fit the " + text::fixed(flow.contentHeightMm(), 1) +
               " mm between the page's margins.";
    return std::nullopt;
}

std::optional<PageFlow> logPaging(const AppSettings& settings, const LabelSpec& label,
                                  const std::optional<Batch>& batch) {
    if (!batch || !isSerialized(settings.mode)) return std::nullopt;
    const PageFlow flow = printedFlow(settings, label, *batch);
    if (settings.labelOn && labelSheetProblem(flow)) return std::nullopt;  // no sheets print at all
    return pagedOnly(flow);
}

std::optional<PageLink> pageLink(std::size_t index, const std::optional<PageFlow>& paging) {
    if (!paging) return std::nullopt;
    PageLink link;
    link.page = paging->position(index).page;
    link.text = "Page: ";
    appendNumber(link.text, static_cast<std::size_t>(link.page) + 1);
    link.text.append(" of ");
    appendNumber(link.text, static_cast<std::size_t>(paging->pageCount));
    return link;
}

namespace {

std::string countedKind(std::size_t count, const std::string& kind) {
    std::string out;
    appendNumber(out, count);
    out.append(count == 1 ? " code" : " codes").append(" \u00b7 ").append(kind);
    return out;
}

}  // namespace

std::string serialLogSubtitle(const AppSettings& settings, const std::vector<std::string>& entries) {
    if (entries.empty()) return serialLogEmptyReason(settings);
    return countedKind(entries.size(), serialLogKind(settings, entries));
}

std::string serialLogSheetTitle(std::size_t count) {
    std::string out = "Serialization Log \u2014 ";
    appendNumber(out, count);
    out.append(" codes (full encoded payload)");
    return out;
}

}  // namespace kavelo
