#pragma once
#include <QDialog>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/model/app_settings.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace kavelo::ui {

class Dialogs;
class StoreBridge;

// "Import list…": a list file's first rows as the run will read them (the separator and header found,
// which field each column gives), its item count and why the run would refuse it. "Use this list"
// makes it the run's source in one undo step ("Import list"); Cancel changes nothing.
// The file is read and checked on a worker thread (a list of 100,000 rows takes about a second): the
// dialog shows what it has as it arrives, a progress row when the work takes longer than half a
// second, and "Use this list" only once every row is checked. Cancel closes it at once; the
// worker's result is then dropped.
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
    QProgressBar* progressBar() const { return progress_; }
    QWidget* progressRow() const { return progressRow_; }
    // Whether the list is still being read or checked.
    bool busy() const { return busy_; }

    static constexpr int kProgressDelayMs = 500;

    // What the worker found, handed to the UI thread.
    struct Parsed;
    struct Checked;

signals:
    // The list was read and checked; the dialog shows everything.
    void checkFinished();

protected:
    void done(int result) override;

private:
    void load();
    void showParsed(const std::shared_ptr<const Parsed>& parsed);
    void showChecked(const std::vector<std::string>& problems);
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
    QWidget* progressRow_;
    QLabel* progressText_;
    QProgressBar* progress_;
    QTimer progressDelay_;
    bool busy_ = false;
    // Set when the dialog closes: a worker still reading or checking stops before its next step.
    std::shared_ptr<std::atomic<bool>> stop_;
};

// What Import list… accepts, for the file dialog and a drop on the window.
bool isListFile(const QString& path);

// Opens the import dialog on `path` (window-modal, not blocking; it deletes itself when closed).
ImportListDialog* showImportList(QWidget* parent, StoreBridge& bridge, const QString& path);

// The file dialog ("Lists (*.csv *.tsv *.txt)"), then the import dialog on the chosen file.
void chooseAndImportList(QWidget* parent, StoreBridge& bridge, Dialogs& dialogs);

}  // namespace kavelo::ui
