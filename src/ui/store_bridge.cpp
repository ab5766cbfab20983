#include "ui/store_bridge.h"

#include <QFileInfo>
#include <QHash>
#include <QSignalBlocker>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <memory>
#include <vector>

#include "core/compose/batch_build.h"

namespace kavelo::ui {

namespace {

// What a record takes in memory, estimated cheaply and deterministically: the record itself, the
// characters of its strings and the snapshot's own allocation. The free text dominates.
constexpr std::size_t kRecordOverhead = 32;
constexpr std::size_t kStepOverhead = 64;  // the step's name and its slot in the stack
std::size_t optionalBytes(const std::optional<std::string>& s) {
    return s ? s->size() : 0;
}
std::size_t recordBytes(const AppSettings& s) {
    const DataSourceInput& d = s.data;
    std::size_t bytes = kRecordOverhead + sizeof(AppSettings) + d.rawText.size() + d.gtin.size() + d.serial.size() +
                        d.digitalLinkDomain.size() + d.sscc.size() + optionalBytes(s.logoImagePath);
    for (const AiField& f : d.attributes) bytes += sizeof(AiField) + f.ai.size() + f.value.size();
    return bytes;
}
std::size_t recordBytes(const LabelSpec& l) {
    std::size_t bytes = kRecordOverhead + sizeof(LabelSpec) + l.title.size() + optionalBytes(l.bgImagePath);
    for (const auto& entry : l.el.entries()) bytes += sizeof(entry) + entry.first.size();
    return bytes;
}

}  // namespace

// One step of the history: the workspace and the layout before and after an edit, whole. Records are
// replaced whole, so a snapshot pair is all an undo needs.
//
// A step counts its bytes into the bridge's total while it lives. The record it starts from is usually
// the one the step below ended with (the same snapshot), and a label edit keeps the settings snapshot:
// what is shared counts once, with the step that holds it first.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(StoreBridge& bridge, int id, int burst, std::shared_ptr<const AppSettings> beforeSettings,
                    std::shared_ptr<const LabelSpec> beforeLabel, const SnapshotCommand* below)
        : bridge_(bridge),
          id_(id),
          burst_(burst),
          beforeSettings_(std::move(beforeSettings)),
          beforeLabel_(std::move(beforeLabel)),
          afterSettings_(bridge.workspace().appController.snapshot()),
          afterLabel_(bridge.workspace().labelSpec.snapshot()) {
        shareWith(below);
        account();
    }

    // The same step again, on top of `below`: the history is rebuilt without its oldest steps.
    SnapshotCommand(const SnapshotCommand& step, const SnapshotCommand* below)
        : QUndoCommand(step.text()),
          bridge_(step.bridge_),
          id_(step.id_),
          burst_(step.burst_),
          beforeSettings_(step.beforeSettings_),
          beforeLabel_(step.beforeLabel_),
          afterSettings_(step.afterSettings_),
          afterLabel_(step.afterLabel_) {
        shareWith(below);
        account();
    }

    ~SnapshotCommand() override { bridge_.historyBytes_ -= bytes_; }

    int id() const override { return id_; }

    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const SnapshotCommand*>(other);
        if (bridge_.rebuilding_ || next->burst_ != burst_) return false;
        afterSettings_ = next->afterSettings_;
        afterLabel_ = next->afterLabel_;
        account();
        return true;
    }

    void redo() override {
        // The edit itself already happened when the command was pushed.
        if (std::exchange(firstRedo_, false)) return;
        bridge_.restore(*afterSettings_, *afterLabel_);
    }
    void undo() override { bridge_.restore(*beforeSettings_, *beforeLabel_); }

    std::size_t bytes() const { return bytes_; }
    // What this step shares with the step below: its own once the step below is dropped.
    std::size_t sharedBytes() const {
        return (sharesSettings_ ? recordBytes(*beforeSettings_) : 0) + (sharesLabel_ ? recordBytes(*beforeLabel_) : 0);
    }

