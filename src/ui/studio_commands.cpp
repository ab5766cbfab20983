/*
 * Carries out the studio's file, export, print and clipboard commands and reports each outcome as
 * one message for the person. An export command takes snapshots of the workspace, turns them into
 * an ExportPlan and hands that to finishExport, which asks for a path and writes the file.
 * Printing draws the same kind of PDF plan onto a QPrinter through PrintedPdf, while label
 * printers get the ZPL text itself. Edits and project changes go through the StoreBridge. Slow
 * writes and sends run on a worker thread while a local event loop keeps the window alive, so
 * widgets are touched only through queued calls and results are read only after the join.
 */
#include "ui/studio_commands.h"

#include <QClipboard>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QStringList>
#include <QTemporaryFile>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "core/errors.h"
#include "core/project/project_io.h"
#include "core/state/print_record.h"
#include "render/export_commands.h"
#include "render/zpl_send.h"
#include "render/zpl_writer.h"

namespace kavelo::ui {

namespace {

const FileTypes kProjectTypes{"Kavelo Project", {"kavelo", "json"}};

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The export's PDF, opened for drawing onto a printer.
class PrintedPdf {
public:
    // The reason it could not be opened, else none.
    std::optional<QString> open(const std::string& bytes) {
        // The document below reads the file by its name, so the bytes must have left this object's
        // write buffer first. A short write counts as a failure, as on a full disk.
        if (!file_.open() ||
            file_.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
            !file_.flush())
            return QString("Could not print: no room for the pages in the temporary folder.");
        // A document without pages is refused here, which is what lets draw and layoutOf(0) rely
        // on page 0 being there.
        if (doc_.load(file_.fileName()) != QPdfDocument::Error::None || doc_.pageCount() < 1)
            return QString("Could not print: the pages could not be read back.");
        return std::nullopt;
    }

    int pageCount() const { return doc_.pageCount(); }

    // The pages in the printer's range, one printer page each, at the size of the PDF page. Returns
    // how many were printed (0 when the printer could not start).
    int draw(QPrinter* printer) {
        int first = 0, last = doc_.pageCount() - 1;
        // The printer counts pages from 1 and this loop from 0, and a fromPage of 0 means no range
        // was set. With 10 pages and a range of 3 to 20, first becomes 2 and last is clamped from
        // 19 to 9, so 8 pages print. A range that starts past the end prints the last page.
        if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
            first = std::min(printer->fromPage() - 1, last);
            last = std::clamp(printer->toPage() - 1, first, last);
        }
        printer->setFullPage(true);
        // The layout has to be in place before the painter begins, because begin starts the first
        // page with it.
        printer->setPageLayout(layoutOf(first));
        QPainter painter;
        if (!painter.begin(printer)) return 0;
        // A module edge stays a hard edge: the printer gets the dots, not a blur of them, and a printer
        // that writes PDF keeps them as they are instead of compressing them to JPEG.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setRenderHint(QPainter::LosslessImageRendering, true);
        for (int page = first; page <= last; ++page) {
            // The first page already exists once the painter has begun, so newPage is called only
            // between pages. The new layout is set just before it, since it takes effect with the
            // page that newPage starts.
            if (page > first) {
                printer->setPageLayout(layoutOf(page));
                printer->newPage();
            }
            drawPage(painter, page, printer->resolution());
        }
        painter.end();
        return last - first + 1;
    }

