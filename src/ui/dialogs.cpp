#include "ui/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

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

UnsavedAnswer NativeDialogs::askUnsaved(QWidget* parent, const QString& name) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle("Kavelo");
    box.setText(QString("Do you want to save the changes to \u201c%1\u201d?").arg(name));
    box.setInformativeText("Your changes will be lost if you don\u2019t save them.");
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
        case QMessageBox::Save:
            return UnsavedAnswer::save;
        case QMessageBox::Discard:
            return UnsavedAnswer::discard;
        default:
            return UnsavedAnswer::cancel;
    }
}

}  // namespace kavelo::ui
