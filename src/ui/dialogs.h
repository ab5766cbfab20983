#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QMessageBox;
class QPrinter;
class QWidget;

namespace kavelo::ui {

// One group of a file dialog's file types: "PNG image" with {"png"}.
struct FileTypes {
    QString label;
    QStringList extensions;  // without the dot
};

enum class UnsavedAnswer { save, discard, cancel };

// Where "Print to label printer…" sends its ZPL: one of the platform's print queues, or a network
// printer that takes raw data on a TCP port.
struct LabelPrinterChoice {
    QString queue;  // a print queue's name; empty for a network printer
    QString host;
    int port = 9100;
};

// Everything that asks the person something. The studio uses the platform's dialogs; tests answer
// with a scripted implementation.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen path, or none when cancelled.
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title, const FileTypes& types) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                            const FileTypes& types) = 0;
    // "Save / Discard / Cancel" for unsaved work in the project called `name`.
    virtual UnsavedAnswer askUnsaved(QWidget* parent, const QString& name) = 0;
    // The print dialog on `printer`: true when the person chose to print (printer, range and copies
    // are set on it), false when cancelled. Whoever does not answer cancels.
    virtual bool askPrint(QWidget* parent, QPrinter& printer);
    // The print preview of the pages `paint` draws on the printer it is given (the preview's pages,
    // then the chosen printer when the person prints from it): true when printed, false when closed.
    virtual bool previewPrint(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter*)>& paint);
    // The label printer to send to, from the platform's print queues or a network printer by host and
    // port; none when cancelled. Whoever does not answer cancels.
    virtual std::optional<LabelPrinterChoice> askLabelPrinter(QWidget* parent, const QStringList& queues);
};

// The platform's native dialogs. Save dialogs start in the folder last used, with the suggested name.
class NativeDialogs : public Dialogs {
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const FileTypes& types) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                    const FileTypes& types) override;
    UnsavedAnswer askUnsaved(QWidget* parent, const QString& name) override;
    bool askPrint(QWidget* parent, QPrinter& printer) override;
    bool previewPrint(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter*)>& paint) override;
    std::optional<LabelPrinterChoice> askLabelPrinter(QWidget* parent, const QStringList& queues) override;

private:
    QString lastDir_;
    std::optional<LabelPrinterChoice> lastLabelPrinter_;
};

// The unsaved-work question as NativeDialogs asks it, not yet shown: "Save", "Discard" and "Cancel"
// with mnemonics (Alt+S, Alt+D, Alt+C), Save the default, Escape cancels.
QMessageBox* unsavedQuestion(QWidget* parent, const QString& name);

// "PNG image (*.png)" for a QFileDialog filter.
QString filterFor(const FileTypes& types);

}  // namespace kavelo::ui
