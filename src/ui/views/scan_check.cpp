#include "ui/views/scan_check.h"

#include <QMetaObject>
#include <memory>

#include "core/compose/batch_build.h"
#include "core/compose/combined_label.h"
#include "core/compose/serial_log.h"
#include "core/errors.h"
#include "core/gs1/element_string.h"
#include "render/export_commands.h"
#include "render/label_export.h"
#include "render/raster_renderer.h"
#include "render/scan_reader.h"
#include "render/verify.h"

namespace kavelo::ui {

namespace {

// A stale line may stay this long before it gives way to "checking": typing must not make it flicker.
constexpr int kGraceMs = 250;

struct Target {
    std::string subject;
    EncodeConfig config;  // the data and form the symbol carries
};

constexpr std::string_view kControlNames[] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};

// GS1 data as its human-readable interpretation: from the fields the reader's raw data splits into, or
// as the raw data when it does not split (an AI this program does not know).
std::string shownGs1(const std::string& raw) {
    const std::vector<AiField> fields = rawElementStringFields(raw);
    if (fields.empty()) return shownData(raw);
    // Data beyond a GTIN and serial is shown with each AI's title, the way the log shows it.
    const std::string titled = titledFieldsOf(fields);
    return shownData(titled.empty() ? humanReadableInterpretation(fields) : titled);
}

std::string shownRead(const ScanRead& read) {
    return read.gs1 ? shownGs1(read.text) : shownData(read.text);
}

// What the symbol should scan as, in the form its read is shown in.
std::string shownExpected(const EncodeConfig& config) {
    if (!config.gs1ElementString) return shownData(config.data);
    const std::vector<AiField> fields = splitElementString(config.data, ElementStringLayout::product);
    const std::string titled = titledFieldsOf(fields);
    return shownData(titled.empty() ? humanReadableInterpretation(fields) : titled);
}

std::string subjectOf(const EncodeConfig& config, const std::string& prefix) {
    const std::string name(label(config.symbology));
    return prefix.empty() ? name : prefix + " \u00b7 " + name;
}

// Matches every expected symbol with what was read from its image. A read that carries another
// symbol's data is what that symbol "scans as" when it is of the same kind (matrix or linear).
void judge(const QImage& image, const std::vector<Target>& targets, ScanVerdict& out) {
    std::vector<ScanRead> reads = ScanReader::read(image);
    std::vector<bool> used(reads.size(), false);
    std::vector<std::optional<std::size_t>> matchOf(targets.size());
    for (std::size_t t = 0; t < targets.size(); ++t) {
        for (std::size_t r = 0; r < reads.size(); ++r) {
            if (!used[r] && ScanReader::matches(reads[r], targets[t].config)) {
                used[r] = true;
                matchOf[t] = r;
                break;
            }
        }
    }
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const Target& target = targets[t];
        ScanFinding f;
        f.subject = target.subject;
        f.expected = shownExpected(target.config);
        const auto take = [&f](const ScanRead& read) {
            f.read = shownRead(read);
            if (read.gs1) f.symbologyId = read.symbologyId;
        };
        if (matchOf[t]) {
            f.ok = true;
            take(reads[*matchOf[t]]);
        } else {
            const bool twoD = is2D(target.config.symbology);
            for (std::size_t r = 0; r < reads.size(); ++r) {
                if (!used[r] && reads[r].twoD == twoD) {
                    used[r] = true;
                    take(reads[r]);
                    break;
                }
            }
        }
        out.findings.push_back(std::move(f));
    }
}

// The symbols a designed label shows for one serial (or the workspace's own data), with the payloads
// they must carry.
std::vector<Target> labelTargets(const AppSettings& s, const LabelSpec& arranged, const std::string& twoD,
                                 const std::string& oneD, bool oneDElementString, const std::string& prefix) {
    std::vector<Target> out;
    if (labelElementShown(arranged, "twoD", s.mode) && arranged.el.contains("twoD") && !twoD.empty()) {
        const EncodeConfig c = s.encodeConfig(s.twoDSymbology, twoD, false);
        out.push_back({subjectOf(c, prefix), c});
    }
    if (labelElementShown(arranged, "oneD", s.mode) && arranged.el.contains("oneD") && !oneD.empty()) {
        const EncodeConfig c = s.encodeConfig(s.oneDSymbology, oneD, oneDElementString, PrintUse::withoutLogo);
        out.push_back({subjectOf(c, prefix), c});
    }
    return out;
}

void checkRun(const AppSettings& s, const LabelSpec& label, const LogoFile& logo, const std::optional<Batch>& batch,
              ScanVerdict& out) {
    if (!batch || batch->items.empty()) return;
    std::vector<std::size_t> which{0};
    if (batch->items.size() > 1) which.push_back(batch->items.size() - 1);
    for (const std::size_t i : which) {
        const BatchItem& item = batch->items[i];
        const std::string prefix = "Item " + std::to_string(i + 1);
        if (s.labelOn) {
            const std::string serial = item.serial();
            // A listed row that gives its own GTIN, SSCC or AIs prints its own texts and symbols.
            const AppSettings own = itemSettings(s, item);
            const LabelSpec arranged = LabelExport::arrange(own, label, serial);
            const bool oneDGs1 = batch->oneDConfig && batch->oneDConfig->gs1ElementString;
            const std::vector<Target> targets = labelTargets(own, arranged, item.twoDPayload.value_or(""),
                                                             item.oneDPayload.value_or(""), oneDGs1, prefix);
            if (targets.empty()) continue;
            judge(LabelExport::renderImage(own, label, logo.image, serial), targets, out);
            continue;
        }
        // Cells: each symbol at the run's size, as the batch sheet prints it.
        const auto cell = [&](const std::optional<EncodeConfig>& base, const std::optional<std::string>& payload,
                              const QImage& logoImage) {
            if (!base || !payload) return;
            EncodeConfig c = *base;
            c.data = *payload;
            judge(RasterRenderer::render(c, std::nullopt, logoImage), {{subjectOf(c, prefix), c}}, out);
        };
        cell(batch->twoDConfig, item.twoDPayload, logo.image);
        cell(batch->oneDConfig, item.oneDPayload, QImage());
    }
}

}  // namespace