private:
    void shareWith(const SnapshotCommand* below) {
        sharesSettings_ = below && below->afterSettings_ == beforeSettings_;
        sharesLabel_ = below && below->afterLabel_ == beforeLabel_;
    }
    void account() {
        std::size_t bytes = sizeof(SnapshotCommand) + kStepOverhead;
        if (!sharesSettings_) bytes += recordBytes(*beforeSettings_);
        if (!sharesLabel_) bytes += recordBytes(*beforeLabel_);
        if (afterSettings_ != beforeSettings_) bytes += recordBytes(*afterSettings_);
        if (afterLabel_ != beforeLabel_) bytes += recordBytes(*afterLabel_);
        bridge_.historyBytes_ = bridge_.historyBytes_ - bytes_ + bytes;
        bytes_ = bytes;
    }

    StoreBridge& bridge_;
    int id_;
    int burst_;
    std::shared_ptr<const AppSettings> beforeSettings_;
    std::shared_ptr<const LabelSpec> beforeLabel_;
    std::shared_ptr<const AppSettings> afterSettings_;
    std::shared_ptr<const LabelSpec> afterLabel_;
    bool sharesSettings_ = false;
    bool sharesLabel_ = false;
    std::size_t bytes_ = 0;
    bool firstRedo_ = true;
};

namespace {

// The name of every edit a control makes, by its edit key. A designer edit of one element is named
// by its verb with the element's name: "label.move.twoD" is "Move 2D symbol".
struct EditName {
    const char* key;
    const char* name;
};
constexpr EditName kEditNames[] = {
    {"labelOn", "Switch label designer"},
    {"mode", "Change mode"},
    {"data.serialize", "Switch serialization"},
    {"data.kind", "Change data source"},
    {"data.gtin", "Change GTIN"},
    {"data.gtin.generate", "Generate GTIN"},
    {"data.gtin.fix", "Fix check digit"},
    {"data.gtinLength", "Change GTIN length"},
    {"data.serial", "Change serial"},
    {"data.sgtinFormat", "Change format"},
    {"data.companyPrefixLength", "Change company prefix length"},
    {"data.resolver", "Change resolver"},
    {"data.digitalLinkDomain", "Change Digital Link domain"},
    {"data.rawText", "Change text"},
    {"data.sscc", "Change SSCC"},
    {"data.sscc.fix", "Fix check digit"},
    {"data.epcFilter", "Change EPC filter"},
    {"data.preset", "Apply preset"},
    {"twoDSymbology", "Change 2D symbology"},
    {"oneDSymbology", "Change 1D symbology"},
    {"ecLevel", "Change error correction"},
    {"dpi", "Change resolution"},
    {"xDimensionMm", "Change X-dimension"},
    {"barHeightMm", "Change bar height"},
    {"application", "Change application"},
    {"hriBlock", "Change text under the code"},
    {"arrangement", "Change arrangement"},
    {"labelGapMm", "Change gap"},
    {"labelPaddingMm", "Change padding"},
    {"batch.serial", "Change first serial"},
    {"batchCount", "Change count"},
    {"batchCopies", "Change copies"},
    {"batchColumns", "Change columns"},
    {"list.import", "Import list"},
    {"list.useCounter", "Use counter"},
    {"pageFormat", "Change page format"},
    {"pageOrientation", "Change orientation"},
    {"rulersOnScreen", "Switch rulers on screen"},
    {"rulersInExports", "Switch rulers in exports"},
    {"logoImagePath", "Pick logo"},
    {"logo.on", "Switch logo"},
    {"logo.size", "Change logo size"},
    {"logo.sideMm", "Change logo size"},
    {"label.wMm", "Change label width"},
    {"label.hMm", "Change label height"},
    {"label.title", "Change title"},
    {"label.titleOn", "Switch title"},
    {"label.hriOn", "Switch shared text"},
    {"label.hriFontMm", "Change shared text size"},
    {"label.frameShown", "Switch label frame"},
    {"label.framePrinted", "Switch printed frame"},
    {"label.snap", "Switch snapping"},
    {"label.autoArrange", "Auto-arrange"},
    {"label.background", "Pick background"},
    {"label.removeBg", "Remove background"},
    {"label.move.", "Move"},
    {"label.resize.", "Resize"},
    {"label.hide.", "Hide"},
    {"label.show.", "Show"},
    {".twoD", "2D symbol"},
    {".oneD", "1D symbol"},
    {".title", "title"},
    {".hri", "shared text"},
};

const char* nameOf(const QString& key) {
    for (const EditName& n : kEditNames) {
        if (key == QLatin1String(n.key)) return n.name;
    }
    return nullptr;
}

int idForKey(const QString& key) {
    static QHash<QString, int> ids;
    auto it = ids.find(key);
    if (it == ids.end()) it = ids.insert(key, static_cast<int>(ids.size()) + 1);
    return *it;
}

}  // namespace

