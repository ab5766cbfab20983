#pragma once
#include <QObject>
#include <QString>
#include <optional>

#include "ui/dialogs.h"
#include "ui/store_bridge.h"

class QWidget;

namespace kavelo {
struct ExportFile;
struct ExportPlan;
}  // namespace kavelo

namespace kavelo::ui {

// The commands behind the toolbar and the menus. Each reads the workspace when it runs, asks through
// `Dialogs`, and reports its outcome in one line (`message`): what it wrote, or why nothing was
// written. A cancelled dialog says nothing.
class StudioCommands : public QObject {
    Q_OBJECT
public:
    StudioCommands(StoreBridge& bridge, Dialogs& dialogs, QWidget* window);

    // Each returns true when it did what it was asked (a file written, an image copied, a project
    // opened).
    bool open();
    bool openPath(const QString& path);  // a dropped file or the command line, after the unsaved-work question
    bool save();
    bool saveAs();
    bool pickLogo();
    bool copyImage();
    bool exportPng();
    bool exportSvg();
    bool exportPdf();
    // What Export PDF would write, on paper at 100 %: one printer page per PDF page, each at the PDF
    // page's own size and never scaled to fit. `print` goes through the print dialog, `printPreview`
    // shows the pages first and prints from there.
    bool print();
    bool printPreview();
    // "label.zpl": ZPL II for a thermal label printer, one label per label (ZplWriter).
    bool exportZpl();
    // "log.csv": the record of what prints, one row per item with its AI values, each symbol's exact
    // payload and its page and place (printRecordCsv), as serialization systems take it back.
    bool saveLog();
    // The same ZPL sent as raw data to a label printer the person picks: a print queue of the
    // platform, or a network printer by host and port. A run shows its progress and can be cancelled
    // between labels; the status line says how many labels and bytes went, or why none did.
    bool printToLabelPrinter();

    // Asks "Save / Discard / Cancel" when the project has unsaved work; true when it may be replaced
    // or closed (saved, discarded, or nothing to lose).
    bool maybeKeepUnsaved();

    // Why Export SVG has nothing to write for the workspace as it is now, or none when it has.
    std::optional<QString> svgUnavailable() const;

    // The name a save dialog suggests for a file of this extension: the project's own name when it has
    // one ("crate.pdf" for crate.kavelo), else `fallback`.
    QString suggestedName(const QString& fallback) const;

    // "12 KB", "980 bytes", "3.4 MB".
    static QString sizeText(qint64 bytes);

signals:
    // One status line. A `lasting` one (a project opened with values replaced, an open that failed)
    // stays until the next command instead of fading.
    void message(const QString& text, bool lasting = false);

private:
    bool loadProject(const QString& path);
    bool saveTo(const QString& path);
    bool finishExport(const ExportPlan& plan, const QString& title);
    // A streamed file (a long run's PDF) written with a progress dialog that can cancel it.
    bool writeStreamed(const ExportFile& file, const QString& path, const QString& title);
    ExportPlan currentPdf() const;
    bool runPrint(bool preview);

    StoreBridge& bridge_;
    Dialogs& dialogs_;
    QWidget* window_;
};

}  // namespace kavelo::ui
