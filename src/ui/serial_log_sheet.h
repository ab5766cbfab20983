#pragma once
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kavelo::ui {

class Dialogs;

// The whole serialization log in one sheet: every entry on a full, numbered line, with buttons to
// copy the log or save it as a text file. The outcome of a copy or save is reported inside the sheet.
class SerialLogSheet : public QDialog {
    Q_OBJECT
public:
    SerialLogSheet(std::vector<std::string> entries, Dialogs& dialogs, QWidget* parent = nullptr);

private:
    void copyAll();
    void saveTxt();
    void setStatus(const QString& text, bool failed);

    std::vector<std::string> entries_;
    Dialogs& dialogs_;
    QPlainTextEdit* list_ = nullptr;
    QLabel* status_ = nullptr;
};

// Opens the sheet modally over `parent` and returns once it is closed.
void showSerialLogDialog(const std::vector<std::string>& entries, Dialogs& dialogs, QWidget* parent);

}  // namespace kavelo::ui
