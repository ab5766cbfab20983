#pragma once
#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/state/workspace.h"

class QThreadPool;
class QUndoStack;

namespace kavelo::ui {

// The one bridge between the store and Qt. It turns the store's listeners into Qt signals (emitted
// synchronously, once per change, in the order of the changes), and it is the one door through which
// widgets edit the workspace, so that every edit lands in the undo history. Widgets keep no copy of
// the workspace beyond the edit buffers of their text fields: they read it here when a signal says
// it changed.
class StoreBridge : public QObject {
    Q_OBJECT
public:
    explicit StoreBridge(Workspace& workspace, QObject* parent = nullptr);
    ~StoreBridge() override;

    Workspace& workspace() const { return ws_; }
    const AppSettings& settings() const { return ws_.settings(); }
    const LabelSpec& labelSpec() const { return ws_.labelSpec.state(); }

    // Every edit of a control. `editKey` names the control ("data.gtin", "dpi"): consecutive edits
    // with one key make one undo step, so a burst of typing in one field undoes at once.
    void update(const QString& editKey, const std::function<AppSettings(const AppSettings&)>& fn);
    void mutateLabel(const QString& editKey, const std::function<void(LabelSpec&)>& change);
    // Ends the current undo step: the next edit starts a step of its own even under the same key (a
    // drag that ended, one press of an arrow key, a field that lost the focus).
    void closeStep() { ++burst_; }

    // What an edit does, as the Edit menu names it after "Undo" and "Redo": "Change GTIN",
    // "Move 2D symbol". Keys without a name of their own get a generic one.
    static QString editName(const QString& editKey);

    // View state: kept out of the undo history and the dirty flag.
    void selectLabelElement(std::optional<std::string> key);
    void setBatchPage(int page);
    void setBatchZoom(double zoom);
    void setThemeMode(ThemeMode mode);

    // Replaces settings and layout in one change, marks the project saved at that path and starts a
    // fresh history.
    void openProject(const OpenedProject& project);
    // Records a successful save: the title shows the file with "saved", and undoing back to this
    // record shows "saved" again.
    void markSaved(const std::string& path);

    QUndoStack* undoStack() const { return undo_; }

    // A run of more items than this (counted, or estimated from the size of its list file) is built
    // on the bridge's worker, never on the UI thread: while it is being built the views read the last
    // run built (`Workspace::runPending` says so) and a run built for a record that is no longer
    // current is dropped. The studio was laid out for runs of 2000 codes, which build in milliseconds.
    static constexpr int kDefaultBackgroundRunItems = 2000;
    void setBackgroundRunItems(int items);
    int backgroundRunItems() const { return backgroundRunItems_; }
    // The number of items the run of `settings` has, without building it: the count, or for a list an
    // estimate from the file's size.
    static long long runItemsEstimate(const AppSettings& settings);
    // Whether a run is being built on the worker.
    bool runBuilding() const { return runBuilding_; }
    // For tests: called on the worker before each run is built, so a test can hold a build there and
    // look at the views meanwhile. It must return in the end: the bridge waits for its worker.
    void setRunBuildGate(std::function<void()> gate) { runBuildGate_ = std::move(gate); }

    // The history is bounded by memory, not by a count of steps: a step of a large free text holds
    // a whole copy of it. When the steps' records outgrow the budget the oldest steps go first, down
    // to a little under the budget so that a long session does not rebuild the history on every
    // edit. The newest step always stays, so the last edit can be undone even when it alone is larger.
    static constexpr std::size_t kDefaultHistoryBudget = std::size_t{64} << 20;
    void setHistoryBudget(std::size_t bytes);
    std::size_t historyBudget() const { return historyBudget_; }
    // What the history's records take, estimated from their strings and a fixed overhead per step;
    // a record shared by neighbouring steps counts once.
    std::size_t historyBytes() const { return historyBytes_; }

signals:
    void settingsChanged();
    void labelSpecChanged();
    void labelSelectionChanged();
    void batchPageChanged();
    void batchZoomChanged();
    void projectMetaChanged();
    void themeModeChanged();
    // A derived value (sizes, batch, log, readout, logo share) went stale: read it again when needed.
    void derivedChanged();
    // A run started or stopped being built on the worker (`Workspace::runPending` for the views).
    void runPendingChanged();

private:
    friend class SnapshotCommand;
    void record(const QString& editKey, std::shared_ptr<const AppSettings> beforeSettings,
                std::shared_ptr<const LabelSpec> beforeLabel);
    void restore(const AppSettings& settings, const LabelSpec& label);
    void trimHistory();
    void scheduleRun();
    void startRun();
    void finishRun(const std::shared_ptr<const BuiltRun>& run);

    Workspace& ws_;
    QUndoStack* undo_;
    std::vector<Subscription> subscriptions_;
    bool restoring_ = false;
    int burst_ = 0;  // bumped by undo, redo and open: a new edit never merges across them
    std::size_t historyBudget_ = kDefaultHistoryBudget;
    std::size_t historyBytes_ = 0;  // kept by the steps themselves, so a clear() anywhere keeps it true
    bool rebuilding_ = false;
    int backgroundRunItems_ = kDefaultBackgroundRunItems;
    QThreadPool* runPool_;
    std::function<void()> runBuildGate_;
    bool runBuilding_ = false;
    std::shared_ptr<const AppSettings> wantedRun_;  // the newest record waiting for the worker
};

}  // namespace kavelo::ui
