// The label sheet view of a 2000-item run while its thumbnails render: an edit of the label starts a
// new render on the worker, and the UI thread must stay free meanwhile. A 2 ms timer notes how late
// each tick comes and how late an event it posts is handled; the worst delay over the run is the
// figure that matters (goal: no event later than 50 ms). The iteration time is edit to thumbnails on screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <string>

#include "core/state/workspace.h"
#include "ui/store_bridge.h"
#include "ui/views/label_sheet_view.h"

namespace {

using namespace kavelo;

// `editRun`: the edit is the run's first serial (the run is built again, on the bridge's worker when
// it is large) rather than the label's title.
void editUntilThumbnails(benchmark::State& state, AppMode mode, PageFormat format, int count = 2000,
                         bool editRun = false) {
    AppSettings initial;
    initial.mode = mode;
    initial.labelOn = true;
    initial.batchCount = count;
    initial.data.serial = "E1";
    initial.pageFormat = format;
    Workspace ws(initial);
    ui::StoreBridge bridge(ws);
    ui::LabelSheetView view(bridge);
    view.resize(900, 1000);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("the view was not shown");
        return;
    }
    bool shown = false;
    QObject::connect(&view, &ui::LabelSheetView::thumbnailsShown, [&shown] { shown = true; });
    // The first render, outside the measurement.
    if (!QTest::qWaitFor([&] { return shown; }, 60000)) {
        state.SkipWithError("no thumbnails");
        return;
    }

    QElapsedTimer clock;
    clock.start();
    qint64 worstNs = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(2);
    qint64 lastTick = -1;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 posted = clock.nsecsElapsed();
        // A tick held up by work on the UI thread (the edit itself included) is late by the overshoot.
        if (lastTick >= 0) worstNs = std::max(worstNs, posted - lastTick - 2'000'000);
        lastTick = posted;
        QMetaObject::invokeMethod(
            &probe, [&, posted] { worstNs = std::max(worstNs, clock.nsecsElapsed() - posted); }, Qt::QueuedConnection);
    });
    probe.start();

    int n = 0;
    for (auto _ : state) {
        shown = false;
        const std::string title = "Run " + std::to_string(++n);
        QElapsedTimer timer;
        timer.start();
        if (editRun)
            bridge.update("data.serial", [n](const AppSettings& s) {
                AppSettings out = s;
                // Appended piece by piece: GCC 12 at -O3 reports a false overlap (-Wrestrict) for "E" + a
                // temporary.
                out.data.serial = "E";
                out.data.serial += std::to_string(n + 1);
                return out;
            });
        else
            bridge.mutateLabel("label.title", [&title](LabelSpec& s) { s.title = title; });
        while (!shown || ws.runPending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    probe.stop();
    state.counters["worst_event_delay_ms"] = static_cast<double>(worstNs) / 1e6;
    state.counters["thumbnails"] = static_cast<double>(view.thumbnails().size());
}
BENCHMARK_CAPTURE(editUntilThumbnails, twoDSerialRoll2000, AppMode::twoDSerial, PageFormat::flexo12cm)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(editUntilThumbnails, comboSerialA4_2000, AppMode::comboSerial, PageFormat::a4)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
// The largest run: the label's edit renders one page as before; a serial's edit builds the whole run
// again off the UI thread, and the sheet keeps the last page until the new one is drawn.
BENCHMARK_CAPTURE(editUntilThumbnails, comboSerialA4_100000, AppMode::comboSerial, PageFormat::a4, 100000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(editUntilThumbnails, comboSerialA4_100000_serial, AppMode::comboSerial, PageFormat::a4, 100000, true)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
