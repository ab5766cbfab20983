#pragma once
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

    // The 2D configuration currently shown, or none.
    std::optional<EncodeConfig> activeTwoD() const;
    // The symbols this mode prints, as configured (2D first): the run's configurations, the combined
    // label's two symbols, or the single symbol; none while nothing can print.
    std::vector<EncodeConfig> printedConfigs() const;
};

}  // namespace kavelo
