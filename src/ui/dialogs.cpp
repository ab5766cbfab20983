#include "ui/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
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
