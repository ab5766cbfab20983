#pragma once
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListView;
class QPushButton;

namespace kavelo::ui {

class Dialogs;

// The whole serialization log in one sheet: every entry on a full, numbered line, with buttons to
// copy the log or save it as a text file. The outcome of a copy or save is reported inside the sheet.
// The lines are a model/view list over the log's own entries: 100,000 codes cost one widget, and a
// line is made only when it is in sight.
class SerialLogSheet : public QDialog {
    Q_OBJECT
public:
    SerialLogSheet(std::shared_ptr<const std::vector<std::string>> entries, Dialogs& dialogs,
                   QWidget* parent = nullptr);
    SerialLogSheet(std::vector<std::string> entries, Dialogs& dialogs, QWidget* parent = nullptr);

    QListView* list() const { return list_; }

private:
    void copyAll();
    void saveTxt();
    void setStatus(const QString& text, bool failed);

    std::shared_ptr<const std::vector<std::string>> entries_;
    Dialogs& dialogs_;
    QListView* list_ = nullptr;
    QLabel* status_ = nullptr;
};

// Opens the sheet modally over `parent` and returns once it is closed.
void showSerialLogDialog(std::shared_ptr<const std::vector<std::string>> entries, Dialogs& dialogs, QWidget* parent);

}  // namespace kavelo::ui
