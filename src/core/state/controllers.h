#pragma once
#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "core/model/app_settings.h"
#include "core/model/label_spec.h"
#include "core/project/project_meta.h"
#include "core/state/observable.h"

namespace kavelo {

// Holder of the workspace record; `update` is the only way controls change it.
class AppController : public Holder<AppSettings> {
public:
    using Holder::Holder;
    const AppSettings& update(const std::function<AppSettings(const AppSettings&)>& fn) {
        replace(fn(state()));
        return state();
    }
};

// Holder of the label layout; every change is made on a copy that then replaces the state.
class LabelSpecController : public Holder<LabelSpec> {
public:
    using Holder::Holder;
    const LabelSpec& mutate(const std::function<void(LabelSpec&)>& change) {
        LabelSpec copy = state().clone();
        change(copy);
        replace(std::move(copy));
        return state();
    }
};

class LabelSelectionController : public Holder<std::optional<std::string>> {
public:
    using Holder::Holder;
    void select(std::optional<std::string> key) { replace(std::move(key)); }
};

// The batch page shown. Stored as given; readers clamp it with their own page count.
class BatchPageController : public Holder<int> {
public:
    using Holder::Holder;
    void set(int page) { replace(page); }
    static int clampTo(int page, int pageCount) { return std::clamp(page, 0, std::max(0, pageCount - 1)); }
};

// Zoom of the batch preview: 0 fits the page, otherwise a factor from 0.1 to 3.
class BatchZoomController : public Holder<double> {
public:
    BatchZoomController() : Holder(0.0) {}
    double set(double x) {
        replace(x > 0 ? std::clamp(x, 0.1, 3.0) : 0.0);
        return state();
    }
};

enum class ThemeMode { light, dark, system };

class ThemeModeController : public Holder<ThemeMode> {
public:
    ThemeModeController() : Holder(ThemeMode::system) {}
};

class ProjectMetaController : public Holder<ProjectMeta> {
public:
    using Holder::Holder;
    void markDirty() {
        if (state().dirty) return;
        ProjectMeta next = state();
        next.dirty = true;
        replace(std::move(next));
    }
    void saved(const std::string& path) { replace(ProjectMeta{path, false}); }
};

}  // namespace kavelo