    // The orientation stays portrait because a wide page is already expressed by its own width and
    // height. ExactMatch keeps Qt from swapping in a standard size that is merely close, and zero
    // margins put the drawing origin at the paper's corner.
    QPageLayout layoutOf(int page) const {
        const QPageSize size(doc_.pagePointSize(page), QPageSize::Point, QString(), QPageSize::ExactMatch);
        return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    }

private:
    // The page rendered at the printer's resolution (an exact fraction of it above 600 dpi, where
    // every render dot becomes a whole block of printer dots) and drawn at its physical size, in bands
    // so a large sheet at a fine resolution never needs one huge image.
    void drawPage(QPainter& painter, int page, int printerDpi) {
        const QSizeF pt = doc_.pagePointSize(page);
        // Divides the resolution by the smallest whole number that brings it to 600 or less: 600
        // stays 600, 1200 is halved to 600, and 720 is halved to 360. Each rendered dot then
        // covers a square of 1, 2 or more printer dots.
        const int dpi = std::max(1, printerDpi / static_cast<int>(std::ceil(printerDpi / 600.0)));
        // PDF sizes are in points, 72 to the inch, so a page 720 points wide at 600 dpi is 6000
        // pixels. The floor of 1 keeps a tiny page from causing a division by zero in the two
        // steps below.
        const QSize scaled(std::max(1, static_cast<int>(std::lround(pt.width() * dpi / 72.0))),
                           std::max(1, static_cast<int>(std::lround(pt.height() * dpi / 72.0))));
        const QSizeF device(pt.width() * printerDpi / 72.0, pt.height() * printerDpi / 72.0);
        // Printer dots per rendered row. A page 720 points high on a 1200 dpi printer is rendered
        // with 6000 rows for 12000 dots, which gives 2.
        const double sy = device.height() / scaled.height();
        constexpr qint64 kBandPixels = 8'000'000;
        // The band height follows from the pixel budget: at 4961 pixels wide a band has 1612 rows,
        // so a sheet 7016 rows high takes five bands, the last with 568 rows. At least one row is
        // taken, or the loop would not advance.
        const int bandRows = static_cast<int>(std::max<qint64>(1, kBandPixels / scaled.width()));
        for (int top = 0; top < scaled.height(); top += bandRows) {
            const int rows = std::min(bandRows, scaled.height() - top);
            QPdfDocumentRenderOptions options;
            // The scaled size is that of the whole page and the clip picks the band out of it, so
            // all bands share one scale and their contents line up.
            options.setScaledSize(scaled);
            options.setScaledClipRect(QRect(0, top, scaled.width(), rows));
            const QImage rendered = doc_.render(page, QSize(scaled.width(), rows), options);
            // Rendered on transparency; the paper is white.
            QImage band(rendered.size(), QImage::Format_RGB32);
            band.fill(Qt::white);
            {
                // The inner scope ends this painter before the band is drawn onto the page.
                QPainter onWhite(&band);
                onWhite.drawImage(0, 0, rendered);
            }
            // Top and height use the same factor in fractional coordinates, so a band starts where
            // the one before it ended, without rounding that could open a seam.
            painter.drawImage(QRectF(0, top * sy, device.width(), rows * sy), band);
        }
    }

    // Declared before the document so that it is destroyed after it: the document lets go of the
    // file before the temporary file is removed.
    QTemporaryFile file_;
    QPdfDocument doc_;
};

QString pagesText(int pages) {
    return pages == 1 ? QString("1 page") : QString("%1 pages").arg(pages);
}

// The result brings its own leading space, so it can be appended directly and adds nothing when
// there is neither a file nor a printer name.
QString printedTo(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return " to " + fileName(printer.outputFileName());
    return printer.printerName().isEmpty() ? QString() : " on " + printer.printerName();
}

}  // namespace

// The window is also the QObject parent, so it deletes this object along with itself.
StudioCommands::StudioCommands(StoreBridge& bridge, Dialogs& dialogs, QWidget* window)
    : QObject(window), bridge_(bridge), dialogs_(dialogs), window_(window) {}