StoreBridge::StoreBridge(Workspace& workspace, QObject* parent)
    : QObject(parent), ws_(workspace), undo_(new QUndoStack(this)), runPool_(new QThreadPool(this)) {
    // One build at a time: a keystroke during a build waits for it and then builds only the newest
    // record, never every record typed in between.
    runPool_->setMaxThreadCount(1);
    // On a machine of two cores the build and a render may hold both: the UI thread goes first.
    runPool_->setThreadPriority(QThread::LowPriority);
    // First of the settings' listeners: the views that react to the change already see the run as
    // pending.
    subscriptions_.push_back(
        ws_.appController.listen([this](const AppSettings&, const AppSettings&) { scheduleRun(); }));
    auto forward = [this](auto& holder, void (StoreBridge::*signal)()) {
        using State = std::decay_t<decltype(holder.state())>;
        subscriptions_.push_back(holder.listen([this, signal](const State&, const State&) { emit(this->*signal)(); }));
    };
    forward(ws_.appController, &StoreBridge::settingsChanged);
    forward(ws_.labelSpec, &StoreBridge::labelSpecChanged);
    forward(ws_.labelSelection, &StoreBridge::labelSelectionChanged);
    forward(ws_.batchPage, &StoreBridge::batchPageChanged);
    forward(ws_.batchZoom, &StoreBridge::batchZoomChanged);
    forward(ws_.projectMeta, &StoreBridge::projectMetaChanged);
    forward(ws_.themeMode, &StoreBridge::themeModeChanged);

    // Several derived values go stale in one change; views hear of it once, after the holder's own
    // signal, when every value reads consistently.
    auto staled = std::make_shared<bool>(false);
    subscriptions_.push_back(
        ws_.appController.listen([staled](const AppSettings&, const AppSettings&) { *staled = false; }));
    auto onStale = [this, staled] {
        if (std::exchange(*staled, true)) return;
        emit derivedChanged();
    };
    subscriptions_.push_back(ws_.batch.listen(onStale));
    subscriptions_.push_back(ws_.combinedLabel.listen(onStale));
    subscriptions_.push_back(ws_.singleSize.listen(onStale));
    subscriptions_.push_back(ws_.serialLog.listen(onStale));
    subscriptions_.push_back(ws_.logoShareUsed.listen(onStale));
    subscriptions_.push_back(ws_.autoLogoSide.listen(onStale));
    subscriptions_.push_back(ws_.readout.listen(onStale));
    // A run that arrives from the worker is a change of its own.
    subscriptions_.push_back(ws_.builtRun.listen(
        [staled](const std::shared_ptr<const BuiltRun>&, const std::shared_ptr<const BuiltRun>&) { *staled = false; }));

    ws_.deferRunsWhen([this](const AppSettings& s) { return runItemsEstimate(s) > backgroundRunItems_; });
    scheduleRun();

    // Undoing back to the record last saved (or opened) shows the project as saved again.
    connect(undo_, &QUndoStack::cleanChanged, this, [this](bool clean) {
        if (rebuilding_) return;
        if (clean) {
            if (ws_.projectMeta.state().dirty)
                ws_.projectMeta.replace(ProjectMeta{ws_.projectMeta.state().path, false});
        } else {
            ws_.projectMeta.markDirty();
        }
    });
}

StoreBridge::~StoreBridge() {
    // The steps count themselves out of this bridge as they go: they go while it is still whole.
    delete undo_;
    // A build under way reads only its own settings record; its result has nowhere to go. The
    // workspace may outlive the bridge: it builds its runs itself again.
    runPool_->clear();
    runPool_->waitForDone();
    subscriptions_.clear();
    ws_.deferRunsWhen(nullptr);
}

