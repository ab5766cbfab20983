// A full 2000-item combined run (QR Code with the Digital Link over GS1-128 with the element string)
// written as batch cells on A4 and on a continuous roll, and as designed label sheets on A4 (the default
// label, and 50 × 30 mm labels: 84 pages). Rulers are on, as the workspace starts;
// KAVELO_BENCH_NO_RULERS=1 leaves them off. The "bytes" counter is the size of the PDF written.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include "core/compose/batch_build.h"
#include "core/model/label_spec.h"
#include "render/batch_pdf.h"
#include "render/export_commands.h"
#include "render/label_export.h"

namespace {

using namespace kavelo;

AppSettings run(PageFormat format) {
    AppSettings s;
    s.mode = AppMode::comboSerial;
    s.batchCount = 2000;
    s.pageFormat = format;
    s.rulersInExports = std::getenv("KAVELO_BENCH_NO_RULERS") == nullptr;
    s.data.serial = "SN-000001";
    return s;
}

// Writes the run as batch cells, or as designed label sheets when the label designer is on.
void writeBatch(benchmark::State& state, PageFormat format, bool labelSheets, const LabelSpec& label = {}) {
    AppSettings s = run(format);
    s.labelOn = labelSheets;
    const std::optional<Batch> batch = buildBatchFor(s);
    if (!batch) {
        state.SkipWithError("no batch");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string pdf =
            labelSheets ? LabelExport::sheetPdf(s, label, *batch) : BatchPdf::build(*batch, s.rulersInExports);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["items"] = static_cast<double>(batch->items.size());
}

void BM_BatchPdfA4(benchmark::State& state) {
    writeBatch(state, PageFormat::a4, false);
}
void BM_BatchPdfRoll(benchmark::State& state) {
    writeBatch(state, PageFormat::flexo24cm, false);
}
void BM_LabelSheetsA4(benchmark::State& state) {
    writeBatch(state, PageFormat::a4, true);
}
void BM_LabelSheetsA4Small(benchmark::State& state) {
    LabelSpec label;
    label.wMm = 50;
    label.hMm = 30;
    writeBatch(state, PageFormat::a4, true, label);
}

// The print-shop run: 100,000 QR Codes with the Digital Link on 50 × 30 mm labels on A4, streamed
// to a file page by page as the studio and kavelo-cli write it. Run it alone under /usr/bin/time -v
// (--benchmark_filter=Run100k) for the peak RSS; "labels_per_s" is the rate.
void BM_Run100kStreamed(benchmark::State& state) {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.batchCount = 100000;
    s.pageFormat = PageFormat::a4;
    s.labelOn = true;
    s.dpi = 300;
    s.xDimensionMm = 0.5;
    s.data.kind = DataSourceKind::sgtin;
    s.data.sgtinFormat = SgtinFormat::digitalLink;
    s.data.serial = "SN-000001";
    LabelSpec label;
    label.wMm = 50;
    label.hMm = 30;
    const std::string path = QDir::tempPath().toStdString() + "/kavelo-bench-run100k.pdf";
    long long items = 0;
    for (auto _ : state) {
        const ExportPlan plan = ExportActions::exportPdf(s, std::nullopt, &label, true);
        if (!plan.produced()) {
            state.SkipWithError(plan.reason.c_str());
            return;
        }
        if (auto failure = saveExport(*plan.file, path)) {
            state.SkipWithError(failure->c_str());
            return;
        }
        items = s.batchCount;
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(QString::fromStdString(path)).size());
    state.counters["labels_per_s"] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsRate);
    QFile::remove(QString::fromStdString(path));
}

BENCHMARK(BM_BatchPdfA4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BatchPdfRoll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LabelSheetsA4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LabelSheetsA4Small)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Run100kStreamed)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
