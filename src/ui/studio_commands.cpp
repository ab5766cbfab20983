#include "ui/studio_commands.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>

#include "core/errors.h"
#include "core/project/project_io.h"
#include "render/export_commands.h"

namespace kavelo::ui {

namespace {

const FileTypes kProjectTypes{"Kavelo Project", {"kavelo", "json"}};

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

StudioCommands::StudioCommands(StoreBridge& bridge, Dialogs& dialogs, QWidget* window)
    : QObject(window), bridge_(bridge), dialogs_(dialogs), window_(window) {}

QString StudioCommands::sizeText(qint64 bytes) {
    if (bytes < 1024) return QString("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024) return QString("%1 KB").arg((bytes + 512) / 1024);
    return QString("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
}

bool StudioCommands::maybeKeepUnsaved() {
    const ProjectMeta& meta = bridge_.workspace().projectMeta.state();
    if (!meta.dirty) return true;
    switch (dialogs_.askUnsaved(window_, q(meta.name()))) {
        case UnsavedAnswer::save:
            return save();
        case UnsavedAnswer::discard:
            return true;
        case UnsavedAnswer::cancel:
            return false;
    }
    return false;
}

bool StudioCommands::open() {
    if (!maybeKeepUnsaved()) return false;
    auto path = dialogs_.openFile(window_, "Open project", kProjectTypes);
    if (!path) return false;
    return loadProject(*path);
}

bool StudioCommands::openPath(const QString& path) {
    if (!maybeKeepUnsaved()) return false;
    return loadProject(path);
}

bool StudioCommands::loadProject(const QString& path) {
    auto opened = ProjectIo::open(path.toStdString());
    if (!opened) {
        const std::string& reason = opened.error().message;
        // Say which file, so a person who dropped several knows which one was refused.
        const std::string prefix = "Not a Kavelo project: ";
        QString text = reason.rfind(prefix, 0) == 0
                           ? "Not a Kavelo project: " + fileName(path) + " \u2014 " + q(reason.substr(prefix.size()))
                           : q(reason.empty() ? "Could not open " + path.toStdString() : reason);
        emit message(text);
        return false;
    }
    opened->path = QFileInfo(path).absoluteFilePath().toStdString();
    bridge_.openProject(*opened);
    emit message("Opened " + fileName(path));
    return true;
}

bool StudioCommands::save() {
    const auto& path = bridge_.workspace().projectMeta.state().path;
    if (path) return saveTo(q(*path));
    return saveAs();
}

bool StudioCommands::saveAs() {
    const auto& current = bridge_.workspace().projectMeta.state().path;
    const QString suggested = current ? fileName(q(*current)) : QString("design.kavelo");
    auto path = dialogs_.saveFile(window_, "Save project", suggested, kProjectTypes);
    if (!path) return false;
    return saveTo(*path);
}

bool StudioCommands::saveTo(const QString& path) {
    // What is written is what was current when the command started.
    const auto settings = bridge_.workspace().appController.snapshot();
    const auto label = bridge_.workspace().labelSpec.snapshot();
    try {
        ProjectIo::save(*settings, label.get(), path.toStdString());
    } catch (const FileError& e) {
        emit message(q(e.what()));
        return false;
    }
    bridge_.markSaved(QFileInfo(path).absoluteFilePath().toStdString());
    emit message("Saved " + fileName(path) + " \u00b7 " + sizeText(QFileInfo(path).size()));
    return true;
}

bool StudioCommands::pickLogo() {
    auto path = dialogs_.openFile(window_, "Pick logo", FileTypes{"Image", {"png", "jpg", "jpeg"}});
    if (!path) return false;
    const std::string chosen = path->toStdString();
    bridge_.update("logoImagePath", [&](AppSettings s) {
        s.logoImagePath = chosen;
        return s;
    });
    emit message("Logo image: " + fileName(*path) +
                 (bridge_.settings().logoSideMm > 0 ? QString()
                                                    : QString(" \u2014 tick \u201cLogo\u201d to reserve its space")));
    return true;
}

bool StudioCommands::finishExport(const ExportPlan& plan, const QString& title) {
    if (!plan.produced()) {
        emit message(q(plan.reason));
        return false;
    }
    const ExportFile& file = *plan.file;
    QStringList exts;
    for (const auto& e : file.extensions) exts << q(e);
    auto path = dialogs_.saveFile(window_, title, q(file.suggestedName), FileTypes{q(file.typeLabel), exts});
    if (!path) return false;
    if (auto error = kavelo::saveExport(file.bytes, path->toStdString())) {
        emit message(q(*error));
        return false;
    }
    emit message("Saved " + fileName(*path) + " \u00b7 " + sizeText(static_cast<qint64>(file.bytes.size())));
    return true;
}

bool StudioCommands::exportPng() {
    const auto settings = bridge_.workspace().appController.snapshot();
    const auto label = bridge_.workspace().labelSpec.snapshot();
    return finishExport(ExportActions::exportPng(*settings, label.get()), "Export PNG");
}

bool StudioCommands::exportSvg() {
    const auto settings = bridge_.workspace().appController.snapshot();
    return finishExport(ExportActions::exportSvg(*settings), "Export SVG");
}

bool StudioCommands::exportPdf() {
    const auto settings = bridge_.workspace().appController.snapshot();
    const auto size = bridge_.workspace().singleSize.get();
    const auto label = bridge_.workspace().labelSpec.snapshot();
    return finishExport(ExportActions::exportPdf(*settings, *size, label.get()), "Export PDF");
}

bool StudioCommands::copyImage() {
    const auto settings = bridge_.workspace().appController.snapshot();
    const auto label = bridge_.workspace().labelSpec.snapshot();
    const ExportPlan plan = ExportActions::exportPng(*settings, label.get());
    if (!plan.produced()) {
        emit message(q(plan.reason));
        return false;
    }
    const QByteArray png = QByteArray::fromStdString(plan.file->bytes);
    QImage image = QImage::fromData(png, "PNG");
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || image.isNull()) {
        emit message("Could not copy the image to the clipboard.");
        return false;
    }
    // Offer the PNG bytes (they carry the print resolution) and an image, so every application can paste.
    auto* mime = new QMimeData;
    mime->setData("image/png", png);
    mime->setImageData(image);
    clipboard->setMimeData(mime);
    emit message(QString("Copied a %1 \u00d7 %2 px image").arg(image.width()).arg(image.height()));
    return true;
}

}  // namespace kavelo::ui
