#pragma once
#include <QDialog>

namespace kavelo::ui {

// Which version is running, what the studio is for and how to reach support, in a dialog of ordinary
// size. Everything shown is fixed text plus the version and date the build was configured with.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

// Opens the About dialog modally over `parent`'s window and returns once it is closed.
void showAboutSheet(QWidget* parent);

}  // namespace kavelo::ui
