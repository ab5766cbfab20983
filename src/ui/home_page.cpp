#include "ui/home_page.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <utility>

#include "ui/about_dialog.h"
#include "ui/icons.h"
#include "ui/import_list_dialog.h"
#include "ui/inputs_panel.h"
#include "ui/theme.h"
#include "ui/views/preview_pane.h"
#include "ui/views/serialization_log.h"
#include "ui/views/size_readout.h"

namespace kavelo::ui {

// A one-line label that cuts its text with an ellipsis instead of growing the toolbar.
class ElidedLabel : public QWidget {
public:
    explicit ElidedLabel(QWidget* parent = nullptr) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString& text, const QColor& color) {
        text_ = text;
        color_ = color;
        setAccessibleName(text);
        setToolTip(text);
        update();
    }
    QString fullText() const { return text_; }
    QColor color() const { return color_; }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(color_);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
    QColor color_;
};

namespace {

struct CommandSpec {
    const char* name;
    const char* label;
    IconKind icon;
};

// The toolbar, in order. The theme button's label and icon follow the stored mode.
constexpr CommandSpec kCommands[] = {
    {"theme", "Dark", IconKind::moon},     {"open", "Open", IconKind::folder},
    {"save", "Save", IconKind::floppy},    {"pickLogo", "Pick logo", IconKind::photo},
    {"copy", "Copy", IconKind::clipboard}, {"png", "PNG", IconKind::photoFilled},
    {"svg", "SVG", IconKind::document},    {"pdf", "PDF", IconKind::richDocument},
    {"zpl", "ZPL", IconKind::document},    {"about", "About", IconKind::info},
};

QList<QKeySequence> shortcuts(std::initializer_list<QKeySequence> keys) {
    QList<QKeySequence> out;
    for (const auto& k : keys)
        if (!k.isEmpty() && !out.contains(k)) out << k;
    return out;
}

QList<QKeySequence> standard(QKeySequence::StandardKey key, std::initializer_list<QKeySequence> more = {}) {
    QList<QKeySequence> out = QKeySequence::keyBindings(key);
    for (const auto& k : more)
        if (!out.contains(k)) out << k;
    return out;
}

bool isProjectFile(const QUrl& url) {
    if (!url.isLocalFile()) return false;
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    return suffix == "kavelo" || suffix == "json";
}

bool isDroppedList(const QUrl& url) {
    return url.isLocalFile() && isListFile(url.toLocalFile());
}

}  // namespace

HomePage::HomePage(StoreBridge& bridge, Dialogs& dialogs, bool platformDark, QWidget* parent)
    : QMainWindow(parent), bridge_(bridge), dialogs_(dialogs), platformDark_(platformDark) {
    setObjectName("homePage");
    commands_ = new StudioCommands(bridge_, dialogs_, this);
    connect(commands_, &StudioCommands::message, this, &HomePage::showMessage);
    buildToolBar();
    buildMenus();
    buildBody();
    statusBar()->setSizeGripEnabled(true);
    setAcceptDrops(true);
    resize(1280, 820);
    setMinimumSize(360, 420);

    connect(&bridge_, &StoreBridge::projectMetaChanged, this, &HomePage::refreshTitle);
    // Whether SVG has anything to write follows the settings, worked out once per burst of changes.
    connect(&bridge_, &StoreBridge::settingsChanged, this, [this] {
        if (std::exchange(svgPending_, true)) return;
        QMetaObject::invokeMethod(this, &HomePage::refreshSvg, Qt::QueuedConnection);
    });
    refreshSvg();
    connect(&bridge_, &StoreBridge::themeModeChanged, this, &HomePage::applyTheme);
    // Undo and Redo belong to the workspace even while a text field has the focus.
    qApp->installEventFilter(this);
    applyTheme();
    refreshTitle();
}

HomePage::~HomePage() {
    qApp->removeEventFilter(this);
}