// Kilobytes are rounded to the nearest whole number by adding half a unit before the integer
// division: 1536 bytes give 2 KB. Megabytes keep one decimal, so 1572864 bytes give 1.5 MB.
QString StudioCommands::sizeText(qint64 bytes) {
    if (bytes < 1024) return QString("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024) return QString("%1 KB").arg((bytes + 512) / 1024);
    return QString("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
}

// True means the caller may replace the project. Choosing to save gives the result of the save
// itself, so a failed write or a dismissed file dialog also stops the caller and the unsaved work
// stays open.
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

// The file is read completely before the bridge is touched, so a refused file leaves the current
// project and its history as they were.
bool StudioCommands::loadProject(const QString& path) {
    auto opened = ProjectIo::open(path.toStdString());
    if (!opened) {
        const std::string& reason = opened.error().message;
        // Say which file, so a person who dropped several knows which one was refused.
        const std::string prefix = "Not a Kavelo project: ";
        // The file name goes between the known prefix and the rest of the reason: "Not a Kavelo
        // project: bad header" for a.kavelo becomes "Not a Kavelo project: a.kavelo — bad header".
        // Other reasons pass unchanged, and an empty one is replaced by a text with the path.
        QString text = reason.rfind(prefix, 0) == 0
                           ? "Not a Kavelo project: " + fileName(path) + " \u2014 " + q(reason.substr(prefix.size()))
                           : q(reason.empty() ? "Could not open " + path.toStdString() : reason);
        emit message(text, true);
        return false;
    }
    // Set before the bridge takes the project over, because save() later writes to the stored
    // path; an absolute one does not depend on the working directory.
    opened->path = QFileInfo(path).absoluteFilePath().toStdString();
    bridge_.openProject(*opened);
    if (opened->replaced.empty()) {
        emit message("Opened " + fileName(path));
        return true;
    }
    // What was read differently from the file is said until the person moves on.
    const auto n = opened->replaced.size();
    QStringList values;
    for (const std::string& value : opened->replaced) values << q(value);
    // The first arg call fills in the count alone. The second fills the three texts in one pass,
    // so a percent sign and digit inside a replaced value is not taken for a placeholder.
    emit message(QString("Opened with %1 %2 replaced by %3: %4.")
                     .arg(n)
                     .arg(n == 1 ? "value" : "values", n == 1 ? "its default" : "defaults", values.join(", ")),
                 true);
    return true;
}

bool StudioCommands::save() {
    const auto& path = bridge_.workspace().projectMeta.state().path;
    if (path) return saveTo(q(*path));
    return saveAs();
}

bool StudioCommands::saveAs() {
    const QString suggested = suggestedName("design.kavelo");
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
    // Reached only after the write succeeded, so a failed save leaves the unsaved mark and the
    // saved path alone.
    bridge_.markSaved(QFileInfo(path).absoluteFilePath().toStdString());
    emit message("Saved " + fileName(path) + " \u00b7 " + sizeText(QFileInfo(path).size()));
    return true;
}

bool StudioCommands::pickLogo() {
    auto path = dialogs_.openFile(window_, "Pick logo", FileTypes{"Image", {"png", "jpg", "jpeg"}});
    if (!path) return false;
    const std::string chosen = path->toStdString();
    // Going through the bridge makes the choice undoable. The function gets a copy of the
    // settings, changes the one field and returns the copy.
    bridge_.update("logoImagePath", [&](AppSettings s) {
        s.logoImagePath = chosen;
        return s;
    });
    // A side of zero means no space is reserved for the logo, so the message adds how to turn it
    // on.
    emit message("Logo image: " + fileName(*path) +
                 (bridge_.settings().logoSideMm > 0 ? QString()
                                                    : QString(" \u2014 tick \u201cLogo\u201d to reserve its space")));
    return true;
}

// The common end of the export commands. A plan without a file carries the reason, which is shown
// before any dialog opens; a dismissed dialog returns false without a message, since the person
// chose it. A plan that streams goes to the worker, and other plans already hold their bytes.
bool StudioCommands::finishExport(const ExportPlan& plan, const QString& title) {
    if (!plan.produced()) {
        emit message(q(plan.reason));
        return false;
    }
    const ExportFile& file = *plan.file;
    QStringList exts;
    for (const auto& e : file.extensions) exts << q(e);
    auto path =
        dialogs_.saveFile(window_, title, suggestedName(q(file.suggestedName)), FileTypes{q(file.typeLabel), exts});
    if (!path) return false;
    if (file.stream) return writeStreamed(file, *path, title);
    if (auto error = kavelo::saveExport(file.bytes, path->toStdString())) {
        emit message(q(*error));
        return false;
    }
    emit message("Saved " + fileName(*path) + " \u00b7 " + sizeText(static_cast<qint64>(file.bytes.size())));
    return true;
}

bool StudioCommands::writeStreamed(const ExportFile& file, const QString& path, const QString& title) {
    // A long run is written on its own thread, the window stays responsive, and the person can cancel
    // between pages; the file is replaced only when the whole document is written.
    QProgressDialog progress("Writing " + fileName(path) + "\u2026", "Cancel", 0, 1, window_);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumWidth(progress.fontMetrics().horizontalAdvance(QString(48, QChar('x'))));
    // A write that finishes within half a second shows no dialog.
    progress.setMinimumDuration(500);
    // Otherwise the dialog would reset itself on reaching its maximum, while the worker may still
    // be finishing the file.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);
    // Set on the UI thread and polled by the worker, hence atomic.
    std::atomic<bool> cancelled{false};
    connect(&progress, &QProgressDialog::canceled, &progress, [&cancelled] { cancelled = true; });
    // Called on the worker, where widgets must not be touched, so the update is queued to the
    // dialog's thread. The two counts are captured by value because the call has returned by the
    // time the update runs.
    const Progress report{[&progress](long long done, long long total) {
                              QMetaObject::invokeMethod(
                                  &progress,
                                  [&progress, done, total] {
                                      // The maximum goes first: it starts at 1, and a larger value
                                      // would be out of range until it is raised.
                                      progress.setMaximum(static_cast<int>(total));
                                      progress.setValue(static_cast<int>(done));
                                      progress.setLabelText(QString("Writing page %1 of %2\u2026")
                                                                .arg(QLocale().toString(done))
                                                                .arg(QLocale().toString(total)));
                                  },
                                  Qt::QueuedConnection);
                          },
                          [&cancelled] { return cancelled.load(); }};
    QEventLoop loop;
    std::optional<std::string> error;
    bool wasCancelled = false;
    std::thread worker([&] {
        try {
            error = kavelo::saveExport(file, path.toStdString(), report);
        } catch (const Cancelled&) {
            wasCancelled = true;
        }
        // Queued rather than called directly: if the worker ends before exec() has started, the
        // quit waits in the event queue, whereas a direct call would have no effect and the loop
        // would never end.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // After the join the worker's plain variables, error and wasCancelled, can be read without a
    // lock.
    worker.join();
    // The updates the worker queued refer to the dialog: they go before it does.
    QCoreApplication::sendPostedEvents(&progress);
    progress.close();
    // This tests what the worker did, not the button: a cancel pressed too late to stop the write
    // is still reported as saved.
    if (wasCancelled) {
        emit message("Export cancelled; " + fileName(path) + " was not written.");
        return false;
    }
    if (error) {
        emit message(q(*error));
        return false;
    }
    emit message("Saved " + fileName(path) + " \u00b7 " + sizeText(QFileInfo(path).size()));
    return true;
}

bool StudioCommands::exportPng() {
    const auto settings = bridge_.workspace().appController.snapshot();
    const auto label = bridge_.workspace().labelSpec.snapshot();
    return finishExport(ExportActions::exportPng(*settings, label.get()), "Export PNG");
}

// Finds the answer by building the whole SVG plan and dropping it, so the reason given is the same
// one exportSvg would show. It costs as much as an export.
std::optional<QString> StudioCommands::svgUnavailable() const {
    const auto settings = bridge_.workspace().appController.snapshot();
    const ExportPlan plan = ExportActions::exportSvg(*settings);
    if (plan.produced()) return std::nullopt;
    return q(plan.reason);
}

// Takes the name from the project and the extension from the fallback: with tray.v2.kavelo open,
// log.csv becomes tray.v2.csv. The fallback stands while the project has no path, or when nothing
// precedes the last dot of its name.
QString StudioCommands::suggestedName(const QString& fallback) const {
    const auto& project = bridge_.workspace().projectMeta.state().path;
    if (!project) return fallback;
    const QString base = QFileInfo(q(*project)).completeBaseName();
    if (base.isEmpty()) return fallback;
    const QString suffix = QFileInfo(fallback).suffix();
    return suffix.isEmpty() ? base : base + "." + suffix;
}

bool StudioCommands::exportSvg() {
    const auto settings = bridge_.workspace().appController.snapshot();
    return finishExport(ExportActions::exportSvg(*settings), "Export SVG");
}

// The plan that print and preview share; runPrint reads its bytes directly.
ExportPlan StudioCommands::currentPdf() const {
    const auto settings = bridge_.workspace().appController.snapshot();
    const auto size = bridge_.workspace().singleSize.get();
    const auto label = bridge_.workspace().labelSpec.snapshot();
    return ExportActions::exportPdf(*settings, *size, label.get());
}

bool StudioCommands::exportPdf() {
    const auto settings = bridge_.workspace().appController.snapshot();
    const auto size = bridge_.workspace().singleSize.get();
    const auto label = bridge_.workspace().labelSpec.snapshot();
    return finishExport(ExportActions::exportPdf(*settings, *size, label.get(), true), "Export PDF");
}

bool StudioCommands::exportZpl() {
    const auto settings = bridge_.workspace().appController.snapshot();
    const auto label = bridge_.workspace().labelSpec.snapshot();
    return finishExport(ZplWriter::exportZpl(*settings, label.get()), "Export ZPL");
}

bool StudioCommands::saveLog() {
    // While a large run is rebuilt the workspace still holds the last one: its record is not what
    // would print now.
    if (bridge_.workspace().runPending()) {
        emit message("The run is still being updated; save the log when it is ready.");
        return false;
    }
    // A refused run has no record: nothing of it would print.
    if (isSerialized(bridge_.workspace().settings().mode))
        if (auto problem = runProblem(bridge_.workspace().settings())) {
            // The problem is shown in place of a log, and no file dialog opens.
            emit message(q(*problem));
            return false;
        }
    std::string csv;
    try {
        csv = printRecordCsv(bridge_.workspace());
    } catch (const Error& e) {
        emit message(q(e.what()));
        return false;
    }
    return finishExport(ExportPlan::of({std::move(csv), "log.csv", "CSV file", {"csv"}}), "Save Log");
}

namespace {

// Must keep starting with "Sent ": printToLabelPrinter recognises a successful queue job by that
// beginning. The destination is filled in last, so a percent sign in a queue name is left alone.
QString sentText(int labels, long long bytes, const QString& where) {
    return QString("Sent %1 %2 (%3 bytes) to %4")
        .arg(labels)
        .arg(labels == 1 ? "label" : "labels")
        .arg(bytes)
        .arg(where);
}

// A print queue takes the ZPL unfiltered through the platform's own raw printing command.
QString sendToQueue(const QString& queue, const std::string& zpl) {
    const SendResult sent = sendZplToQueue(queue.toStdString(), zpl);
    if (!sent.ok) return "Could not send to " + queue + ": " + q(sent.error);
    return sentText(sent.labelsSent, sent.bytesSent, queue);
}

}  // namespace

bool StudioCommands::printToLabelPrinter() {
    // The labels are fixed when the command starts: what is sent is what the workspace was then.
    const auto settings = bridge_.workspace().appController.snapshot();
    const auto label = bridge_.workspace().labelSpec.snapshot();
    const ExportPlan plan = ZplWriter::exportZpl(*settings, label.get());
    if (!plan.produced()) {
        emit message(q(plan.reason));
        return false;
    }
    // Asked only once the labels exist, so a refused design never brings up the printer choice.
    const auto choice = dialogs_.askLabelPrinter(window_, QPrinterInfo::availablePrinterNames());
    if (!choice) return false;
    const std::string& zpl = plan.file->bytes;
    const int labels = ZplWriter::labelCount(zpl);
    // A queue name takes precedence; host and port are used only when it is empty.
    if (!choice->queue.isEmpty()) {
        // lp takes the whole job at once, so there is nothing to cancel between labels; the window stays
        // responsive while it runs.
        QProgressDialog busy("Sending labels to " + choice->queue + "\u2026", QString(), 0, 0, window_);
        // A range of 0 to 0 makes the bar a busy indicator, as no progress is known here.
        busy.setWindowTitle("Print to Label Printer");
        busy.setWindowModality(Qt::WindowModal);
        busy.setCancelButton(nullptr);
        busy.setMinimumDuration(500);
        busy.setValue(0);
        QEventLoop loop;
        QString outcome;
        std::thread worker([&] {
            outcome = sendToQueue(choice->queue, zpl);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        busy.close();
        emit message(outcome);
        // The worker returns only a text, so success is read from its first word.
        return outcome.startsWith("Sent ");
    }

    const PrinterAddress address{choice->host.trimmed().toStdString(), choice->port};
    const QString where = choice->host.trimmed() + ":" + QString::number(choice->port);
    // The send runs on its own thread; the window stays responsive and the person can cancel, which
    // takes effect between two labels.
    QProgressDialog progress("Sending labels to " + where + "\u2026", "Cancel", 0, labels, window_);
    progress.setWindowTitle("Print to Label Printer");
    progress.setWindowModality(Qt::WindowModal);
    // Cancelling acts between labels, so a single label offers nothing to cancel: its dialog is
    // held back for 100 seconds and in practice stays hidden. Longer jobs show it after 0.3
    // seconds.
    progress.setMinimumDuration(labels > 1 ? 300 : 100000);
    progress.setAutoReset(false);
    progress.setValue(0);
    std::atomic<bool> cancelled{false};
    connect(&progress, &QProgressDialog::canceled, &progress, [&cancelled] { cancelled = true; });
    QEventLoop loop;
    SendResult result;
    std::thread worker([&] {
        result = sendZpl(
            address, zpl, 5, [&cancelled] { return cancelled.load(); },
            [&progress](int sent, int) {
                // The callback runs on the sending thread, so the count is copied and the bar is
                // moved on the UI thread.
                QMetaObject::invokeMethod(
                    &progress, [&progress, sent] { progress.setValue(sent); }, Qt::QueuedConnection);
            });
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    progress.close();
    if (!result.ok) {
        // Labels that went out before the failure cannot be taken back, so the text says how many
        // did, for example "(3 of 10 labels, 4096 bytes, were sent)". With that the person can
        // avoid printing them twice.
        QString text = "Could not send to " + where + ": " + q(result.error);
        if (result.labelsSent > 0)
            text += QString(" (%1 of %2 labels, %3 bytes, were sent)")
                        .arg(result.labelsSent)
                        .arg(labels)
                        .arg(result.bytesSent);
        emit message(text);
        return false;
    }
    emit message(sentText(result.labelsSent, result.bytesSent, where));
    return true;
}

bool StudioCommands::print() {
    return runPrint(false);
}

bool StudioCommands::printPreview() {
    return runPrint(true);
}

// Printing and previewing differ only in the dialog: both draw the same opened PDF, so pdf and
// printer must live until the dialog has returned.
bool StudioCommands::runPrint(bool preview) {
    // The pages are fixed when the command starts: the preview shows what prints.
    const ExportPlan plan = currentPdf();
    if (!plan.produced()) {
        emit message(q(plan.reason));
        return false;
    }
    PrintedPdf pdf;
    if (auto error = pdf.open(plan.file->bytes)) {
        emit message(*error);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QFileInfo(suggestedName(q(plan.file->suggestedName))).completeBaseName());
    printer.setFullPage(true);
    printer.setPageLayout(pdf.layoutOf(0));
    // Gives the dialog its page limits; draw looks at the numbers only if a page range is chosen.
    printer.setFromTo(1, pdf.pageCount());
    printer.setPrintRange(QPrinter::AllPages);
    int printed = 0;
    // The comma expression keeps the answer true even when draw returns 0, so a printer that did
    // not start reaches the message below, while a dismissed dialog returns silently. Nothing is
    // drawn unless the dialog was accepted. A preview may draw repeatedly, and the count of the
    // last drawing remains.
    const bool accepted = preview ? dialogs_.previewPrint(window_, printer, [&](QPrinter* p) { printed = pdf.draw(p); })
                                  : dialogs_.askPrint(window_, printer) && (printed = pdf.draw(&printer), true);
    if (!accepted) return false;
    if (printed == 0) {
        emit message("Could not print: the printer did not start.");
        return false;
    }
    // The destination is read only now because the dialog may have changed the printer.
    emit message("Printed " + pagesText(printed) + printedTo(printer));
    return true;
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
    // Decoding gives the second clipboard format and the pixel size for the message; a null image
    // means the bytes could not be read, and the clipboard is then left unchanged.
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
    // The clipboard takes ownership of the data, so it is not deleted here. It is created after
    // the last early return, so no path leaks it.
    clipboard->setMimeData(mime);
    emit message(QString("Copied a %1 \u00d7 %2 px image").arg(image.width()).arg(image.height()));
    return true;
}

}  // namespace kavelo::ui
