#include "core/model/serial_log.h"

#include <charconv>

#include "core/model/page_flow.h"

namespace kavelo {

namespace {

// The batch's page flow, when the log links its rows to pages: the pages the batch PDF prints.
std::optional<PageFlow> paging(const std::optional<Batch>& batch) {
    if (!batch) return std::nullopt;
    PageFlow flow = batch->flow();
    if (flow.continuous || flow.pageCount < 2 || flow.perPage < 1) return std::nullopt;
    return flow;
}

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
    if (isCombo(settings.mode) && combinedLabel) {
        out.push_back(combinedLabel->twoD.data);
        return out;
    }
    if (auto payload = settings.data.resolve().payload) out.push_back(std::move(*payload));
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

std::optional<std::string> pageLinkText(std::size_t index, const std::optional<Batch>& batch) {
    const auto pg = paging(batch);
    if (!pg) return std::nullopt;
    std::string out = "Page: ";
    appendNumber(out, static_cast<std::size_t>(pg->position(index).page) + 1);
    out.append(" of ");
    appendNumber(out, static_cast<std::size_t>(pg->pageCount));
    return out;
}

std::optional<int> pageLinkTarget(std::size_t index, const std::optional<Batch>& batch) {
    const auto pg = paging(batch);
    if (!pg) return std::nullopt;
    return pg->position(index).page;
}

std::string serialLogSubtitle(std::size_t count) {
    if (count == 0) return "No codes in this workspace.";
    std::string out;
    appendNumber(out, count);
    out.append(count == 1 ? " code" : " codes").append(" \u00b7 full encoded link");
    return out;
}

std::string serialLogSheetTitle(std::size_t count) {
    std::string out = "Serialization Log \u2014 ";
    appendNumber(out, count);
    out.append(" codes (full encoded payload)");
    return out;
}

}  // namespace kavelo
