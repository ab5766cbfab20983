// One keystroke's worth of work: an update of the workspace record followed by a read of every
// derived value, as the studio does when it rebuilds its screens.
#include <benchmark/benchmark.h>

#include "core/state/workspace.h"

namespace {

using namespace kavelo;

void readEverything(Workspace& ws) {
    benchmark::DoNotOptimize(ws.singleSize.get());
    benchmark::DoNotOptimize(ws.combinedLabel.get());
    benchmark::DoNotOptimize(ws.batch.get());
    benchmark::DoNotOptimize(ws.serialLog.get());
    benchmark::DoNotOptimize(ws.logoShareUsed.get());
    benchmark::DoNotOptimize(ws.autoLogoSide.get());
    benchmark::DoNotOptimize(ws.readout.get());
}

void keystrokes(benchmark::State& state, AppSettings initial) {
    Workspace ws(std::move(initial));
    int n = 0;
    for (auto _ : state) {
        ws.appController.update([&](AppSettings s) {
            // Typing into the serial field: the last digit changes on every keystroke.
            s.data.serial = "678" + std::to_string(n++ % 10);
            return s;
        });
        readEverything(ws);
    }
}

void BM_KeystrokeDefaultWorkspace(benchmark::State& state) {
    keystrokes(state, AppSettings{});
}
BENCHMARK(BM_KeystrokeDefaultWorkspace)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeComboSerial2000(benchmark::State& state) {
    AppSettings s;
    s.mode = AppMode::comboSerial;
    s.batchCount = 2000;
    keystrokes(state, s);
}
BENCHMARK(BM_KeystrokeComboSerial2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
