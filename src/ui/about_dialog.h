#pragma once
#include <QDialog>

class QShowEvent;

namespace kavelo::ui {

// Which version is running, what changed in it, how to reach support and what the studio is for.
// Everything shown is fixed text plus the version and date the build was configured with; nothing is
// remembered between showings.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

// Opens the About sheet modally over `parent`'s window and returns once it is closed.
void showAboutSheet(QWidget* parent);

}  // namespace kavelo::ui
