#pragma once
#include <QDialog>
#include <QString>

#include "core/model/app_settings.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace kavelo::ui {

class Dialogs;
class StoreBridge;

// "Import list…": a list file's first rows as the run will read them (the separator and header found,
// which field each column gives), its item count and why the run would refuse it. "Use this list"
// makes it the run's source in one undo step ("Import list"); Cancel changes nothing.
class ImportListDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kShownRows = 8;
    static constexpr int kShownProblems = 5;

    ImportListDialog(StoreBridge& bridge, const QString& path, QWidget* parent = nullptr);

    // The workspace as "Use this list" leaves it: the list as the source and, when the mode prints no
    // run, the serialized mode of the same symbols.
    static AppSettings withList(AppSettings s, const std::string& path);

    QString separatorText() const;
    QString headerText() const;
    QString countText() const;
    QString problemsText() const;
    QTableWidget* table() const { return table_; }
    QPushButton* useButton() const { return use_; }

private:
    void load();
    void useList();

    StoreBridge& bridge_;
    QString path_;
    QLabel* file_;
    QLabel* separator_;
    QLabel* header_;
    QLabel* count_;
    QLabel* mode_;
    QTableWidget* table_;
    QLabel* problems_;
    QPushButton* use_;
};

// What Import list… accepts, for the file dialog and a drop on the window.
bool isListFile(const QString& path);

// Opens the import dialog on `path` (window-modal, not blocking; it deletes itself when closed).
ImportListDialog* showImportList(QWidget* parent, StoreBridge& bridge, const QString& path);

// The file dialog ("Lists (*.csv *.tsv *.txt)"), then the import dialog on the chosen file.
void chooseAndImportList(QWidget* parent, StoreBridge& bridge, Dialogs& dialogs);

}  // namespace kavelo::ui
