// One keystroke in the studio: a character typed into the GTIN field of the real window, with the
// store update, the undo record, the inputs panel's re-sync and the events it posts. The views that
// redraw a moment later (after typing settles) are not part of a keystroke.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <ctime>
#include <limits>

#include "core/state/workspace.h"
#include "ui/dialogs.h"
#include "ui/home_page.h"
#include "ui/store_bridge.h"
#include "ui/views/batch_page_view.h"
#include "ui/views/paper_view.h"
#include "ui/views/preview_batch.h"
#include "ui/views/preview_pane.h"
#include "ui/views/preview_symbol.h"

namespace {

using namespace kavelo;

void typeIntoGtin(benchmark::State& state, AppMode mode) {
    AppSettings initial;
    initial.mode = mode;
    Workspace ws(initial);
    ui::StoreBridge bridge(ws);
    ui::NativeDialogs dialogs;
    ui::HomePage window(bridge, dialogs, false);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    auto* gtin = window.findChild<QLineEdit*>("data.gtin");
    if (!gtin) {
        state.SkipWithError("no GTIN field");
        return;
    }
    gtin->setFocus();
    gtin->end(false);
    QCoreApplication::processEvents();
    bool add = true;
    for (auto _ : state) {
        // Alternate a digit and Backspace so the field keeps its length.
        QTest::keyClick(gtin, add ? Qt::Key_9 : Qt::Key_Backspace);
        QCoreApplication::processEvents();
        add = !add;
    }
}
BENCHMARK_CAPTURE(typeIntoGtin, defaultWorkspace, AppMode::twoD)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typeIntoGtin, comboSerial, AppMode::comboSerial)->Unit(benchmark::kMicrosecond);

// Notes when a widget has painted: the paint event is seen before it is handled, and the loop that
// waits returns only after the event has been handled.
// Only a paint after the preview has taken the edit in counts: a repaint the window makes for other
// reasons in between would end the measurement early.
class PaintWatch : public QObject {
public:
    bool refreshed = false;
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && refreshed) painted = true;
        return false;
    }
};

