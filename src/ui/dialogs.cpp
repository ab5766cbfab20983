#include "ui/dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <memory>

namespace kavelo::ui {

QString filterFor(const FileTypes& types) {
    QStringList patterns;
    for (const QString& ext : types.extensions) patterns << "*." + ext;
    return types.label + " (" + patterns.join(' ') + ")";
}

std::optional<QString> NativeDialogs::openFile(QWidget* parent, const QString& title, const FileTypes& types) {
    const QString path = QFileDialog::getOpenFileName(parent, title, lastDir_, filterFor(types));
    if (path.isEmpty()) return std::nullopt;
    lastDir_ = QFileInfo(path).absolutePath();
    return path;
}

std::optional<QString> NativeDialogs::saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                               const FileTypes& types) {
    const QString start = lastDir_.isEmpty() ? suggestedName : lastDir_ + "/" + suggestedName;
    const QString path = QFileDialog::getSaveFileName(parent, title, start, filterFor(types));
    if (path.isEmpty()) return std::nullopt;
    lastDir_ = QFileInfo(path).absolutePath();
    return path;
}

bool Dialogs::askPrint(QWidget*, QPrinter&) {
    return false;
}

bool Dialogs::previewPrint(QWidget*, QPrinter&, const std::function<void(QPrinter*)>&) {
    return false;
}

std::optional<LabelPrinterChoice> Dialogs::askLabelPrinter(QWidget*, const QStringList&) {
    return std::nullopt;
}

std::optional<LabelPrinterChoice> NativeDialogs::askLabelPrinter(QWidget* parent, const QStringList& queues) {
    QDialog dialog(parent);
    dialog.setWindowTitle("Print to Label Printer");
    auto* form = new QFormLayout(&dialog);
    auto* printer = new QComboBox(&dialog);
    printer->setObjectName("labelPrinter");
    const QString network = "Network printer (raw TCP)";
    printer->addItems(queues);
    printer->addItem(network);
    auto* host = new QLineEdit(&dialog);
    host->setObjectName("labelPrinterHost");
    host->setPlaceholderText("printer.local or 192.0.2.10");
    auto* port = new QSpinBox(&dialog);
    port->setObjectName("labelPrinterPort");
    port->setRange(1, 65535);
    port->setValue(9100);
    if (lastLabelPrinter_) {
        host->setText(lastLabelPrinter_->host);
        port->setValue(lastLabelPrinter_->port);
        const int at = printer->findText(lastLabelPrinter_->queue.isEmpty() ? network : lastLabelPrinter_->queue);
        if (at >= 0) printer->setCurrentIndex(at);
    } else {
        printer->setCurrentIndex(printer->count() - 1);
    }
    form->addRow("Printer", printer);
    form->addRow("Host", host);
    form->addRow("Port", port);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText("Print");
    form->addRow(buttons);
    const auto sync = [&] {
        const bool byHost = printer->currentText() == network;
        host->setEnabled(byHost);
        port->setEnabled(byHost);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!byHost || !host->text().trimmed().isEmpty());
    };
    QObject::connect(printer, &QComboBox::currentIndexChanged, &dialog, sync);
    QObject::connect(host, &QLineEdit::textChanged, &dialog, sync);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    sync();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    LabelPrinterChoice choice;
    if (printer->currentText() != network) choice.queue = printer->currentText();
    choice.host = host->text().trimmed();
    choice.port = port->value();
    lastLabelPrinter_ = choice;
    return choice;
}

bool NativeDialogs::askPrint(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle("Print");
    // Pages print at their own size; the dialog offers the range and copies, never a scale.
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dialog.exec() == QDialog::Accepted;
}

bool NativeDialogs::previewPrint(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle("Print Preview");
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter* p) { paint(p); });
    // The preview accepts only once it has printed.
    return dialog.exec() == QDialog::Accepted;
}

QMessageBox* unsavedQuestion(QWidget* parent, const QString& name) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle("Kavelo");
    box->setTextFormat(Qt::PlainText);  // a file name is shown as written, never as markup
    box->setText(QString("Do you want to save the changes to \u201c%1\u201d?").arg(name));
    box->setInformativeText("Your changes will be lost if you don\u2019t save them.");
    box->setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Save);
    box->setEscapeButton(QMessageBox::Cancel);
    // The platform's button texts may come without mnemonics; these answer from the keyboard anywhere.
    box->button(QMessageBox::Save)->setText("&Save");
    box->button(QMessageBox::Discard)->setText("&Discard");
    box->button(QMessageBox::Cancel)->setText("&Cancel");
    return box;
}

UnsavedAnswer NativeDialogs::askUnsaved(QWidget* parent, const QString& name) {
    std::unique_ptr<QMessageBox> box(unsavedQuestion(parent, name));
    switch (box->exec()) {
        case QMessageBox::Save:
            return UnsavedAnswer::save;
        case QMessageBox::Discard:
            return UnsavedAnswer::discard;
        default:
            return UnsavedAnswer::cancel;
    }
}

}  // namespace kavelo::ui