void HomePage::buildToolBar() {
    toolBar_ = new QToolBar("Commands", this);
    toolBar_->setObjectName("toolbar");
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setFixedHeight(52);
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->toggleViewAction()->setEnabled(false);
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);

    auto* title = new QWidget(toolBar_);
    title->setObjectName("titleRow");
    title->setFixedWidth(330);
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(10);
    productName_ = new QLabel("Kavelo", title);
    QFont nameFont = productName_->font();
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::DemiBold);
    productName_->setFont(nameFont);
    titleState_ = new ElidedLabel(title);
    titleState_->setObjectName("titleState");
    QFont stateFont = titleState_->font();
    stateFont.setPixelSize(10 * 4 / 3);  // size 10 in points at 96 dpi
    titleState_->setFont(stateFont);
    row->addWidget(productName_);
    row->addWidget(titleState_, 1);
    toolBar_->addWidget(title);

    auto* spacer = new QWidget(toolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);

    for (const CommandSpec& spec : kCommands) {
        auto* action = new QAction(spec.label, this);
        action->setObjectName(spec.name);
        toolBar_->addAction(action);
        if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(action))) {
            button->setCursor(Qt::PointingHandCursor);
            // Full size or not at all: a button that does not fit goes to the overflow menu rather
            // than being squeezed.
            button->setMaximumSize(84, 46);
            button->setMinimumSize(button->sizeHint().boundedTo(QSize(84, 46)).expandedTo(QSize(20, 20)));
            button->setAccessibleName(spec.label);
        }
        commandActions_ << action;
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);

    for (QAction* action : commandActions_) connect(action, &QAction::triggered, this, &HomePage::startCommand);
    connect(command("theme"), &QAction::triggered, this, &HomePage::toggleTheme);
    connect(command("open"), &QAction::triggered, commands_, &StudioCommands::open);
    connect(command("save"), &QAction::triggered, commands_, &StudioCommands::save);
    connect(command("pickLogo"), &QAction::triggered, commands_, &StudioCommands::pickLogo);
    connect(command("copy"), &QAction::triggered, commands_, &StudioCommands::copyImage);
    connect(command("png"), &QAction::triggered, commands_, &StudioCommands::exportPng);
    connect(command("svg"), &QAction::triggered, commands_, &StudioCommands::exportSvg);
    connect(command("pdf"), &QAction::triggered, commands_, &StudioCommands::exportPdf);
    connect(command("zpl"), &QAction::triggered, commands_, &StudioCommands::exportZpl);
    command("zpl")->setToolTip("Export ZPL for a thermal label printer");
    connect(command("about"), &QAction::triggered, this, [this] { showAboutSheet(this); });
}

