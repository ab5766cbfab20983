// One keystroke in the studio: a character typed into the GTIN field of the real window, with the
// store update, the undo record, the inputs panel's re-sync and the events it posts. The views that
// redraw a moment later (after typing settles) are not part of a keystroke.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "core/state/workspace.h"
#include "ui/dialogs.h"
#include "ui/home_page.h"
#include "ui/store_bridge.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
