#include "core/state/workspace.h"

#include <algorithm>
#include <cmath>

#include "core/compose/batch_build.h"
#include "core/compose/serial_log.h"
#include "core/model/page_flow.h"
#include "core/sizing/dpi.h"
#include "core/sizing/gs1_symbol_sizes.h"
#include "core/sizing/raster_budget.h"
#include "core/sizing/sizer.h"
#include "core/text.h"

namespace kavelo {

namespace {

// Why the symbol of this mode cannot be shown although the data source resolves (an EAN/UPC that
// cannot carry the GTIN), or none.
std::optional<std::string> carryErrorFor(const AppSettings& s) {
    if (use2D(s.mode))
        if (auto e = s.data.carryError(s.twoDSymbology)) return e;
    if (use1D(s.mode) && !isCombo(s.mode))
        if (auto e = s.data.carryError(s.oneDSymbology)) return e;
    return std::nullopt;
}

// The GS1 rules are checked by the sizer for element strings and again here for every form a symbol
// carries; one message each.
void addWarnings(std::vector<std::string>& warnings, const std::vector<std::string>& more) {
    for (const std::string& w : more)
        if (std::find(warnings.begin(), warnings.end(), w) == warnings.end()) warnings.push_back(w);
}

// `knownProblem`: the run's reason as a run built elsewhere gave it, so that it is not worked out again
// item by item here; null to work it out.
Readout serializedReadout(const AppSettings& s, const LabelSpec& label, const std::optional<Batch>& batch,
                          const std::optional<std::string>* knownProblem) {
    Readout r;
    if (!batch || batch->items.empty() || (!batch->twoDSize && !batch->oneDSize)) {
        if (auto e = carryErrorFor(s))
            r.warnings.push_back(*e);
        else if (auto problem = knownProblem ? *knownProblem : runProblem(s))
            r.warnings.push_back(*problem);
        return r;
    }
    const SizeResult& result = batch->twoDSize ? *batch->twoDSize : *batch->oneDSize;
    const double dpi = s.safeDpi();
    // With the label designer on, the export prints label sheets, not the run's cells: the page, grid
    // and page count are those of the sheets.
    const PageFlow flow = printedFlow(s, label, *batch);
    PhysicalSize outer;
    outer.widthMm = flow.pageWidthMm;
    outer.heightMm = flow.pageHeightMm;
    outer.widthPx = Dpi::dots(outer.widthMm, dpi);
    outer.heightPx = Dpi::dots(outer.heightMm, dpi);
    outer.dpi = dpi;
    r.outer = outer;
    const std::string symbols = batch->oneDSize && batch->twoDSize
                                    ? "2D " + batch->twoDSize->description + " + 1D " + batch->oneDSize->description
                                    : result.description;
    const std::string perItem = s.labelOn ? "Per label: " + text::fixed(label.wMm, 1) + " \u00d7 " +
                                                text::fixed(label.hMm, 1) + " mm \u00b7 " + symbols
                                          : "Per cell: " + symbols;
    r.description = perItem + "\nGrid " + std::to_string(flow.columns) + " \u00d7 " + std::to_string(flow.rows) +
                    " = " + std::to_string(flow.perPage) + "/page \u00b7 " + std::to_string(flow.pageCount) +
                    " page(s) \u00b7 " + std::to_string(batch->items.size()) + " codes";
    r.fits = result.fits;
    if (!result.fits) r.warnings.push_back("Data does not fit the chosen symbol.");
    if (auto problem = s.labelOn ? labelSheetProblem(flow) : cellRowProblem(flow)) r.warnings.push_back(*problem);
    if (batch->twoDSize)
        r.warnings.insert(r.warnings.end(), batch->twoDSize->warnings.begin(), batch->twoDSize->warnings.end());
    if (batch->oneDSize)
        r.warnings.insert(r.warnings.end(), batch->oneDSize->warnings.begin(), batch->oneDSize->warnings.end());
    return r;
}

Readout comboReadout(const AppSettings& s, const std::optional<CombinedLabel>& label) {
    Readout r;
    if (!label) {
        // The label is built from the GTIN and the serial as a GS1-128 element string would be.
        if (s.data.isGs1()) addWarnings(r.warnings, s.data.gs1Problems(Symbology::gs1_128));
        return r;
    }
    r.outer = label->outer();
    r.description = "2D " + label->twoDSize.description + " \u00b7 1D " + label->oneDSize.description;
    r.byteCount = label->twoDSize.byteCount;
    r.byteCapacity = label->twoDSize.byteCapacity;
    r.fits = label->oneDSize.fits && label->twoDSize.fits;
    r.logo = LogoLine::from(label->twoDSize);
    r.warnings = label->warnings();
    addWarnings(r.warnings, gs1PayloadProblems(label->twoD.data, Gs1Payload::digitalLink, label->twoD.symbology));
    return r;
}

Readout singleReadout(const AppSettings& s, const std::optional<SizeResult>& size) {
    Readout r;
    if (!size) {
        if (s.data.resolve().payload)
            if (auto e = carryErrorFor(s)) r.warnings.push_back(*e);
        addWarnings(r.warnings, s.data.gs1Problems(s.activeSymbology()));
        return r;
    }
    r.outer = size->physical;
    r.description = size->description;
    r.byteCount = size->byteCount;
    r.byteCapacity = size->byteCapacity;
    r.fits = size->fits;
    r.logo = LogoLine::from(*size);
    if (!size->fits) r.warnings.push_back("Data does not fit this symbol.");
    r.warnings.insert(r.warnings.end(), size->warnings.begin(), size->warnings.end());
    addWarnings(r.warnings, s.data.gs1Problems(s.activeSymbology()));
    if (is2D(s.activeSymbology()))
        for (auto note : {s.data.tagUriLeavesOut(), s.data.epcFilterNote()})
            if (note) r.warnings.push_back(*note);
    return r;
}

// With the label designer on, the exports write the designed label: its size is what prints, and the
// symbols' own lines stay as the description of what the label carries.
Readout labelReadout(const AppSettings& s, const LabelSpec& label, Readout symbols) {
    if (!(std::isfinite(label.wMm) && std::isfinite(label.hMm) && label.wMm > 0 && label.hMm > 0)) return symbols;
    const double dpi = s.safeDpi();
    // The label image is whole dots, and its PDF page is that image: millimetres follow from the dots.
    PhysicalSize outer;
    outer.widthPx = Dpi::dots(label.wMm, dpi);
    outer.heightPx = Dpi::dots(label.hMm, dpi);
    outer.widthMm = static_cast<double>(outer.widthPx) / dpi * 25.4;
    outer.heightMm = static_cast<double>(outer.heightPx) / dpi * 25.4;
    outer.dpi = dpi;
    symbols.outer = outer;
    symbols.description = "Label " + text::fixed(label.wMm, 1) + " \u00d7 " + text::fixed(label.hMm, 1) +
                          " mm \u00b7 " + symbols.description;
    return symbols;
}

// The chosen application's symbol size rules, for every symbol that prints.
std::vector<std::string> applicationWarnings(const AppSettings& s, const std::vector<EncodeConfig>& configs) {
    std::vector<std::string> warnings;
    for (const EncodeConfig& c : configs) addWarnings(warnings, gs1SizeProblems(s.application, c));
    return warnings;
}

}  // namespace

Workspace::Workspace(AppSettings initial)
    : appController(std::move(initial)),
      batch([this] { return buildBatchFor(settings()); }),
      combinedLabel([this] { return CombinedLabel::forSettings(settings()); }),
      singleSize([this]() -> std::optional<SizeResult> {
          const AppSettings& s = settings();
          if (isSerialized(s.mode) || isCombo(s.mode)) return std::nullopt;
          if (!s.data.resolve().payload) return std::nullopt;
          if (s.data.carryError(s.activeSymbology())) return std::nullopt;
          return Sizer::compute(s.singleConfig());
      }),
      serialLog([this] {
          const AppSettings& s = settings();
          static const std::optional<Batch> noBatch;
          static const std::optional<CombinedLabel> noLabel;
          const auto b = isSerialized(s.mode) ? batch.get() : nullptr;
          const auto c = s.mode == AppMode::combo ? combinedLabel.get() : nullptr;
          return serialLogEntries(s, b ? *b : noBatch, c ? *c : noLabel);
      }),
      logoShareUsed([this]() -> std::optional<double> {
          if (!(settings().logoSideMm > 0)) return std::nullopt;
          auto twoD = activeTwoD();
          if (!twoD) return std::nullopt;
          const SizeResult size = Sizer::compute(*twoD);
          if (!size.logo || !(twoD->logoEcBudget > 0)) return std::nullopt;
          const double recovery = size.logo->budget / twoD->logoEcBudget;
          if (!(recovery > 0)) return std::nullopt;
          return size.logo->coverage / recovery;
      }),
      autoLogoSide([this]() -> double {
          auto twoD = activeTwoD();
          if (!twoD) return 0.0;
          EncodeConfig probe = *twoD;
          probe.logoSideMm = 1;
          probe.logoEcBudget = settings().logoEcShare;
          const SizeResult size = Sizer::compute(probe);
          return size.logo ? size.logo->maxSafeSideMm : 0.0;
      }),
      readout([this] {
          const AppSettings& s = settings();
          if (isSerialized(s.mode)) {
              const auto run = batch.get();
              // A deferred run's reason comes with it (none while the first is being built).
              const auto built = builtRun.state();
              static const std::optional<std::string> noProblem;
              const std::optional<std::string>* known =
                  runDeferred() ? (built ? &built->problem : &noProblem) : nullptr;
              Readout r = serializedReadout(s, labelSpec.state(), *run, known);
              if (r.outer) addWarnings(r.warnings, applicationWarnings(s, printedConfigs()));
              return r;
          }
          Readout r =
              s.mode == AppMode::combo ? comboReadout(s, *combinedLabel.get()) : singleReadout(s, *singleSize.get());
          if (r.outer) addWarnings(r.warnings, applicationWarnings(s, printedConfigs()));
          if (s.labelOn && r.outer) r = labelReadout(s, labelSpec.state(), std::move(r));
          // The PNG export (and the PDF of a designed or combined label) draws this at print
          // resolution: say so now if they will refuse. Rulers are a second copy, and so is the PDF's
          // own copy of the pixels; a single symbol's PDF is drawn as vectors.
          const int copies = s.labelOn || isCombo(s.mode) || s.rulersInExports ? 2 : 1;
          const long long band = s.rulersInExports ? Dpi::dots(kRulerBandMm, s.safeDpi()) : 0;
          if (r.outer && r.outer->widthPx > 0 && r.outer->heightPx > 0)
              if (auto problem = RasterBudget::problem(
                      static_cast<double>(r.outer->widthPx + band), static_cast<double>(r.outer->heightPx + band),
                      r.outer->dpi, copies, s.labelOn ? RasterBudget::kLabelRemedy : RasterBudget::kSymbolRemedy))
                  r.warnings.push_back(*problem);
          return r;
      }) {
    for (Node* d : std::initializer_list<Node*>{&batch, &combinedLabel, &singleSize, &serialLog, &logoShareUsed,
                                                &autoLogoSide, &readout})
        appController.addDependent(d);
    // serialLog, logo values and the readout read batch / combinedLabel: they go stale with them.
    batch.addDependent(&serialLog);
    batch.addDependent(&logoShareUsed);
    batch.addDependent(&autoLogoSide);
    batch.addDependent(&readout);
    combinedLabel.addDependent(&serialLog);
    combinedLabel.addDependent(&logoShareUsed);
    combinedLabel.addDependent(&autoLogoSide);
    combinedLabel.addDependent(&readout);
    singleSize.addDependent(&readout);
    // The label sheets' grid follows the label's size.
    labelSpec.addDependent(&readout);

    // A run built elsewhere replaces what was read from the last one.
    for (Node* d : std::initializer_list<Node*>{&batch, &serialLog, &readout}) builtRun.addDependent(d);
    builtRun.useQueue(changes_);
    static const auto noRun = std::make_shared<const std::optional<Batch>>();
    static const auto noLog = std::make_shared<const std::vector<std::string>>();
    batch.shareFrom([this]() -> std::shared_ptr<const std::optional<Batch>> {
        if (!runDeferred()) return nullptr;
        const auto& built = builtRun.state();
        return built && built->batch ? built->batch : noRun;
    });
    serialLog.shareFrom([this]() -> std::shared_ptr<const std::vector<std::string>> {
        if (!isSerialized(settings().mode) || !runDeferred()) return nullptr;
        const auto& built = builtRun.state();
        return built && built->log ? built->log : noLog;
    });

    appController.useQueue(changes_);
    themeMode.useQueue(changes_);
    labelSpec.useQueue(changes_);
    labelSelection.useQueue(changes_);
    batchPage.useQueue(changes_);
    batchZoom.useQueue(changes_);
    projectMeta.useQueue(changes_);

    // The dirty mark is part of the edit itself, so that an Open (settings, layout, then "saved") is
    // one change that ends clean. View state (theme, selection, page, zoom) never marks the project.
    appController.onReplace([this] { projectMeta.markDirty(); });
    labelSpec.onReplace([this] { projectMeta.markDirty(); });
}

void Workspace::openProject(const OpenedProject& project) {
    ChangeQueue::Batch change(changes_);
    appController.replace(project.settings);
    if (project.label) labelSpec.replace(*project.label);
    projectMeta.saved(project.path);
}

void Workspace::replaceAll(const AppSettings& settings, const LabelSpec& label) {
    ChangeQueue::Batch change(changes_);
    appController.replace(settings);
    labelSpec.replace(label);
}

std::shared_ptr<const BuiltRun> BuiltRun::build(std::shared_ptr<const AppSettings> settings) {
    auto run = std::make_shared<BuiltRun>();
    const AppSettings& s = *settings;
    run->batch = std::make_shared<const std::optional<Batch>>(buildBatchFor(s));
    if (isSerialized(s.mode) && (!*run->batch || (*run->batch)->items.empty())) run->problem = runProblem(s);
    static const std::optional<CombinedLabel> noLabel;
    run->log = std::make_shared<const std::vector<std::string>>(serialLogEntries(s, *run->batch, noLabel));
    run->builtFor = std::move(settings);
    return run;
}

void Workspace::deferRunsWhen(std::function<bool(const AppSettings&)> deferred) {
    deferred_ = std::move(deferred);
    // What was read so far may have been built here, or taken from a run that is no longer current.
    builtRun.replace(builtRun.state());
}

bool Workspace::runDeferred() const {
    return deferred_ && isSerialized(settings().mode) && deferred_(settings());
}

bool Workspace::runPending() const {
    if (!runDeferred()) return false;
    const auto& built = builtRun.state();
    return !built || built->builtFor != appController.snapshot();
}

bool Workspace::provideRun(std::shared_ptr<const BuiltRun> run) {
    if (!run || run->builtFor != appController.snapshot()) return false;
    builtRun.replace(std::move(run));
    return true;
}

std::vector<EncodeConfig> Workspace::printedConfigs() const {
    const AppSettings& s = settings();
    std::vector<EncodeConfig> configs;
    if (isSerialized(s.mode)) {
        const auto run = batch.get();
        if (*run && (*run)->twoDConfig) configs.push_back(*(*run)->twoDConfig);
        if (*run && (*run)->oneDConfig) configs.push_back(*(*run)->oneDConfig);
    } else if (s.mode == AppMode::combo) {
        const auto combo = combinedLabel.get();
        if (*combo) configs.insert(configs.end(), {(*combo)->twoD, (*combo)->oneD});
    } else if (singleSize.get()->has_value()) {
        configs.push_back(s.singleConfig());
    }
    return configs;
}

std::optional<EncodeConfig> Workspace::activeTwoD() const {
    const AppSettings& s = settings();
    if (!use2D(s.mode)) return std::nullopt;
    if (isSerialized(s.mode)) {
        const auto b = batch.get();
        if (!*b) return std::nullopt;
        return (*b)->twoDConfig;
    }
    if (s.mode == AppMode::combo) {
        const auto c = combinedLabel.get();
        if (!*c) return std::nullopt;
        return (*c)->twoD;
    }
    if (!s.data.resolve().payload) return std::nullopt;
    return s.singleConfig();
}

}  // namespace kavelo