long long StoreBridge::runItemsEstimate(const AppSettings& s) {
    if (!isSerialized(s.mode)) return 0;
    if (runUsesList(s)) {
        if (!s.listPath || s.listPath->empty()) return 0;
        // A row of a list is a serial and a line end at the least; a 100,000-row list is megabytes.
        constexpr qint64 kBytesPerRow = 16;
        return QFileInfo(QString::fromStdString(*s.listPath)).size() / kBytesPerRow;
    }
    return std::clamp(isSheetOfCopies(s.mode) ? s.batchCopies : s.batchCount, 1, kMaxBatchItems);
}

void StoreBridge::setBackgroundRunItems(int items) {
    backgroundRunItems_ = items;
    ws_.deferRunsWhen([this](const AppSettings& s) { return runItemsEstimate(s) > backgroundRunItems_; });
    scheduleRun();
}

void StoreBridge::scheduleRun() {
    if (!ws_.runPending()) {
        wantedRun_.reset();
        return;
    }
    wantedRun_ = ws_.appController.snapshot();
    if (!runBuilding_) startRun();
}

void StoreBridge::startRun() {
    auto settings = std::exchange(wantedRun_, nullptr);
    if (!settings) return;
    const bool was = std::exchange(runBuilding_, true);
    // The pool is this bridge's child and waits for the build before the bridge goes.
    runPool_->start([this, settings, gate = runBuildGate_] {
        if (gate) gate();
        std::shared_ptr<const BuiltRun> run = BuiltRun::build(settings);
        QMetaObject::invokeMethod(
            this, [this, run] { finishRun(run); }, Qt::QueuedConnection);
    });
    if (!was) emit runPendingChanged();
}

void StoreBridge::finishRun(const std::shared_ptr<const BuiltRun>& run) {
    runBuilding_ = false;
    std::shared_ptr<const BuiltRun> previous = ws_.builtRun.state();
    // Kept only when no edit came since it was started; otherwise the newest record is built next.
    if (ws_.provideRun(run) && previous) {
        // A run of 100,000 items is hundreds of thousands of strings to free: once the views have
        // let go of it (they take the new one on their next turn), the worker frees it.
        QTimer::singleShot(0, this, [this, previous = std::move(previous)]() mutable {
            runPool_->start([previous = std::move(previous)]() mutable { previous.reset(); });
        });
    }
    if (wantedRun_ && ws_.runPending())
        startRun();
    else
        wantedRun_.reset();
    if (!runBuilding_) emit runPendingChanged();
}

QString StoreBridge::editName(const QString& editKey) {
    if (const char* name = nameOf(editKey)) return QString::fromLatin1(name);
    // "data.ai.<verb>.<ai>[.<row>]": an edit of one further AI, named with the AI ("Change AI 17").
    if (editKey.startsWith(QLatin1String("data.ai."))) {
        const QStringList parts = editKey.split(u'.');
        static const QHash<QString, QString> verbs{{QStringLiteral("add"), QStringLiteral("Add AI %1")},
                                                   {QStringLiteral("change"), QStringLiteral("Change AI %1")},
                                                   {QStringLiteral("date"), QStringLiteral("Change AI %1")},
                                                   {QStringLiteral("choose"), QStringLiteral("Choose AI %1")},
                                                   {QStringLiteral("move"), QStringLiteral("Move AI %1")},
                                                   {QStringLiteral("remove"), QStringLiteral("Remove AI %1")}};
        if (parts.size() >= 4 && verbs.contains(parts[2])) return verbs.value(parts[2]).arg(parts[3]);
    }
    // "label.<verb>.<element>"
    const qsizetype dot = editKey.lastIndexOf(u'.');
    if (editKey.startsWith(QLatin1String("label.")) && dot > 6) {
        const char* verb = nameOf(editKey.left(dot + 1));
        const char* element = nameOf(editKey.mid(dot));
        if (verb && element) return QStringLiteral("%1 %2").arg(QLatin1String(verb), QLatin1String(element));
    }
    return editKey.startsWith(QLatin1String("label")) ? QStringLiteral("Change label")
                                                      : QStringLiteral("Change settings");
}

void StoreBridge::update(const QString& editKey, const std::function<AppSettings(const AppSettings&)>& fn) {
    auto beforeSettings = ws_.appController.snapshot();
    auto beforeLabel = ws_.labelSpec.snapshot();
    ws_.appController.update(fn);
    record(editKey, std::move(beforeSettings), std::move(beforeLabel));
}

