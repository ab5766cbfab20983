// A run of the largest size from a list and from the counter: reading and checking a 100,000-row CSV,
// building the run, and what follows it (the log's entries and text, every item's place on its page).
// Each must grow with the items, never with their square.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/compose/batch_build.h"
#include "core/compose/item_list.h"
#include "core/compose/serial_log.h"

namespace {

using namespace kavelo;

std::string listText(int rows) {
    std::string text = "serial,10,17\r\n";
    for (int i = 0; i < rows; ++i)
        text += "SN" + std::to_string(1000000 + i) + ",LOT" + std::to_string(i % 50) + ",270331\r\n";
    return text;
}

DataSourceInput gs1Data() {
    DataSourceInput d;
    d.gtin = "09506000134352";
    d.sgtinFormat = SgtinFormat::elementString;
    return d;
}

void BM_ParseAndCheckList(benchmark::State& state) {
    const std::string text = listText(static_cast<int>(state.range(0)));
    const DataSourceInput data = gs1Data();
    for (auto _ : state) {
        const CheckedItemList list = checkItemList(parseItemList(text, "items.csv"), data);
        if (!list.problems.empty()) state.SkipWithError(list.problems.front().c_str());
        benchmark::DoNotOptimize(list.items.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseAndCheckList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

AppSettings listRun(int rows) {
    static std::string path;
    path = (std::filesystem::temp_directory_path() / ("bench_items_" + std::to_string(rows) + ".csv")).string();
    std::ofstream(path, std::ios::binary) << listText(rows);
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.twoDSymbology = Symbology::dataMatrix;
    s.data = gs1Data();
    s.serialSource = SerialSource::list;
    s.listPath = path;
    return s;
}

// The studio rebuilds the run after an edit: the parse is kept for the unchanged file, every row is
// checked against the data source again and every payload built.
void BM_BuildListRun(benchmark::State& state) {
    const AppSettings s = listRun(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::optional<Batch> batch = buildBatchFor(s);
        if (!batch) state.SkipWithError("the run was refused");
        benchmark::DoNotOptimize(batch);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildListRun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_BuildCountedComboRun(benchmark::State& state) {
    AppSettings s;
    s.mode = AppMode::comboSerial;
    s.batchCount = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const std::optional<Batch> batch = buildBatchFor(s);
        if (!batch) state.SkipWithError("the run was refused");
        benchmark::DoNotOptimize(batch);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildCountedComboRun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// The log's entries and its copied text, and each item's page and cell as the log's links read them.
void BM_LogAndPlacesOfARun(benchmark::State& state) {
    AppSettings s = listRun(static_cast<int>(state.range(0)));
    const std::optional<Batch> batch = buildBatchFor(s);
    if (!batch) {
        state.SkipWithError("the run was refused");
        return;
    }
    for (auto _ : state) {
        const std::vector<std::string> entries = serialLogEntries(s, batch, std::nullopt);
        const std::string text = fullLogText(entries);
        const PageFlow flow = printedFlow(s, LabelSpec{}, *batch);
        double sum = 0;
        for (std::size_t i = 0; i < batch->items.size(); ++i) sum += flow.position(i).yMm;
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LogAndPlacesOfARun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
