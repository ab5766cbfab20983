// Rendering at print resolution: the symbol image and its PNG encoding, the costly step of an export.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <string>

#include "core/model/caption.h"
#include "core/model/encode_config.h"
#include "render/raster_renderer.h"

namespace {

using kavelo::EncodeConfig;
using kavelo::RasterRenderer;

EncodeConfig largestQr() {
    EncodeConfig c;
    c.symbology = kavelo::Symbology::qrCode;
    c.ecLevel = kavelo::QrEcLevel::high;
    // 1273 bytes fill version 40 at level H; the alphabet over and over, as the side-by-side run has it.
    for (int i = 0; i < 1273; ++i) c.data += static_cast<char>('a' + i % 26);
    c.dpi = 1200;
    c.xDimensionMm = 0.5;
    return c;
}

EncodeConfig gs1_128At1200() {
    EncodeConfig c;
    c.symbology = kavelo::Symbology::gs1_128;
    c.data = "(01)09506000134352(10)LOT-4711(21)123456789012";
    c.dpi = 1200;
    return c;
}

EncodeConfig defaultQr() {
    EncodeConfig c;
    c.data = "https://id.gs1.org/01/80614141123458/21/6789";
    return c;
}

void renderOnly(benchmark::State& state, const EncodeConfig& config) {
    for (auto _ : state) {
        QImage image = RasterRenderer::render(config);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void renderAndPng(benchmark::State& state, const EncodeConfig& config) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string png = RasterRenderer::toPng(RasterRenderer::render(config), config.dpi);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}

// The export as the CLI makes it: the symbol with its default caption (the data, wrapped under it).
void exportPng(benchmark::State& state, const EncodeConfig& config) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string png =
            RasterRenderer::toPng(RasterRenderer::render(config, kavelo::LabelCaption::hri(config.data)), config.dpi);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}

BENCHMARK_CAPTURE(renderOnly, qr_v40_H_1200dpi, largestQr())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderAndPng, qr_v40_H_1200dpi, largestQr())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderOnly, gs1_128_1200dpi, gs1_128At1200())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderAndPng, gs1_128_1200dpi, gs1_128At1200())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderAndPng, qr_default_300dpi, defaultQr())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(exportPng, qr_v40_H_1200dpi_caption, largestQr())->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