// A character typed into the serial field, up to the preview's finished repaint of the new symbols:
// the store update, the derived values the preview reads (the whole run for a serialized mode), the
// preview's relayout, and its paint. Wall time of the UI thread, per keystroke.
void typeIntoSerialUntilPreviewPaints(benchmark::State& state, AppMode mode, int count) {
    AppSettings initial;
    initial.mode = mode;
    initial.batchCount = count;
    // Every run types serials of its own, so that no symbol comes from an earlier run's cache.
    static int run = 0;
    // Appended, not "R" + std::to_string(…): GCC 12 at -O3 reports a false overlap (-Wrestrict) when
    // a literal is prepended to a temporary string.
    initial.data.serial = std::string("R").append(std::to_string(++run)).append("-1");
    Workspace ws(initial);
    ui::StoreBridge bridge(ws);
    ui::NativeDialogs dialogs;
    ui::HomePage window(bridge, dialogs, false);
    window.resize(1400, 900);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    auto* serial = window.findChild<QLineEdit*>("data.serial");
    auto* pane = window.findChild<ui::PreviewPane*>("preview");
    if (!serial || !pane) {
        state.SkipWithError("no serial field or no preview");
        return;
    }
    QWidget* painted = isSerialized(mode) ? static_cast<QWidget*>(pane->batchView()->sheet()->page())
                                          : static_cast<QWidget*>(pane->paperView());
    PaintWatch watch;
    painted->installEventFilter(&watch);
    QObject::connect(pane, &ui::PreviewPane::refreshed, &watch, [&watch] { watch.refreshed = true; });
    serial->setFocus();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // After the focus has arrived: taking focus may select the whole text, which a key would replace.
    serial->end(false);
    // The field must reach the store, or the loop below would wait for a paint that never comes.
    const std::string before = ws.settings().data.serial;
    QTest::keyClick(serial, Qt::Key_5);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    if (ws.settings().data.serial == before) {
        state.SkipWithError(("typing did not reach the store: field '" + serial->text().toStdString() + "', stored '" +
                             ws.settings().data.serial + "'")
                                .c_str());
        return;
    }
    // Each keystroke makes a serial never seen before, so no symbol comes from the cache.
    int next = 0;
    const long long encodesBefore = ui::preview::encodeCount();
    for (auto _ : state) {
        const Qt::Key key = static_cast<Qt::Key>(Qt::Key_0 + (next++ % 10));
        const bool grow = (next / 10) % 2 == 0;
        watch.painted = false;
        watch.refreshed = false;
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(serial, grow ? key : Qt::Key_Backspace);
        while (!watch.painted && timer.elapsed() < 2000) QCoreApplication::processEvents();
        if (!watch.painted) {
            state.SkipWithError("the preview did not repaint");
            break;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["encodes/key"] =
        benchmark::Counter(static_cast<double>(ui::preview::encodeCount() - encodesBefore) /
                           static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())));
    if (isSerialized(mode)) state.counters["cells"] = pane->batchView()->geometry().drawn;
}
// The preview's own share of a keystroke: the same edit made through the store on a preview standing
// alone (no inputs panel, readout or log), up to its finished repaint.
void editSerialUntilPaneAlonePaints(benchmark::State& state, AppMode mode, int count) {
    AppSettings initial;
    initial.mode = mode;
    initial.batchCount = count;
    static int run = 0;
    // Appended for the reason given above.
    const std::string serial = std::string("P").append(std::to_string(++run)).append("-");
    initial.data.serial = serial + "0";
    Workspace ws(initial);
    ui::StoreBridge bridge(ws);
    ui::PreviewPane pane(bridge);
    pane.resize(900, 700);
    pane.show();
    if (!QTest::qWaitForWindowExposed(&pane)) {
        state.SkipWithError("the preview was not shown");
        return;
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QWidget* painted = isSerialized(mode) ? static_cast<QWidget*>(pane.batchView()->sheet()->page())
                                          : static_cast<QWidget*>(pane.paperView());
    PaintWatch watch;
    painted->installEventFilter(&watch);
    QObject::connect(&pane, &ui::PreviewPane::refreshed, &watch, [&watch] { watch.refreshed = true; });
    int next = 0;
    long long derivedNs = 0;
    const long long encodesBefore = ui::preview::encodeCount();
    for (auto _ : state) {
        watch.painted = false;
        watch.refreshed = false;
        QElapsedTimer timer;
        timer.start();
        bridge.update("data.serial", [&](const AppSettings& s) {
            AppSettings n = s;
            n.data.serial = serial + std::to_string(++next);
            return n;
        });
        // The derived values the preview reads, computed here first so that their share shows apart.
        QElapsedTimer derived;
        derived.start();
        if (isSerialized(mode)) ws.batch.get();
        ws.singleSize.get();
        derivedNs += derived.nsecsElapsed();
        while (!watch.painted && timer.elapsed() < 2000) QCoreApplication::processEvents();
        if (!watch.painted) {
            state.SkipWithError("the preview did not repaint");
            break;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["encodes/key"] = static_cast<double>(ui::preview::encodeCount() - encodesBefore) /
                                    static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["derived_ms"] = static_cast<double>(derivedNs) / 1e6 /
                                   static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK_CAPTURE(editSerialUntilPaneAlonePaints, defaultWorkspace, AppMode::twoD, 24)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(editSerialUntilPaneAlonePaints, comboSerial2000, AppMode::comboSerial, 2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(typeIntoSerialUntilPreviewPaints, defaultWorkspace, AppMode::twoD, 24)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(typeIntoSerialUntilPreviewPaints, comboSerial2000, AppMode::comboSerial, 2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The calling thread's processor time.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// A character typed into the serial field with the largest run a workspace holds loaded (the
// counter's field stops at its own maximum, so the run comes in through the settings, as an opened
// project brings it), up to the window's repaint of the keystroke: the field with its new character
// painted and the preview having taken the edit in. `background`: the run is built on the bridge's
// worker (the studio's way); without it on the UI thread, as every run was before. `run_ms` is the
// time until the new run is in sight, measured apart.
void typeIntoSerialWithLargeRun(benchmark::State& state, AppMode mode, int count, bool background) {
    AppSettings initial;
    initial.mode = mode;
    initial.batchCount = count;
    static int run = 0;
    initial.data.serial = std::string("L").append(std::to_string(++run)).append("-1");
    Workspace ws(initial);
    ui::StoreBridge bridge(ws);
    if (!background) bridge.setBackgroundRunItems(std::numeric_limits<int>::max());
    ui::NativeDialogs dialogs;
    ui::HomePage window(bridge, dialogs, false);
    window.resize(1400, 900);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    // A run's first serial is typed in the Serialization section; the Data section's field is hidden.
    auto* serial = window.findChild<QLineEdit*>("batch.serial");
    auto* pane = window.findChild<ui::PreviewPane*>("preview");
    if (!serial || !pane) {
        state.SkipWithError("no serial field or no preview");
        return;
    }
    const auto settle = [&ws] {
        QElapsedTimer wait;
        wait.start();
        while (ws.runPending() && wait.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        return !ws.runPending();
    };
    if (!settle()) {
        state.SkipWithError("the first run never arrived");
        return;
    }
    // In sight, as a person typing sees it: a field scrolled out of the sidebar is never painted.
    for (QWidget* w = serial->parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) scroll->ensureWidgetVisible(serial);
    PaintWatch fieldWatch;
    serial->installEventFilter(&fieldWatch);
    bool paneTookIt = false;
    QObject::connect(pane, &ui::PreviewPane::refreshed, &fieldWatch, [&paneTookIt] { paneTookIt = true; });
    serial->setFocus();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    serial->end(false);
    int next = 0;
    double runMs = 0;
    long long keyNs = 0;  // the key event itself: the edit, the undo step and the listeners
    double uiCpuMs = 0;   // the UI thread's own time up to the repaint (the wall time also waits for a frame)
    for (auto _ : state) {
        const Qt::Key key = static_cast<Qt::Key>(Qt::Key_0 + (next++ % 10));
        const bool grow = (next / 10) % 2 == 0;
        const std::string before = ws.settings().data.serial;
        fieldWatch.refreshed = true;
        fieldWatch.painted = false;
        paneTookIt = false;
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuMs();
        QTest::keyClick(serial, grow ? key : Qt::Key_Backspace);
        keyNs += timer.nsecsElapsed();
        // Waiting without spinning, so that the thread's own time is the work the keystroke made.
        while (!(fieldWatch.painted && paneTookIt && ws.settings().data.serial != before) && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        uiCpuMs += threadCpuMs() - cpuBefore;
        if (!fieldWatch.painted || !paneTookIt) {
            state.SkipWithError((std::string("the window did not repaint the keystroke: painted ") +
                                 (fieldWatch.painted ? "yes" : "no") + ", preview " + (paneTookIt ? "yes" : "no") +
                                 ", stored '" + ws.settings().data.serial + "'")
                                    .c_str());
            break;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        // Typing at a person's pace: the next key comes once the new run is in sight.
        if (!settle()) {
            state.SkipWithError("the run never arrived");
            break;
        }
        runMs += static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["ui_cpu_ms"] =
        uiCpuMs / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["key_ms"] = static_cast<double>(keyNs) / 1e6 /
                               static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["run_ms"] = runMs / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK_CAPTURE(typeIntoSerialWithLargeRun, comboSerial100000_uiThread, AppMode::comboSerial, 100000, false)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(typeIntoSerialWithLargeRun, comboSerial100000, AppMode::comboSerial, 100000, true)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

}  // namespace