void StoreBridge::mutateLabel(const QString& editKey, const std::function<void(LabelSpec&)>& change) {
    auto beforeSettings = ws_.appController.snapshot();
    auto beforeLabel = ws_.labelSpec.snapshot();
    ws_.labelSpec.mutate(change);
    record(editKey, std::move(beforeSettings), std::move(beforeLabel));
}

void StoreBridge::record(const QString& editKey, std::shared_ptr<const AppSettings> beforeSettings,
                         std::shared_ptr<const LabelSpec> beforeLabel) {
    if (restoring_) return;
    // The step below the new one: the redo steps above it are about to go.
    const auto* below =
        undo_->index() > 0 ? static_cast<const SnapshotCommand*>(undo_->command(undo_->index() - 1)) : nullptr;
    auto* step =
        new SnapshotCommand(*this, idForKey(editKey), burst_, std::move(beforeSettings), std::move(beforeLabel), below);
    step->setText(editName(editKey));
    undo_->push(step);
    trimHistory();
}

void StoreBridge::setHistoryBudget(std::size_t bytes) {
    historyBudget_ = bytes;
    trimHistory();
}

void StoreBridge::trimHistory() {
    const int count = undo_->count();
    // Only at the top of the history (right after an edit): no redo step is ever dropped.
    if (historyBytes_ <= historyBudget_ || count <= 1 || undo_->index() != count) return;

    std::vector<const SnapshotCommand*> steps;
    steps.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) steps.push_back(static_cast<const SnapshotCommand*>(undo_->command(i)));

    // Oldest first, down to a sixteenth under the budget, keeping the newest step.
    const std::size_t target = historyBudget_ - historyBudget_ / 16;
    std::size_t remaining = historyBytes_;
    std::size_t inherited = 0;  // what the oldest kept step took over from the steps dropped below it
    int drop = 0;
    while (drop < count - 1 && remaining > target) {
        remaining -= steps[static_cast<std::size_t>(drop)]->bytes() + inherited;
        ++drop;
        inherited = steps[static_cast<std::size_t>(drop)]->sharedBytes();
        remaining += inherited;
    }
    if (drop == 0) return;

    // QUndoStack drops steps only from the top, so the kept steps go into a fresh stack, with the
    // saved record where it was, or nowhere when it was dropped: undoing then never reaches a record
    // that claims to be saved. Nothing but the stack's index changes for its listeners.
    const int clean = undo_->cleanIndex();
    std::vector<std::unique_ptr<SnapshotCommand>> kept;
    const SnapshotCommand* below = nullptr;
    for (int i = drop; i < count; ++i) {
        kept.push_back(std::make_unique<SnapshotCommand>(*steps[static_cast<std::size_t>(i)], below));
        below = kept.back().get();
    }
    rebuilding_ = true;
    {
        const QSignalBlocker quiet(undo_);
        undo_->clear();
        if (clean < drop) undo_->resetClean();
        for (std::size_t i = 0; i < kept.size(); ++i) {
            undo_->push(kept[i].release());
            if (clean == drop + static_cast<int>(i) + 1) undo_->setClean();
        }
    }
    rebuilding_ = false;
    emit undo_->indexChanged(undo_->index());
}

void StoreBridge::restore(const AppSettings& settings, const LabelSpec& label) {
    restoring_ = true;
    ++burst_;  // typing after an undo starts a new step
    ws_.replaceAll(settings, label);
    restoring_ = false;
}

void StoreBridge::selectLabelElement(std::optional<std::string> key) {
    ws_.labelSelection.select(std::move(key));
}
void StoreBridge::setBatchPage(int page) {
    ws_.batchPage.set(page);
}
void StoreBridge::setBatchZoom(double zoom) {
    ws_.batchZoom.set(zoom);
}
void StoreBridge::setThemeMode(ThemeMode mode) {
    ws_.themeMode.replace(mode);
}

void StoreBridge::openProject(const OpenedProject& project) {
    ++burst_;
    ws_.openProject(project);
    undo_->clear();
}

void StoreBridge::markSaved(const std::string& path) {
    ++burst_;
    ws_.projectMeta.saved(path);
    undo_->setClean();
}

}  // namespace kavelo::ui
