// The live scan check: from an edit of the workspace to the verdict the readout shows. The edit goes
// through the store as a keystroke would; the verdict is the worker's read of the new print raster,
// delivered back on the UI thread. Also the UI thread's own share: the edit and the hand-off, without
// the wait.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include "core/state/workspace.h"
#include "ui/store_bridge.h"
#include "ui/views/scan_check.h"

namespace {

using namespace kavelo;

void editToVerdict(benchmark::State& state, AppMode mode) {
    AppSettings initial;
    initial.mode = mode;
    Workspace ws(initial);
    ui::StoreBridge bridge(ws);
    ui::ScanCheck check(bridge);
    bool delivered = false;
    QObject::connect(&check, &ui::ScanCheck::verdictChanged, [&] { delivered = check.verdict().has_value(); });
    while (!delivered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    int serial = 6789;
    qint64 uiNs = 0;
    bool green = true;
    for (auto _ : state) {
        delivered = false;
        const std::string next = std::to_string(++serial);
        QElapsedTimer timer;
        timer.start();
        bridge.update("data.serial", [&next](AppSettings s) {
            s.data.serial = next;
            return s;
        });
        uiNs += timer.nsecsElapsed();
        while (!delivered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        green = green && check.verdict()->ok();
    }
    if (!green) state.SkipWithError("a verdict was not green");
    state.counters["uiEditMs"] =
        benchmark::Counter(static_cast<double>(uiNs) / 1e6 /
                           static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())));
}
BENCHMARK_CAPTURE(editToVerdict, defaultWorkspace, AppMode::twoD)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(editToVerdict, combo, AppMode::combo)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(editToVerdict, comboSerial24, AppMode::comboSerial)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