void HomePage::buildMenus() {
    QMenuBar* bar = menuBar();

    QMenu* app = bar->addMenu("Kavelo");
    auto* about = app->addAction("About Kavelo");
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] { showAboutSheet(this); });

    QMenu* file = bar->addMenu("&File");
    file->setToolTipsVisible(true);  // a disabled entry says why
    auto add = [this](QMenu* menu, const QString& text, QList<QKeySequence> keys, auto slot) {
        auto* a = menu->addAction(text);
        a->setShortcuts(keys);
        connect(a, &QAction::triggered, this, &HomePage::startCommand);
        connect(a, &QAction::triggered, commands_, slot);
        return a;
    };
    add(file, "&Open\u2026", standard(QKeySequence::Open), &StudioCommands::open);
    add(file, "&Save", standard(QKeySequence::Save), &StudioCommands::save);
    add(file, "Save &As\u2026", standard(QKeySequence::SaveAs, {QKeySequence("Ctrl+Shift+S")}),
        &StudioCommands::saveAs);
    file->addSeparator();
    add(file, "Pick &Logo\u2026", {}, &StudioCommands::pickLogo);
    auto* importList = file->addAction("&Import list\u2026");
    importList->setObjectName("importList");
    connect(importList, &QAction::triggered, this, &HomePage::startCommand);
    connect(importList, &QAction::triggered, this, [this] { chooseAndImportList(this, bridge_, dialogs_); });
    file->addSeparator();
    add(file, "&Copy Image", shortcuts({QKeySequence("Ctrl+Shift+C")}), &StudioCommands::copyImage);
    add(file, "Export &PNG\u2026", shortcuts({QKeySequence("Ctrl+E")}), &StudioCommands::exportPng);
    svgMenu_ = add(file, "Export S&VG\u2026", {}, &StudioCommands::exportSvg);
    svgMenu_->setObjectName("exportSvg");
    add(file, "Export P&DF\u2026", shortcuts({QKeySequence("Ctrl+Shift+E")}), &StudioCommands::exportPdf);
    add(file, "Export &ZPL\u2026", {}, &StudioCommands::exportZpl);
    add(file, "Save Lo&g\u2026", {}, &StudioCommands::saveLog)->setObjectName("saveLog");
    file->addSeparator();
    add(file, "Print Previe&w\u2026", {}, &StudioCommands::printPreview);
    add(file, "P&rint\u2026", standard(QKeySequence::Print, {QKeySequence("Ctrl+P")}), &StudioCommands::print);
    add(file, "Print to &Label Printer\u2026", {}, &StudioCommands::printToLabelPrinter);
    file->addSeparator();
    auto* quit = file->addAction("&Quit");
    quit->setShortcuts(standard(QKeySequence::Quit, {QKeySequence("Ctrl+Q")}));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = bar->addMenu("&Edit");
    QAction* undo = bridge_.undoStack()->createUndoAction(this, "&Undo");
    undo->setObjectName("undo");
    undo->setShortcuts(standard(QKeySequence::Undo));
    QAction* redo = bridge_.undoStack()->createRedoAction(this, "&Redo");
    redo->setObjectName("redo");
    redo->setShortcuts(standard(QKeySequence::Redo, {QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    edit->addAction(undo);
    edit->addAction(redo);

    QMenu* view = bar->addMenu("&View");
    auto* theme = view->addAction("Switch &Theme");
    theme->setShortcut(QKeySequence("Ctrl+Shift+T"));
    connect(theme, &QAction::triggered, this, &HomePage::toggleTheme);
    view->addSeparator();
    auto* inputs = view->addAction("&Inputs Panel");
    inputs->setShortcut(QKeySequence("Ctrl+1"));
    connect(inputs, &QAction::triggered, this, [this] { toggleSidebar(0); });
    auto* log = view->addAction("Serialization &Log");
    log->setShortcut(QKeySequence("Ctrl+2"));
    connect(log, &QAction::triggered, this, [this] { toggleSidebar(2); });
    view->addSeparator();
    // The preview's own keys (Ctrl+0 and the zoom keys) stay with the preview; the menu names them.
    auto* actual = view->addAction("&Actual Size\tCtrl+0");
    connect(actual, &QAction::triggered, this, [this] {
        if (auto* pane = findChild<PreviewPane*>("preview")) pane->showActualSize();
    });
    auto* calibrate = view->addAction("&Calibrate Screen\u2026");
    connect(calibrate, &QAction::triggered, this, [this] {
        if (auto* pane = findChild<PreviewPane*>("preview")) pane->calibrateScreen();
    });
}

void HomePage::buildBody() {
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName("sidebars");
    splitter_->setChildrenCollapsible(true);
    splitter_->setHandleWidth(5);

    left_ = new InputsPanel(bridge_, dialogs_, splitter_);
    left_->setObjectName("leftSidebar");
    left_->setAccessibleName("Inputs");
    left_->setMaximumWidth(kLeft.max);
    left_->setAutoFillBackground(true);

    content_ = new QWidget(splitter_);
    content_->setObjectName("content");
    content_->setMinimumWidth(300);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PreviewPane(bridge_, content_), 1);
    column->addWidget(new SizeReadout(bridge_, content_));

    right_ = new SerializationLog(bridge_, dialogs_, splitter_);
    right_->setObjectName("rightSidebar");
    right_->setAccessibleName("Serialization log");
    right_->setMaximumWidth(kRight.max);
    right_->setAutoFillBackground(true);

    splitter_->addWidget(left_);
    splitter_->addWidget(content_);
    splitter_->addWidget(right_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    splitter_->setCollapsible(1, false);
    splitter_->setSizes({kLeft.start, 600, kRight.start});
    connect(splitter_, &QSplitter::splitterMoved, this, &HomePage::onSplitterMoved);
    setCentralWidget(splitter_);
}

QAction* HomePage::command(const QString& name) const {
    for (QAction* a : commandActions_)
        if (a->objectName() == name) return a;
    return nullptr;
}

bool HomePage::dark() const {
    const ThemeMode mode = bridge_.workspace().themeMode.state();
    return mode == ThemeMode::dark || (mode == ThemeMode::system && platformDark_);
}

void HomePage::toggleTheme() {
    // The button never returns to "system": it picks the opposite of what is shown now.
    bridge_.setThemeMode(dark() ? ThemeMode::light : ThemeMode::dark);
}

void HomePage::applyTheme() {
    const bool isDark = dark();
    QApplication::setPalette(isDark ? theme::darkPalette() : theme::lightPalette());

    const bool storedDark = bridge_.workspace().themeMode.state() == ThemeMode::dark;
    QAction* themeAction = command("theme");
    themeAction->setText(storedDark ? "Light" : "Dark");
    themeAction->setToolTip(storedDark ? "Switch to the light theme" : "Switch to the dark theme");
    if (auto* b = toolBar_->widgetForAction(themeAction)) b->setAccessibleName(themeAction->text());

    const QColor iconColor = isDark ? QColor(255, 255, 255, 128) : QColor(0, 0, 0, 128);
    for (int i = 0; i < static_cast<int>(std::size(kCommands)); ++i) {
        IconKind kind = kCommands[i].icon;
        if (i == 0) kind = storedDark ? IconKind::sun : IconKind::moon;
        commandActions_[i]->setIcon(makeIcon(kind, iconColor));
    }
    // The overflow button's own arrow disappears under a style sheet; give it one that follows the theme.
    if (auto* more = toolBar_->findChild<QToolButton*>("qt_toolbar_ext_button")) {
        // The style gives the button only about 12 px; a full-size icon would be cut off.
        more->setIconSize(QSize(10, 10));
        more->setIcon(makeIcon(IconKind::more, iconColor, 10));
        more->setToolTip("More commands");
        more->setAccessibleName("More commands");
        more->setCursor(Qt::PointingHandCursor);
    }
    toolBar_->setStyleSheet(
        QString("QToolBar { background: %1; border: none; border-bottom: 1px solid %2; spacing: 2px; }"
                "QToolButton { color: %3; font-size: 11px; border: none; border-radius: 6px;"
                " padding: 3px 6px; }"
                "QToolButton:hover { background: %4; }"
                "QToolButton:pressed { background: %5; }"
                "QToolButton#qt_toolbar_ext_button { padding: 0px; }")
            .arg(theme::css(theme::toolbar()), theme::css(theme::divider()), theme::css(theme::secondaryText()),
                 isDark ? "rgba(255,255,255,0.08)" : "rgba(0,0,0,0.06)",
                 isDark ? "rgba(255,255,255,0.14)" : "rgba(0,0,0,0.12)"));
    for (QWidget* side : {left_, right_}) {
        QPalette p = side->palette();
        p.setColor(QPalette::Window, theme::sidebar());
        side->setPalette(p);
    }
    refreshTitle();
}

void HomePage::refreshTitle() {
    const ProjectMeta& meta = bridge_.workspace().projectMeta.state();
    const QString name = QString::fromStdString(meta.name());
    const QColor color = meta.dirty ? theme::warning() : theme::secondaryText();
    titleState_->setFullText(name + " \u2014 " + QString::fromStdString(meta.stateWord()), color);
    setWindowTitle(name + "[*] \u2014 Kavelo");
    setWindowModified(meta.dirty);
}

QString HomePage::titleStateText() const {
    return titleState_->fullText();
}
QColor HomePage::titleStateColor() const {
    return titleState_->color();
}

bool HomePage::sidebarShown(int side) const {
    return splitter_->sizes().value(side) > 0;
}

void HomePage::layoutSidebars() {
    // What the person chose (shown or not, and how wide) stays as chosen; what fits the window now is
    // worked out from it every time, so narrowing and widening again gives the same widths back.
    const int total = splitter_->width() - 2 * splitter_->handleWidth();
    const int room = total - content_->minimumWidth();
    const bool narrow = width() <= kNarrowWidth;
    int left = narrow || !leftOn_ ? 0 : leftWidth_;
    int right = narrow || !rightOn_ ? 0 : rightWidth_;
    if (left + right > room && right > 0) right = std::max(room - left, 0) >= kRight.min ? room - left : 0;
    if (left + right > room && left > 0) left = std::max(room - right, 0) >= kLeft.min ? room - right : 0;
    splitter_->setSizes({left, std::max(0, total - left - right), right});
    // A sidebar out of sight must not take the keyboard focus either.
    left_->setEnabled(left > 0);
    right_->setEnabled(right > 0);
}

void HomePage::onSplitterMoved() {
    const QList<int> s = splitter_->sizes();
    auto settle = [](int width, const SidebarRule& rule, bool& on, int& preferred) {
        on = width > 0 && width >= rule.hideBelow;
        if (on) preferred = std::clamp(width, rule.min, rule.max);
    };
    settle(s[0], kLeft, leftOn_, leftWidth_);
    settle(s[2], kRight, rightOn_, rightWidth_);
    layoutSidebars();
}

void HomePage::toggleSidebar(int side) {
    bool& on = side == 0 ? leftOn_ : rightOn_;
    on = !on;
    layoutSidebars();
}

void HomePage::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The sidebars follow once the splitter itself has its new width (see eventFilter).
}

void HomePage::showMessage(const QString& text, bool lasting) {
    statusBar()->showMessage(text, lasting ? 0 : 15000);
}

void HomePage::startCommand() {
    statusBar()->clearMessage();
}

void HomePage::refreshSvg() {
    svgPending_ = false;
    const std::optional<QString> why = commands_->svgUnavailable();
    for (QAction* action : {command("svg"), svgMenu_}) {
        if (!action) continue;
        action->setEnabled(!why);
        // A disabled command still shows its tool tip: the reason it cannot run now.
        action->setToolTip(why ? *why : QString("Export the symbol as SVG"));
    }
}

void HomePage::closeEvent(QCloseEvent* event) {
    if (commands_->maybeKeepUnsaved()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void HomePage::dragEnterEvent(QDragEnterEvent* event) {
    const auto urls = event->mimeData()->urls();
    if (urls.size() == 1 && (isProjectFile(urls.first()) || isDroppedList(urls.first()))) event->acceptProposedAction();
}

void HomePage::dropEvent(QDropEvent* event) {
    const auto urls = event->mimeData()->urls();
    if (urls.size() != 1) return;
    if (isDroppedList(urls.first())) {
        event->acceptProposedAction();
        const QString path = urls.first().toLocalFile();
        QMetaObject::invokeMethod(
            this, [this, path] { showImportList(this, bridge_, path); }, Qt::QueuedConnection);
        return;
    }
    if (!isProjectFile(urls.first())) return;
    event->acceptProposedAction();
    const QString path = urls.first().toLocalFile();
    // Finish the drop first: the unsaved-work question must not run inside the drag loop.
    QMetaObject::invokeMethod(
        this, [this, path] { commands_->openPath(path); }, Qt::QueuedConnection);
}

bool HomePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == splitter_ && event->type() == QEvent::Resize) layoutSidebars();
    if (event->type() == QEvent::ShortcutOverride) {
        auto* field = qobject_cast<QLineEdit*>(watched);
        if (field && field->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool undoRedo = key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
                                  QKeySequence(key->keyCombination()) == QKeySequence("Ctrl+Y") ||
                                  QKeySequence(key->keyCombination()) == QKeySequence("Ctrl+Shift+Z");
            // Not accepted: the window's Undo / Redo shortcut runs instead of the field's own.
            if (undoRedo) return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace kavelo::ui
