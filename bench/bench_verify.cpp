// kavelo-cli verify's reading of a run's PDF, as the command does it: a 5,000-item run of 2D symbols
// (QR Code with the Digital Link) on 50 × 30 mm designed labels on A4 pages, written
// once in the set-up and read back through scanFileIsolated with the run's per-page symbol counts, so
// that pages are read quickly first as they are with --project. The "symbols/s" counter is the rate
// over wall time (the reading happens in child processes, whose CPU time the benchmark does not see).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/compose/batch_build.h"
#include "core/compose/serial_log.h"
#include "core/model/label_spec.h"
#include "render/label_export.h"
#include "render/scan_isolated.h"
#include "render/verify.h"

namespace {

using namespace kavelo;

constexpr int kItems = 5000;

struct RunPdf {
    std::string path;
    std::vector<int> perPage;
    double dpi = 300;
    std::size_t items = 0;
    std::string error;
};

const RunPdf& runPdf() {
    static const RunPdf made = [] {
        RunPdf out;
        AppSettings s;
        s.mode = AppMode::twoDSerial;
        s.labelOn = true;
        s.batchCount = kItems;
        s.data.gtin = "09506000134352";
        s.data.serial = "100000";
        LabelSpec label;
        label.wMm = 50;
        label.hMm = 30;
        const std::optional<Batch> batch = buildBatchFor(s);
        if (!batch) {
            out.error = "no batch";
            return out;
        }
        out.items = batch->items.size();
        out.dpi = s.safeDpi();
        const PageFlow flow = printedFlow(s, label, *batch);
        out.perPage.assign(static_cast<std::size_t>(flow.pageCount), 0);
        for (std::size_t i = 0; i < batch->items.size(); ++i)
            ++out.perPage[static_cast<std::size_t>(flow.position(i).page)];
        out.path = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                   "/kavelo_bench_verify_" + std::to_string(::getpid()) + ".pdf";
        std::ofstream file(out.path, std::ios::binary);
        file << LabelExport::sheetPdf(s, label, *batch);
        if (!file) out.error = "cannot write " + out.path;
        return out;
    }();
    return made;
}

void BM_VerifyRunPdf(benchmark::State& state) {
    const RunPdf& run = runPdf();
    if (!run.error.empty()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    ScanLimits limits;
    limits.pdfDpi = run.dpi;
    limits.symbolsPerPage = run.perPage;
    limits.maxPages = defaultMaxPages(static_cast<int>(run.perPage.size()));
    std::size_t symbols = 0;
    int reread = 0;
    for (auto _ : state) {
        const FileScan scan = scanFileIsolated(run.path, limits);
        if (scan.problem || scan.symbols.size() != run.items) {
            state.SkipWithError(("read " + std::to_string(scan.symbols.size()) + " of " + std::to_string(run.items) +
                                 " symbols: " + scan.problem.value_or(""))
                                    .c_str());
            return;
        }
        symbols += scan.symbols.size();
        reread = scan.pagesReread;
    }
    state.counters["symbols/s"] = benchmark::Counter(static_cast<double>(symbols), benchmark::Counter::kIsRate);
    state.counters["pages"] = static_cast<double>(run.perPage.size());
    state.counters["reread"] = reread;
}

BENCHMARK(BM_VerifyRunPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!runPdf().path.empty()) std::remove(runPdf().path.c_str());
    return 0;
}
