#include "core/compose/batch_build.h"

#include <algorithm>
#include <charconv>

#include "core/compose/item_list.h"
#include "core/errors.h"
#include "core/model/use_presets.h"
#include "core/sizing/sizer.h"
#include "core/text.h"

namespace kavelo {

namespace {

static_assert(kMaxBatchItems == kMaxRunItems);
// How many of a list's problems the readout names; kavelo-cli names them all.
constexpr std::size_t kShownListProblems = 3;

// The first of the longest payloads (UTF-8 bytes); a configuration is sized from it so that every cell
// holds the largest symbol the run needs.
std::string longestPayload(const std::vector<BatchItem>& items, std::optional<std::string> BatchItem::*payload) {
    const std::string* best = nullptr;
    for (const BatchItem& item : items) {
        const auto& p = item.*payload;
        if (p && (!best || text::utf8Length(*p) > text::utf8Length(*best))) best = &*p;
    }
    return best ? *best : std::string();
}

std::string padded(long long value, int width) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    const auto len = static_cast<int>(res.ptr - buf);
    std::string out;
    if (width > len) out.assign(static_cast<std::size_t>(width - len), '0');
    out.append(buf, res.ptr);
    return out;
}

// The items of a listed run. With `problems` every row whose payload fails is named there and the
// others are built; without, the first failure is thrown.
std::vector<BatchItem> buildListedItems(const BatchParams& p, std::vector<std::string>* problems) {
    const CheckedItemList& list = *p.list;
    std::vector<BatchItem> items;
    items.reserve(list.items.size());
    for (const ListedItem& listed : list.items) {
        BatchItem item;
        item.prefix = listed.serial;
        item.line = listed.line;
        item.data = listed.data;
        const DataSourceInput& data = dataOf(listed, p.data);
        try {
            if (p.use1D) item.oneDPayload = p.oneDPayload(data, listed.serial);
            if (p.use2D) item.twoDPayload = p.twoDPayload(data, listed.serial);
            if (p.use2D && p.twoDCaption) item.twoDCaption = p.twoDCaption(data, listed.serial);
        } catch (const Error& e) {
            std::string why = list.name + ":" + std::to_string(listed.line) + ": " + e.what();
            if (!problems) throw FormatError(why, listed.serial, static_cast<int>(items.size()));
            problems->push_back(std::move(why));
            continue;
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<BatchItem> buildItems(const BatchParams& p, std::vector<std::string>* problems = nullptr) {
    if (p.list) return buildListedItems(p, problems);
    const int count = std::max(p.count, 0);
    std::vector<BatchItem> items;
    items.reserve(static_cast<std::size_t>(count));
    std::string serial;
    for (int i = 0; i < count; ++i) {
        BatchItem item;
        item.prefix = p.prefix;
        item.digits = padded(p.start + i, p.padWidth);
        serial.assign(item.prefix).append(item.digits);
        try {
            if (p.use1D) item.oneDPayload = p.oneDPayload(p.data, serial);
            if (p.use2D) item.twoDPayload = p.twoDPayload(p.data, serial);
            if (p.use2D && p.twoDCaption) item.twoDCaption = p.twoDCaption(p.data, serial);
        } catch (const Error& e) {
            // The whole run is refused, and the reason says which item: a counter that gains a digit
            // may break a rule only at the end of a run whose first item is fine.
            throw FormatError("Item " + std::to_string(i + 1) + " of " + std::to_string(count) + " (serial " + serial +
                                  "): " + e.what(),
                              serial, i);
        }
        items.push_back(std::move(item));
    }
    return items;
}

using PayloadFn = ItemPayloadFn;

// The payload builder, refusing a payload that breaks a GS1 rule of its kind.
PayloadFn checked(PayloadFn make, Gs1Payload kind, Symbology symbology) {
    if (kind == Gs1Payload::none) return make;
    return [make = std::move(make), kind, symbology](const DataSourceInput& data, const std::string& serial) {
        std::string payload = make(data, serial);
        const std::vector<std::string> problems = gs1PayloadProblems(payload, kind, symbology);
        if (!problems.empty()) throw FormatError(problems.front(), payload);
        return payload;
    };
}

// The list of a listed run, checked against the data source; its problems (the file that cannot be
// read included) go to `problems`.
std::shared_ptr<const CheckedItemList> listFor(const AppSettings& s, std::vector<std::string>& problems) {
    if (!s.listPath || s.listPath->empty()) {
        problems.push_back("The run reads its items from a list, and no list file is chosen.");
        return nullptr;
    }
    const auto loaded = loadItemList(*s.listPath);
    if (!loaded) {
        problems.push_back("The run's list cannot be read, so nothing prints. " + loaded.error().message);
        return nullptr;
    }
    auto list = std::make_shared<CheckedItemList>(checkItemList(**loaded, s.data));
    // A list with problems is kept: its rows that passed are built too, so that what only a symbol
    // refuses is named in the same answer. The problems refuse the run.
    problems = list->problems;
    return list;
}

// The workspace's run as parameters; none outside the serialized modes and when the mode's EAN/UPC
// symbology cannot carry the GTIN. The payload builders refer to `s`.
std::optional<BatchParams> paramsFor(const AppSettings& s, std::vector<std::string>& problems) {
    if (!isSerialized(s.mode)) return std::nullopt;
    const DataSourceInput& data = s.data;
    const bool one = use1D(s.mode);
    const bool two = use2D(s.mode);
    // An EAN/UPC that cannot carry this GTIN mints nothing; the readout explains why.
    if (one && data.carryError(s.oneDSymbology)) return std::nullopt;
    if (two && data.carryError(s.twoDSymbology)) return std::nullopt;

    BatchParams p;
    p.data = data;
    if (runUsesList(s)) {
        p.list = listFor(s, problems);
        if (!p.list) return std::nullopt;
        p.count = static_cast<int>(p.list->items.size());
    } else {
        p.count = std::clamp(isSheetOfCopies(s.mode) ? s.batchCopies : s.batchCount, 1, kMaxBatchItems);
        // An SSCC run counts the serial reference at the end of the SSCC's 17 digits; each item's check
        // digit is its own.
        // An SSCC the rules refuse refuses the run, with its reason.
        const std::string first = data.kind == DataSourceKind::sscc ? data.ssccBody() : data.serial;
        SerialSplit split = splitSerial(first);
        p.start = split.start;
        p.padWidth = split.padWidth;
        p.prefix = std::move(split.prefix);
    }
    p.use1D = one;
    p.use2D = two;
    if (two && s.hriBlock == HriBlock::pharma && data.kind == DataSourceKind::sgtin)
        p.twoDCaption = [](const DataSourceInput& d, const std::string& serial) {
            return pharmaCaptionText(pharmaHumanReadableLines(d, serial));
        };
    p.oneDSymbology = s.oneDSymbology;
    p.twoDSymbology = s.twoDSymbology;

    const auto viaSymbology = [&data](Symbology sym) {
        return checked(
            [sym](const DataSourceInput& d, const std::string& serial) {
                if (auto payload = d.payloadFor(sym, serial)) return std::move(*payload);
                return d.encodeWith(std::nullopt, serial);
            },
            data.gs1PayloadKind(sym), sym);
    };
    const bool gs1 = data.isGs1();
    if (one && two) {
        // The combined run pairs the element string with the Digital Link URL of the same item. Only a
        // GS1-128 carries an element string; another linear symbology gets what it can carry.
        if (s.oneDSymbology == Symbology::gs1_128 || !gs1) {
            p.oneDPayload =
                checked([](const DataSourceInput& d,
                           const std::string& serial) { return d.encodeWith(SgtinFormat::elementString, serial); },
                        gs1 ? Gs1Payload::elementString : Gs1Payload::none, s.oneDSymbology);
            p.oneDElementString = gs1;
        } else {
            p.oneDPayload = viaSymbology(s.oneDSymbology);
            p.oneDElementString = data.carriesElementString(s.oneDSymbology);
        }
        p.twoDPayload =
            checked([](const DataSourceInput& d,
                       const std::string& serial) { return d.encodeWith(SgtinFormat::digitalLink, serial); },
                    gs1 ? Gs1Payload::digitalLink : Gs1Payload::none, s.twoDSymbology);
        p.twoDElementString = false;
    } else {
        if (one) {
            p.oneDPayload = viaSymbology(s.oneDSymbology);
            p.oneDElementString = data.carriesElementString(s.oneDSymbology);
        }
        if (two) {
            p.twoDPayload = viaSymbology(s.twoDSymbology);
            p.twoDElementString = data.carriesElementString(s.twoDSymbology);
        }
    }
    static_cast<PrintFields&>(p) = s.safePrintFields();
    p.pageFormat = s.pageFormat;
    p.orientation = s.pageOrientation;
    p.columnsSetting = s.batchColumns;
    return p;
}

}  // namespace

Batch buildBatch(const BatchParams& p) {
    Batch b;
    b.items = buildItems(p);

    if (p.use1D) {
        b.oneDConfig = EncodeConfig::of(p.oneDSymbology, longestPayload(b.items, &BatchItem::oneDPayload),
                                        p.oneDElementString, p, PrintUse::ownKind);
        b.oneDSize = Sizer::compute(*b.oneDConfig);
    }
    if (p.use2D) {
        b.twoDConfig = EncodeConfig::of(p.twoDSymbology, longestPayload(b.items, &BatchItem::twoDPayload),
                                        p.twoDElementString, p, PrintUse::ownKind);
        b.twoDSize = Sizer::compute(*b.twoDConfig);
    }
    b.pageFormat = p.pageFormat;
    b.orientation = p.orientation;
    b.columnsSetting = p.columnsSetting;

    // Line counts only grow with the text length, so the longest text of the run decides them.
    std::size_t longest1 = 0, longest2 = 0;
    for (const auto& item : b.items) {
        if (b.oneDConfig && item.oneDPayload) longest1 = std::max(longest1, text::utf16Length(*item.oneDPayload));
        if (b.twoDConfig && item.twoDPayload && !item.twoDCaption)
            longest2 = std::max(longest2, text::utf16Length(*item.twoDPayload));
    }
    b.maxOneDLines = b.hriLinesOfLength(longest1);
    b.maxTwoDLines = b.hriLinesOfLength(longest2);
    // A caption of its own breaks at its line separators, each line wrapping on its own.
    for (const auto& item : b.items)
        if (b.twoDConfig && item.twoDCaption)
            b.maxTwoDLines = std::max(b.maxTwoDLines, b.hriLinesOf(*item.twoDCaption));
    return b;
}

std::optional<Batch> buildBatchFor(const AppSettings& s) {
    try {
        std::vector<std::string> problems;
        const std::optional<BatchParams> p = paramsFor(s, problems);
        if (!p || !problems.empty()) return std::nullopt;
        return buildBatch(*p);
    } catch (const Error&) {  // data the identifiers, the GS1 rules or the encoder refuse: no run
        return std::nullopt;
    }
}

AppSettings itemSettings(const AppSettings& s, const BatchItem& item) {
    if (!item.data) return s;
    AppSettings out = s;
    out.data = *item.data;
    return out;
}

bool runUsesList(const AppSettings& s) {
    return s.serialSource == SerialSource::list && isSerialized(s.mode) && !isSheetOfCopies(s.mode);
}

std::vector<std::string> runProblems(const AppSettings& s) {
    std::vector<std::string> problems;
    try {
        const std::optional<BatchParams> p = paramsFor(s, problems);
        if (p) (void)buildItems(*p, &problems);
        if (p && p->list) {
            // The list's own problems and the symbols' refusals of the rows that passed, in line order.
            const std::size_t at = p->list->name.size() + 1;
            const auto lineOf = [at](const std::string& problem) {
                long line = 0;
                for (std::size_t i = at; i < problem.size() && problem[i] >= '0' && problem[i] <= '9'; ++i)
                    line = line * 10 + (problem[i] - '0');
                return line;
            };
            std::stable_sort(problems.begin(), problems.end(),
                             [&](const std::string& a, const std::string& b) { return lineOf(a) < lineOf(b); });
        }
    } catch (const Error& e) {
        problems.push_back(e.what());
    }
    return problems;
}

std::optional<std::string> runProblem(const AppSettings& s) {
    std::vector<std::string> problems = runProblems(s);
    if (problems.empty()) return std::nullopt;
    if (problems.size() == 1) return std::move(problems.front());
    // Only a list has more than one: its count, then the first few (kavelo-cli log names them all).
    std::string out = "The list is refused, so nothing prints: " + std::to_string(problems.size()) + " problems";
    for (std::size_t i = 0; i < std::min(problems.size(), kShownListProblems); ++i) out += "\n" + problems[i];
    if (problems.size() > kShownListProblems)
        out += "\n\u2026 and " + std::to_string(problems.size() - kShownListProblems) + " more";
    return out;
}

}  // namespace kavelo
