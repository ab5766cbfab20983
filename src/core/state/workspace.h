#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/compose/batch_build.h"
#include "core/compose/combined_label.h"
#include "core/compose/label_prepare.h"
#include "core/model/app_settings.h"
#include "core/model/size_result.h"
#include "core/project/project_io.h"
#include "core/state/controllers.h"
#include "core/state/observable.h"
#include "core/state/readout.h"

namespace kavelo {

// A serialized run built away from the thread that reads the workspace, for one settings record, with
// what the workspace would otherwise work out from it item by item where it is read: why there is no
// run, and the log's entries.
struct BuiltRun {
    std::shared_ptr<const AppSettings> builtFor;
    std::shared_ptr<const std::optional<Batch>> batch;
    std::optional<std::string> problem;  // when there is no run: the readout's reason, or none
    std::shared_ptr<const std::vector<std::string>> log;

    // Reads nothing but `settings` (and the list file it names): safe on any thread.
    static std::shared_ptr<const BuiltRun> build(std::shared_ptr<const AppSettings> settings);
};

// The root scope: owns every holder and derived value of one workspace for the whole run.
class Workspace {
public:
    explicit Workspace(AppSettings initial = {});
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

private:
    // Declared first: every holder below delivers its notifications through it.
    ChangeQueue changes_;

public:
    AppController appController;
    ThemeModeController themeMode;
    LabelSpecController labelSpec;
    LabelSelectionController labelSelection;
    BatchPageController batchPage;
    BatchZoomController batchZoom;
    ProjectMetaController projectMeta;

    Derived<std::optional<Batch>> batch;
    Derived<std::optional<CombinedLabel>> combinedLabel;
    Derived<std::optional<SizeResult>> singleSize;
    Derived<std::vector<std::string>> serialLog;
    Derived<std::optional<double>> logoShareUsed;
    Derived<double> autoLogoSide;
    Derived<Readout> readout;

    const AppSettings& settings() const { return appController.state(); }

    // Replaces settings and (when the file has one) the layout and records the path as saved, as one
    // change: no listener sees a half-opened project.
    void openProject(const OpenedProject& project);
    // Replaces settings and layout as one change (undo and redo).
    void replaceAll(const AppSettings& settings, const LabelSpec& label);

    // Changes made while a batch lives are notified together when it ends.
    ChangeQueue& changes() { return changes_; }

    // Runs too large to build where they are read (the studio builds them on a worker). While
    // `deferred` says so of the current settings, reading `batch`, `serialLog` or the readout never
    // builds the run: they give the last run handed in through `provideRun` (none before the first),
    // and `runPending` is true until the run of the current settings record arrives. Without it every
    // run is built where it is read.
    void deferRunsWhen(std::function<bool(const AppSettings&)> deferred);
    bool runDeferred() const;
    bool runPending() const;
    // Keeps a run built elsewhere only when it was built for the current settings record: a run of
    // an older record (an edit came after it was started) is dropped. Returns whether it was kept;
    // a kept run makes the values that read it stale, and `builtRun`'s listeners hear of it.
    bool provideRun(std::shared_ptr<const BuiltRun> run);
    Holder<std::shared_ptr<const BuiltRun>> builtRun;

    // The 2D configuration currently shown, or none.
    std::optional<EncodeConfig> activeTwoD() const;
    // The symbols this mode prints, as configured (2D first): the run's configurations, the combined
    // label's two symbols, or the single symbol; none while nothing can print.
    std::vector<EncodeConfig> printedConfigs() const;

private:
    std::function<bool(const AppSettings&)> deferred_;
};

}  // namespace kavelo
