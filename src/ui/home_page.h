#pragma once
#include <QList>
#include <QMainWindow>
#include <QString>

#include "ui/dialogs.h"
#include "ui/store_bridge.h"
#include "ui/studio_commands.h"

class QAction;
class QLabel;
class QSplitter;
class QToolBar;

namespace kavelo::ui {

class ElidedLabel;

// The studio's window: menu bar, toolbar with the title row and the commands, the inputs panel on the
// left, the preview above the size readout in the middle, the serialization log on the right.
class HomePage : public QMainWindow {
    Q_OBJECT
public:
    // `platformDark`: whether the platform's own palette was dark when the application started; the
    // "system" theme follows it.
    HomePage(StoreBridge& bridge, Dialogs& dialogs, bool platformDark, QWidget* parent = nullptr);
    ~HomePage() override;

    StudioCommands& commands() { return *commands_; }
    QToolBar* toolBar() const { return toolBar_; }
    QSplitter* splitter() const { return splitter_; }
    // The toolbar command with this object name: theme, open, save, pickLogo, copy, png, svg, pdf, about.
    QAction* command(const QString& name) const;
    // The state part of the title row ("Untitled — new") and its colour.
    QString titleStateText() const;
    QColor titleStateColor() const;
    bool sidebarShown(int side) const;  // 0 left, 2 right
    bool dark() const;

    // Sidebar widths: start, minimum, maximum, and the width below which a drag hides the sidebar.
    struct SidebarRule {
        int start, min, max, hideBelow;
    };
    static constexpr SidebarRule kLeft{360, 320, 420, 160};
    static constexpr SidebarRule kRight{320, 240, 420, 120};
    static constexpr int kNarrowWidth = 556;  // at or below it both sidebars step aside

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildBody();
    void applyTheme();
    void toggleTheme();
    void refreshTitle();
    void onSplitterMoved();
    void toggleSidebar(int side);
    void layoutSidebars();
    void showMessage(const QString& text, bool lasting);
    void refreshSvg();
    // Runs before every command: a lasting status line gives way to whatever the command says.
    void startCommand();

    StoreBridge& bridge_;
    Dialogs& dialogs_;
    bool platformDark_;
    StudioCommands* commands_;
    QToolBar* toolBar_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* left_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* right_ = nullptr;
    QLabel* productName_ = nullptr;
    ElidedLabel* titleState_ = nullptr;
    QList<QAction*> commandActions_;
    QAction* svgMenu_ = nullptr;
    bool svgPending_ = false;
    bool leftOn_ = true;
    bool rightOn_ = true;
    int leftWidth_ = kLeft.start;
    int rightWidth_ = kRight.start;
};

}  // namespace kavelo::ui