std::string shownData(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20)
            out.append("<").append(kControlNames[byte]).append(">");
        else if (byte == 0x7f)
            out.append("<DEL>");
        else
            out.push_back(c);
    }
    return out;
}

bool ScanVerdict::ok() const {
    if (problem) return false;
    for (const ScanFinding& f : findings)
        if (!f.ok) return false;
    return true;
}

ScanVerdict ScanCheck::run(const AppSettings& s, const LabelSpec& label, const std::optional<Batch>* run) {
    ScanVerdict out;
    try {
        const bool logoWanted = s.safeLogoSideMm() > 0 && use2D(s.mode);
        const LogoFile logo = logoWanted ? LogoFile::read(s.logoImagePath) : LogoFile{};
        if (logo.error) {
            out.problem = *logo.error;
            return out;
        }
        if (isSerialized(s.mode)) {
            if (run)
                checkRun(s, label, logo, *run, out);
            else
                checkRun(s, label, logo, buildBatchFor(s), out);
            return out;
        }
        const ImagePlan image = ExportActions::renderImage(s, &label);
        if (image.outcome == ExportOutcome::failed) out.problem = image.reason;
        if (!image.produced()) return out;
        std::vector<Target> targets;
        if (s.labelOn) {
            const LabelSpec arranged = LabelExport::arrange(s, label);
            const LabelTexts texts = labelTextsFor(s);
            targets = labelTargets(s, arranged, texts.twoD, texts.oneD, texts.oneDElementString, {});
        } else if (s.mode == AppMode::combo) {
            if (const auto combined = CombinedLabel::forSettings(s)) {
                targets.push_back({subjectOf(combined->twoD, {}), combined->twoD});
                targets.push_back({subjectOf(combined->oneD, {}), combined->oneD});
            }
        } else {
            const EncodeConfig c = s.singleConfig();
            targets.push_back({subjectOf(c, {}), c});
        }
        judge(image.image, targets, out);
    } catch (const Error& e) {
        out.problem = e.what();
    } catch (const std::exception& e) {
        out.problem = e.what();
    }
    return out;
}

ScanCheck::ScanCheck(StoreBridge& bridge, QObject* parent) : QObject(parent), bridge_(bridge) {
    pool_.setMaxThreadCount(1);
    // Several signals of one change (settings, then derived values) make one request.
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(0);
    connect(&coalesce_, &QTimer::timeout, this, &ScanCheck::start);
    grace_.setSingleShot(true);
    grace_.setInterval(kGraceMs);
    connect(&grace_, &QTimer::timeout, this, [this] {
        if (!running_ || !shown_) return;
        shown_.reset();
        emit verdictChanged();
    });
    connect(&bridge_, &StoreBridge::settingsChanged, this, &ScanCheck::request);
    connect(&bridge_, &StoreBridge::labelSpecChanged, this, &ScanCheck::request);
    connect(&bridge_, &StoreBridge::runPendingChanged, this, [this] {
        if (!bridge_.workspace().runPending()) request();
    });
    request();
}

ScanCheck::~ScanCheck() {
    // A running read posts its result to this object: it must end first.
    pool_.waitForDone();
}

void ScanCheck::request() {
    ++generation_;
    if (!grace_.isActive()) grace_.start();
    if (!running_) coalesce_.start();
}

void ScanCheck::start() {
    // A large run is being built on the bridge's worker: the check reads it once it is there rather
    // than building the same run a second time beside it.
    if (bridge_.workspace().runPending()) {
        running_ = false;
        return;
    }
    running_ = true;
    const quint64 generation = generation_;
    const std::shared_ptr<const AppSettings> settings = bridge_.workspace().appController.snapshot();
    const std::shared_ptr<const LabelSpec> label = bridge_.workspace().labelSpec.snapshot();
    // The store's own run: a snapshot that stays valid on the worker, so 2000 items are not built twice.
    std::shared_ptr<const std::optional<Batch>> batch;
    if (isSerialized(settings->mode)) batch = bridge_.workspace().batch.get();
    pool_.start([this, generation, settings, label, batch] {
        auto verdict = std::make_shared<ScanVerdict>(run(*settings, *label, batch.get()));
        QMetaObject::invokeMethod(
            this, [this, generation, verdict] { finished(generation, *verdict); }, Qt::QueuedConnection);
    });
}

void ScanCheck::finished(quint64 generation, const ScanVerdict& verdict) {
    if (generation != generation_) {
        // A newer request came in while this one ran: its result describes a workspace that is gone.
        start();
        return;
    }
    running_ = false;
    grace_.stop();
    shown_ = verdict;
    emit verdictChanged();
}

}  // namespace kavelo::ui
