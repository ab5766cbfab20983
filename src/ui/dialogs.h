#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace kavelo::ui {

// One group of a file dialog's file types: "PNG image" with {"png"}.
struct FileTypes {
    QString label;
    QStringList extensions;  // without the dot
};

enum class UnsavedAnswer { save, discard, cancel };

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
};

// The platform's native dialogs. Save dialogs start in the folder last used, with the suggested name.
class NativeDialogs : public Dialogs {
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const FileTypes& types) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                    const FileTypes& types) override;
    UnsavedAnswer askUnsaved(QWidget* parent, const QString& name) override;

private:
    QString lastDir_;
};

// "PNG image (*.png)" for a QFileDialog filter.
QString filterFor(const FileTypes& types);

}  // namespace kavelo::ui
