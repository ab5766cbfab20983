// Feeds arbitrary bytes to the project reader and, when they open as a project, runs every export
// command on the workspace in memory, as kavelo-cli and the studio's buttons do. Each command must
// either produce a file of its own type or say in one line why it did not.
#include <QByteArray>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "core/model/symbology.h"
#include "core/project/project_io.h"
#include "core/sizing/raster_budget.h"
#include "core/state/workspace.h"
#include "render/export_commands.h"

namespace {

using namespace kavelo;

// A run of 2000 items takes seconds per input under the sanitizers (the label sheets draw one image
// per item), which starves the search of executions. A hundred items still fill several rows and
// pages of any format; the item count itself is the reader's concern, which fuzz_project covers.
constexpr int kMaxRunItems = 100;

// Image files the projects may name. Paths in a fuzzed project would otherwise reach into whatever
// this machine holds (a device, a huge file), and the run would depend on where it is made.
struct ImageFixtures {
    QTemporaryDir dir;
    std::string png;
    std::string jpeg;
    std::string notAnImage;
    std::string missing;
};
ImageFixtures* fixtures = nullptr;

std::string writeImage(const QString& name, const char* format) {
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 20; ++x) image.setPixelColor(x, y, QColor(200, 30, 30));
    const QString path = fixtures->dir.filePath(name);
    if (!image.save(path, format)) std::abort();
    return path.toStdString();
}

// Keeps whether a path was given, and whether it was empty, but points it at one of the fixtures.
void redirect(std::optional<std::string>& path) {
    if (!path || path->empty()) return;
    const std::string* choices[] = {&fixtures->png, &fixtures->jpeg, &fixtures->notAnImage, &fixtures->missing};
    path = *choices[std::hash<std::string>{}(*path) % 4];
}

void requireOneLine(const std::string& reason) {
    if (reason.empty() || reason.find('\n') != std::string::npos) std::abort();
}

enum class Kind { png, svg, pdf };

void check(const ExportPlan& plan, Kind kind) {
    if (!plan.produced()) {
        if (plan.file) std::abort();
        requireOneLine(plan.reason);
        return;
    }
    if (!plan.file || !plan.reason.empty()) std::abort();
    const std::string& bytes = plan.file->bytes;
    switch (kind) {
        case Kind::png:
            if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.size() <= 8) std::abort();
            break;
        case Kind::svg:
            if (bytes.find("<svg") == std::string::npos) std::abort();
            break;
        case Kind::pdf:
            if (bytes.compare(0, 4, "%PDF") != 0 || bytes.size() <= 4) std::abort();
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Text layout needs a GUI application object; the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's warnings about fonts and the environment would drown libFuzzer's own output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Qt keeps the argument count by reference for the application's lifetime; libFuzzer's own flags
    // are none of its business.
    static int argc = 1;
    static char name[] = "fuzz_exports";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    // Every image an input asks for stays a few megapixels: the search is for faults, not for memory.
    RasterBudget::setMegapixels(4);

    fixtures = new ImageFixtures;
    if (!fixtures->dir.isValid()) std::abort();
    fixtures->png = writeImage("logo.png", "PNG");
    fixtures->jpeg = writeImage("logo.jpg", "JPEG");
    fixtures->missing = fixtures->dir.filePath("missing.png").toStdString();
    fixtures->notAnImage = writeImage("not-an-image.png", "BMP");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Result<OpenedProject> opened = ProjectIo::decode(text, "fuzz.kavelo");
    if (!opened) {
        requireOneLine(opened.error().message);
        return 0;
    }
    redirect(opened->settings.logoImagePath);
    if (opened->label) redirect(opened->label->bgImagePath);
    opened->settings.batchCount = std::min(opened->settings.batchCount, kMaxRunItems);
    opened->settings.batchCopies = std::min(opened->settings.batchCopies, kMaxRunItems);

    Workspace ws;
    ws.openProject(*opened);
    const AppSettings& settings = ws.settings();
    const LabelSpec* label = &ws.labelSpec.state();

    // The PNG command is the image plan written out. Without an image it has the same outcome, and
    // the same reason when there is nothing to draw (a failure's reason may count the copies the PNG
    // command holds); with one, only the copy with rulers or the encoding may still fail.
    const ImagePlan image = ExportActions::renderImage(settings, label);
    if (image.produced()) {
        if (image.image.isNull() || !image.reason.empty()) std::abort();
    } else {
        if (!image.image.isNull()) std::abort();
        requireOneLine(image.reason);
    }
    const ExportPlan png = ExportActions::exportPng(settings, label);
    check(png, Kind::png);
    if (!image.produced() && png.outcome != image.outcome) std::abort();
    if (image.outcome == ExportOutcome::nothing && png.reason != image.reason) std::abort();
    if (image.produced() && png.outcome == ExportOutcome::nothing) std::abort();

    check(ExportActions::exportSvg(settings), Kind::svg);
    check(ExportActions::exportPdf(settings, *ws.singleSize.get(), label), Kind::pdf);
    // In the serialized modes the PDF command is the batch command; running it twice would halve
    // the executions for nothing. Elsewhere the batch command has to say why there is nothing.
    if (!isSerialized(settings.mode)) check(ExportActions::exportBatchPdf(settings, label), Kind::pdf);
    return 0;
}
