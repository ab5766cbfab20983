/*
 * Runs the main window from end to end with its file and unsaved-work dialogs replaced by a
 * script. A test builds a Studio, queues the answers the user would give, then runs a command,
 * types or sends events, and compares the result with the settings, title, status bar, undo stack
 * or files on disk. Queue answers before the command that needs them, because the dialog call
 * returns its answer at once and an empty queue fails the test. The log of questions asked shows
 * both what a command suggested and that a command stayed quiet.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <deque>
#include <fstream>
#include <memory>
#include <utility>

#include "core/project/project_io.h"
#include "render/export_commands.h"
#include "support/test_support.h"
#include "ui/home_page.h"
#include "ui/support/ui_test_support.h"
#include "ui/theme.h"

namespace kavelo::ui {
namespace {

// Answers the window's questions from a script; an unexpected question fails the test.
class ScriptedDialogs : public Dialogs {
public:
    // Answers to file dialogs, used up from the front by open and save alike, so they must be
    // queued in the order the dialogs will appear. A nullopt entry plays a user who cancels the
    // dialog; an empty queue means that no dialog was expected.
    std::deque<std::optional<QString>> files;
    // Kept apart from files because one command can need both: an open over unsaved work first
    // takes an entry here, then a path from files.
    std::deque<UnsavedAnswer> answers;
    QStringList asked;  // what was asked, in order ("open:…", "save:suggested", "unsaved:name")

    // The logged entry also carries the title and the filter text, as in "open:Open project:Kavelo
    // Project (*.kavelo *.json)", so a test can check all three with one startsWith.
    std::optional<QString> openFile(QWidget*, const QString& title, const FileTypes& types) override {
        asked << "open:" + title + ":" + filterFor(types);
        return next();
    }
    // The dialog title is left out of the log here; save entries hold the suggested name and the
    // filter.
    std::optional<QString> saveFile(QWidget*, const QString&, const QString& suggested,
                                    const FileTypes& types) override {
        asked << "save:" + suggested + ":" + filterFor(types);
        return next();
    }
    UnsavedAnswer askUnsaved(QWidget*, const QString& name) override {
        asked << "unsaved:" + name;
        // Cancel is the fallback because ADD_FAILURE does not stop the test: the window still
        // needs an answer, and this one discards nothing and writes nothing.
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected unsaved-work question";
            return UnsavedAnswer::cancel;
        }
        auto a = answers.front();
        answers.pop_front();
        return a;
    }

private:
    // Takes the next scripted path. An unplanned dialog is recorded as a failure and then looks
    // cancelled, so the command under test can still return. Checking for empty first matters,
    // since front() on an empty deque is undefined.
    std::optional<QString> next() {
        if (files.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return std::nullopt;
        }
        auto f = files.front();
        files.pop_front();
        return f;
    }
};

// Member order counts: members are constructed in the order declared, so ws exists before bridge
// takes it, and bridge and dialogs exist before window takes them. Destruction runs backwards, so
// the window goes first.
struct Studio {
    explicit Studio(bool platformDark = false) : bridge(ws), window(bridge, dialogs, platformDark) {}
    Workspace ws;
    StoreBridge bridge;
    ScriptedDialogs dialogs;
    HomePage window;

    QString status() const { return window.statusBar()->currentMessage(); }
    // Makes an edit without touching a widget, through the same bridge whose undo stack the tests
    // read. The lambda gets its own copy of the settings and returns the changed one. Pass a value
    // that differs from the current dpi, which starts at 300, or there is no change to detect.
    void edit(double dpi) {
        bridge.update("dpi", [dpi](AppSettings s) {
            s.dpi = dpi;
            return s;
        });
    }
};

// A path in a folder of its own (each call makes a new folder).
QString tempPath(const QString& name) {
    // Keep the result when a file is needed twice; a second call with the same name points into
    // another folder.
    return QString::fromStdString(test::tempDir()) + "/" + name;
}

// Binary mode keeps the bytes as given on every platform. The stream is a temporary, so the file
// is flushed and closed by the end of the statement, before a test opens it.
void writeText(const QString& path, const std::string& text) {
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// Walks the four title states in order: "new" while untouched, "not saved" after an edit without a
// file, "saved" after writing, and "edited" after a change to a saved project. The two states with
// unsaved changes use the warning colour.
TEST(HomePage, TitleRowAndWindowTitleFollowTheProjectState) {
    Studio s;
    EXPECT_EQ(s.window.titleStateText(), "Untitled \u2014 new");
    EXPECT_EQ(s.window.titleStateColor(), theme::secondaryText());
    // The [*] is Qt's placeholder for the modified marker. windowTitle() returns it unreplaced,
    // and isWindowModified() tells whether the marker shows.
    EXPECT_EQ(s.window.windowTitle(), "Untitled[*] \u2014 Kavelo");
    EXPECT_FALSE(s.window.isWindowModified());

    s.edit(600);
    EXPECT_EQ(s.window.titleStateText(), "Untitled \u2014 not saved");
    EXPECT_EQ(s.window.titleStateColor(), theme::warning());
    EXPECT_TRUE(s.window.isWindowModified());

    const QString path = tempPath("crate.kavelo");
    // An untitled project has no path yet, so this first save asks for one; the later save must
    // not.
    s.dialogs.files.push_back(path);
    EXPECT_TRUE(s.window.commands().save());
    EXPECT_TRUE(s.dialogs.asked.last().startsWith("save:design.kavelo:Kavelo Project (*.kavelo *.json)"));
    EXPECT_EQ(s.window.titleStateText(), "crate.kavelo \u2014 saved");
    EXPECT_EQ(s.window.titleStateColor(), theme::secondaryText());
    EXPECT_EQ(s.window.windowTitle(), "crate.kavelo[*] \u2014 Kavelo");
    EXPECT_TRUE(s.status().startsWith("Saved crate.kavelo \u00b7 ")) << s.status().toStdString();

    // Back to 300 is still an edit, because the file was just saved with 600.
    s.edit(300);
    EXPECT_EQ(s.window.titleStateText(), "crate.kavelo \u2014 edited");
    EXPECT_EQ(s.window.titleStateColor(), theme::warning());

    // Save with a path writes without asking, and the file reads back as the workspace.
    const auto asked = s.dialogs.asked.size();
    EXPECT_TRUE(s.window.commands().save());
    EXPECT_EQ(s.dialogs.asked.size(), asked);
    // Reading through ProjectIo checks the file itself, not what the window believes it saved; 300
    // shows that the second save replaced the 600 of the first.
    auto reopened = ProjectIo::open(path.toStdString());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->settings.dpi, 300);
}

// Covers both platform settings, because in system mode the label cannot be derived from the
// window's look. On a light platform the clicks go dark, then light, and the label after the first
// is "Light". On a dark platform they go light, then dark, and the label stays "Dark" after the
// first.
TEST(HomePage, ThemeToggleFromTheSystemMode) {
    for (bool platformDark : {false, true}) {
        Studio s(platformDark);
        QAction* toggle = s.window.command("theme");
        ASSERT_NE(toggle, nullptr);
        // System mode: the button reads "Dark" either way; the window follows the platform.
        EXPECT_EQ(toggle->text(), "Dark");
        EXPECT_EQ(s.window.dark(), platformDark);
        EXPECT_EQ(theme::appIsDark(), platformDark);

        toggle->trigger();
        EXPECT_EQ(s.window.dark(), !platformDark) << platformDark;
        EXPECT_EQ(theme::appIsDark(), !platformDark);
        EXPECT_EQ(toggle->text(), platformDark ? "Dark" : "Light");

        toggle->trigger();
        EXPECT_EQ(s.window.dark(), platformDark);
        // The second click restores the starting look, so only the stored mode can show that the
        // choice is now explicit.
        EXPECT_NE(s.ws.themeMode.state(), ThemeMode::system);  // never back to "system"
        EXPECT_FALSE(s.ws.projectMeta.state().dirty);          // the theme is not part of the project
    }
}

TEST(HomePage, NarrowToolbarOverflowsAndNarrowWindowHidesBothSidebarsUntilWidenedAgain) {
    Studio s;
    s.window.resize(1300, 800);
    s.window.show();
    // Splitter sizes and isVisible() mean little until the window is on screen and laid out, so
    // the test stops here if it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    EXPECT_TRUE(s.window.sidebarShown(0));
    EXPECT_TRUE(s.window.sidebarShown(2));
    // Index 0 is the left sidebar, 1 the middle and 2 the right sidebar. These widths are kept to
    // compare with after the window has been narrow.
    const QList<int> wide = s.window.splitter()->sizes();
    EXPECT_EQ(wide[0], HomePage::kLeft.start);
    EXPECT_EQ(wide[2], HomePage::kRight.start);

    s.window.resize(540, 800);
    QTest::qWait(20);
    EXPECT_FALSE(s.window.sidebarShown(0));
    EXPECT_FALSE(s.window.sidebarShown(2));

    // The toolbar shows the first buttons; the rest are in its overflow menu, by label, in order.
    auto* extension = s.window.toolBar()->findChild<QToolButton*>("qt_toolbar_ext_button");
    ASSERT_NE(extension, nullptr);
    EXPECT_TRUE(extension->isVisible());
    QStringList hidden;
    for (QAction* a : s.window.toolBar()->actions()) {
        QWidget* w = s.window.toolBar()->widgetForAction(a);
        // Actions without an object name or without a widget are not counted as commands, so they
        // stay out of the expected list.
        if (a->objectName().isEmpty() || !w) continue;
        if (!w->isVisible()) hidden << a->text();
    }
    ASSERT_FALSE(hidden.isEmpty());
    EXPECT_EQ(hidden.last(), "About");
    extension->click();
    // Where the overflow menu lives can vary, so both places are tried. If neither has one, the
    // comparison is skipped and the checks on the button and the hidden list stand alone.
    QMenu* overflow = extension->menu() ? extension->menu() : s.window.toolBar()->findChild<QMenu*>();
    if (overflow) {
        QStringList listed;
        for (QAction* a : overflow->actions())
            if (!a->text().isEmpty()) listed << a->text();
        EXPECT_EQ(listed, hidden);
        overflow->close();
    }

    s.window.resize(1300, 800);
    QTest::qWait(20);
    EXPECT_EQ(s.window.splitter()->sizes()[0], wide[0]);
    EXPECT_EQ(s.window.splitter()->sizes()[2], wide[2]);
}

TEST(HomePage, DraggingASidebarEdgeKeepsItsWidthInRangeAndHidesItBelowTheThreshold) {
    Studio s;
    s.window.resize(1300, 800);
    s.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    QSplitter* split = s.window.splitter();
    // Imitates a drag of the first handle. Left and middle keep their combined width, so the right
    // sidebar is not asked to change. setSizes() does not emit splitterMoved, so the signal is
    // sent by hand to make the window apply its limits; the returned width is the one left after
    // that.
    auto drag = [&](int leftWidth) {
        QList<int> sizes = split->sizes();
        const int total = sizes[0] + sizes[1];
        split->setSizes({leftWidth, total - leftWidth, sizes[2]});
        emit split->splitterMoved(leftWidth, 1);
        return split->sizes()[0];
    };
    EXPECT_EQ(drag(500), HomePage::kLeft.max);
    EXPECT_EQ(drag(250), HomePage::kLeft.min);
    EXPECT_EQ(drag(150), 0);  // below 160: hidden, and out of the Tab order
    EXPECT_FALSE(split->widget(0)->isEnabled());
    // 200 is above the hiding threshold of 160 but under the minimum, so the sidebar comes back at
    // its minimum width, not at 200.
    EXPECT_EQ(drag(200), HomePage::kLeft.min);  // dragged out again
    EXPECT_TRUE(split->widget(0)->isEnabled());
}

TEST(HomePage, UnsavedWorkIsNeverLostSilentlyOnClose) {
    struct Case {
        UnsavedAnswer answer;
        std::optional<QString> saveTo;
        // What close() should return: true when the window accepted the close, false when it
        // stayed open.
        bool closes;
    };
    const QString target = tempPath("closing.kavelo");
    for (const Case& c : {Case{UnsavedAnswer::cancel, std::nullopt, false},
                          Case{UnsavedAnswer::discard, std::nullopt, true}, Case{UnsavedAnswer::save, target, true},
                          Case{UnsavedAnswer::save, std::nullopt, false}}) {  // Save, then cancels its dialog
        // A new Studio per case, since a closed window or a saved project would no longer raise
        // the question.
        Studio s;
        s.window.show();
        s.edit(600);
        s.dialogs.answers.push_back(c.answer);
        // Queued only for Save, so a file dialog after Cancel or Discard finds an empty queue and
        // fails the test. In the last case the queued entry is nullopt: backing out of the save
        // dialog must also keep the window open.
        if (c.answer == UnsavedAnswer::save) s.dialogs.files.push_back(c.saveTo);
        EXPECT_EQ(s.window.close(), c.closes) << static_cast<int>(c.answer);
        EXPECT_EQ(s.dialogs.asked.first(), "unsaved:Untitled");
        // Even Discard leaves the edited value in the workspace; closing does not reset it.
        EXPECT_EQ(s.ws.settings().dpi, 600);
        if (c.saveTo) {
            EXPECT_TRUE(QFile::exists(*c.saveTo));
        }
    }
    // Nothing to lose: no question.
    Studio clean;
    clean.window.show();
    EXPECT_TRUE(clean.window.close());
    EXPECT_TRUE(clean.dialogs.asked.isEmpty());
}

TEST(HomePage, OpenAsksAboutUnsavedWorkAndFailuresChangeNothingButSayWhy) {
    const QString good = tempPath("good.kavelo");
    AppSettings stored;
    stored.dpi = 203;
    ProjectIo::save(stored, nullptr, good.toStdString());
    // Valid JSON, but a list and not an object, so parsing succeeds and the refusal has to come
    // from the project check. The notes file below fails earlier, as it is not JSON.
    const QString list = tempPath("config.json");
    writeText(list, "[1, 2, 3]");
    const QString text = tempPath("notes.kavelo");
    writeText(text, "hello, not json");

    Studio s;
    s.edit(600);
    // Cancel at the question: nothing asked further, nothing changes.
    s.dialogs.answers.push_back(UnsavedAnswer::cancel);
    EXPECT_FALSE(s.window.commands().open());
    EXPECT_EQ(s.dialogs.asked, QStringList{"unsaved:Untitled"});
    EXPECT_EQ(s.ws.settings().dpi, 600);

    // Discard, then a file that is not a project: the workspace and its state stay, the status says why.
    for (const QString& bad : {list, text, tempPath("missing.kavelo")}) {
        s.dialogs.answers.push_back(UnsavedAnswer::discard);
        s.dialogs.files.push_back(bad);
        EXPECT_FALSE(s.window.commands().open());
        EXPECT_EQ(s.ws.settings().dpi, 600);
        EXPECT_EQ(s.window.titleStateText(), "Untitled \u2014 not saved");
        EXPECT_FALSE(s.status().isEmpty()) << bad.toStdString();
    }
    s.dialogs.answers.push_back(UnsavedAnswer::discard);
    s.dialogs.files.push_back(list);
    s.window.commands().open();
    EXPECT_TRUE(s.status().startsWith("Not a Kavelo project: config.json")) << s.status().toStdString();

    // A cancelled dialog says nothing.
    s.window.statusBar()->clearMessage();
    s.dialogs.answers.push_back(UnsavedAnswer::discard);
    s.dialogs.files.push_back(std::nullopt);
    EXPECT_FALSE(s.window.commands().open());
    EXPECT_TRUE(s.status().isEmpty());

    s.dialogs.answers.push_back(UnsavedAnswer::discard);
    s.dialogs.files.push_back(good);
    EXPECT_TRUE(s.window.commands().open());
    EXPECT_EQ(s.ws.settings().dpi, 203);
    EXPECT_EQ(s.window.titleStateText(), "good.kavelo \u2014 saved");
    EXPECT_TRUE(s.dialogs.asked.last().startsWith("open:Open project:Kavelo Project (*.kavelo *.json)"));
}

TEST(HomePage, ExportsSaveWhatTheyMadeOrSayWhyNot) {
    Studio s;
    // PNG of the default workspace: the file scans back to the payload shown.
    const QString png = tempPath("code.png");
    // Decoding the written PNG checks the pixels, so a file that exists but holds the wrong symbol
    // still fails.
    s.dialogs.files.push_back(png);
    EXPECT_TRUE(s.window.commands().exportPng());
    EXPECT_TRUE(s.dialogs.asked.last().startsWith("save:code.png:PNG image (*.png)"));
    EXPECT_TRUE(s.status().startsWith("Saved code.png \u00b7 ")) << s.status().toStdString();
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(test::decodeImage(image), *s.ws.settings().data.resolve().payload);

    // Nothing to produce: no dialog, the reason in the status bar.
    s.bridge.update("mode", [](AppSettings a) {
        a.mode = AppMode::combo;
        return a;
    });
    const auto asked = s.dialogs.asked.size();
    EXPECT_FALSE(s.window.commands().exportSvg());
    EXPECT_EQ(s.dialogs.asked.size(), asked);
    EXPECT_EQ(s.status(), "SVG export is for a single symbol; the combined label has two.");

    // A file that cannot be written: the reason, and no file.
    const QString unwritable = tempPath("no-such-folder/label.pdf");
    s.dialogs.files.push_back(unwritable);
    EXPECT_FALSE(s.window.commands().exportPdf());
    EXPECT_TRUE(s.status().startsWith("Could not write")) << s.status().toStdString();
    EXPECT_FALSE(QFile::exists(unwritable));

    // A cancelled save dialog says nothing and writes nothing.
    s.window.statusBar()->clearMessage();
    s.dialogs.files.push_back(std::nullopt);
    EXPECT_FALSE(s.window.commands().exportPng());
    EXPECT_TRUE(s.status().isEmpty());
}

// A failed write must not count as a save: if the title went to "saved", closing would no longer
// warn about the edit to 600.
TEST(HomePage, SaveThatCannotWriteKeepsTheStateAndSaysWhy) {
    Studio s;
    s.edit(600);
    s.dialogs.files.push_back(tempPath("no-such-folder/design.kavelo"));
    EXPECT_FALSE(s.window.commands().save());
    EXPECT_EQ(s.window.titleStateText(), "Untitled \u2014 not saved");
    EXPECT_TRUE(s.status().startsWith("Could not write")) << s.status().toStdString();
}

// The clipboard carries two forms for different receivers: encoded bytes under image/png, checked
// by the PNG signature, and an image object, checked by scanning it back to the payload.
TEST(HomePage, CopyOffersThePngBytesAndAnImage) {
    Studio s;
    EXPECT_TRUE(s.window.commands().copyImage());
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    ASSERT_TRUE(mime->hasFormat("image/png"));
    EXPECT_TRUE(mime->data("image/png").startsWith("\x89PNG"));
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(test::decodeImage(image), *s.ws.settings().data.resolve().payload);
}

// The logo file need not exist, since only the stored path is checked. The first, cancelled pick
// must leave the path unset and the project unmodified.
TEST(HomePage, PickLogoStoresThePathAndACancelChangesNothing) {
    Studio s;
    s.dialogs.files.push_back(std::nullopt);
    EXPECT_FALSE(s.window.commands().pickLogo());
    EXPECT_FALSE(s.ws.settings().logoImagePath.has_value());
    EXPECT_FALSE(s.ws.projectMeta.state().dirty);
    s.dialogs.files.push_back(QString("/tmp/logo.png"));
    EXPECT_TRUE(s.window.commands().pickLogo());
    EXPECT_EQ(s.ws.settings().logoImagePath, "/tmp/logo.png");
    EXPECT_TRUE(s.dialogs.asked.last().contains("Image (*.png *.jpg *.jpeg)"));
}

TEST(HomePage, UndoAndRedoCoverATypingBurstAndStartAfreshOnOpen) {
    Studio s;
    s.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    // Widgets are found by object name, here "data.gtin" and "dpi"; renaming one in the window
    // breaks these lookups.
    auto* gtin = s.window.findChild<QLineEdit*>("data.gtin");
    ASSERT_NE(gtin, nullptr);
    const std::string original = s.ws.settings().data.gtin;
    gtin->setFocus();
    // Moves the cursor to the end without selecting, so the keys append to the number. The dpi
    // field below is selected whole instead, so typing 600 replaces 300.
    gtin->end(false);
    QTest::keyClicks(gtin, "999");
    EXPECT_EQ(s.ws.settings().data.gtin, original + "999");
    auto* dpi = s.window.findChild<QLineEdit*>("dpi");
    ASSERT_NE(dpi, nullptr);
    dpi->selectAll();
    QTest::keyClicks(dpi, "600");
    EXPECT_EQ(s.ws.settings().dpi, 600);
    // Six keystrokes give two steps: "999" in one field and "600" in the other.
    EXPECT_EQ(s.bridge.undoStack()->count(), 2);  // one step per field, not per keystroke

    // Ctrl+Z in the focused field undoes the workspace, not just the field's text.
    QTest::keyClick(dpi, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.ws.settings().dpi, 300);
    EXPECT_EQ(dpi->text(), "300");
    // The dpi step went with Ctrl+Z, so this undo reaches the GTIN burst and takes off all three
    // digits at once.
    s.window.findChild<QAction*>("undo")->trigger();
    EXPECT_EQ(s.ws.settings().data.gtin, original);
    EXPECT_EQ(gtin->text().toStdString(), original);
    EXPECT_EQ(s.window.titleStateText(), "Untitled \u2014 new");  // back to the record it started from
    // One redo brings back the GTIN step but not the dpi step, so the project saved below holds
    // 300, the value expected after the last undo.
    s.window.findChild<QAction*>("redo")->trigger();
    EXPECT_EQ(s.ws.settings().data.gtin, original + "999");
    EXPECT_EQ(s.window.titleStateText(), "Untitled \u2014 not saved");

    // Save, edit, undo: "saved" again.
    const QString saved = tempPath("undo.kavelo");
    s.dialogs.files.push_back(saved);
    ASSERT_TRUE(s.window.commands().save());
    s.edit(1200);
    EXPECT_EQ(s.window.titleStateText(), "undo.kavelo \u2014 edited");
    s.bridge.undoStack()->undo();
    EXPECT_EQ(s.window.titleStateText(), "undo.kavelo \u2014 saved");
    EXPECT_EQ(s.ws.settings().dpi, 300);

    // Open starts a fresh history.
    ASSERT_TRUE(s.window.commands().openPath(saved));
    EXPECT_FALSE(s.bridge.undoStack()->canUndo());
}

// Covers the two ways in besides the Open command: openPath() called directly, and a file dropped
// on the window.
TEST(HomePage, AProjectGivenAtStartOrDroppedOpensAndABadOneSaysWhyInTheStatusBar) {
    Studio s;
    const QString bad = tempPath("broken.kavelo");
    writeText(bad, "{\"data\": {\"serialize\": \"yes\"}}");
    EXPECT_FALSE(s.window.commands().openPath(bad));
    EXPECT_TRUE(s.status().contains("broken.kavelo")) << s.status().toStdString();
    EXPECT_EQ(s.window.titleStateText(), "Untitled \u2014 new");

    const QString good = tempPath("dropped.kavelo");
    AppSettings stored;
    stored.mode = AppMode::oneD;
    ProjectIo::save(stored, nullptr, good.toStdString());
    // The drag events keep a pointer to this object and do not copy it, so it has to outlive both
    // sendEvent calls.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(good)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&s.window, &enter);
    // The window has to accept the drag first; in a real drag, a refused enter means that no drop
    // arrives.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&s.window, &drop);
    // Lets the event loop run before the result is read, so the check does not depend on the open
    // finishing inside the drop handler.
    QTest::qWait(10);
    EXPECT_EQ(s.ws.settings().mode, AppMode::oneD);
    EXPECT_EQ(s.window.titleStateText(), "dropped.kavelo \u2014 saved");
}

// Collects the offenders in one list instead of stopping at the first, so a failure names every
// control that needs a label.
TEST(HomePage, EveryControlCanBeReachedWithTabAndHasAnAccessibleName) {
    Studio s;
    s.window.resize(1300, 900);
    s.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    QStringList unnamed;
    for (QWidget* w : s.window.findChildren<QWidget*>()) {
        if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        if (qobject_cast<QMenu*>(w)) continue;
        // Buttons are left to the next check, because their visible text can serve as the name;
        // one with neither text nor accessible name is reported. Other focusable widgets need an
        // accessible name of their own.
        if (w->accessibleName().isEmpty() && !qobject_cast<QAbstractButton*>(w))
            unnamed << w->metaObject()->className() + QString(":") + w->objectName();
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text().isEmpty() && b->accessibleName().isEmpty())
            unnamed << QString("button:") + b->objectName();
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();

    // Tab walks the inputs panel in order: the GTIN field comes after the mode popup.
    auto* mode = s.window.findChild<QComboBox*>("mode");
    auto* gtin = s.window.findChild<QLineEdit*>("data.gtin");
    ASSERT_TRUE(mode && gtin);
    mode->setFocus();
    bool reached = false;
    // The limit of ten keeps a broken tab order from looping for ever. Each Tab goes to whichever
    // widget has the focus at that moment, as with a real keyboard.
    for (int i = 0; i < 10 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget() == gtin;
    }
    EXPECT_TRUE(reached);
}

// A project with the label designer on and no layout of its own is arranged when the designer first
// draws it; that arrangement is the studio's, not an edit, so the project opens as saved.
TEST(HomePage, OpeningNeverMarksTheProjectEdited) {
    Studio s;
    s.window.resize(1100, 800);
    s.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    const QString path = tempPath("designer.kavelo");
    // The label is on but the file has no layout, so the designer has to supply one after the
    // open, which is the change that must not count as an edit.
    writeText(path, R"({"format": "Kavelo Project", "version": 1, "workspace": {"mode": "combo", "labelOn": true}})");
    ASSERT_TRUE(s.window.commands().openPath(path));
    // The designer writes its arrangement back once it is on screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.ws.labelSpec.state().el.empty(); }, 5000));
    // Handles events still pending after the layout appeared, so a late change to the title or
    // undo stack would be seen by the checks below.
    QApplication::processEvents();
    EXPECT_EQ(s.window.titleStateText(), "designer.kavelo \u2014 saved");
    EXPECT_FALSE(s.window.isWindowModified());
    EXPECT_FALSE(s.bridge.undoStack()->canUndo());

    // A real edit afterwards still counts, and undoing it returns to the saved project.
    s.edit(600);
    EXPECT_EQ(s.window.titleStateText(), "designer.kavelo \u2014 edited");
    s.bridge.undoStack()->undo();
    EXPECT_EQ(s.window.titleStateText(), "designer.kavelo \u2014 saved");
}

// What was read as a default instead of the file's value is said, and stays until the next command;
// so does a refused file.
TEST(HomePage, AnOpenWithReplacedValuesOrAFailureSaysSoUntilTheNextCommand) {
    // Follows the status text through replaced values, a clean open and a refused file. Commands
    // meant to clear it are triggered through their actions, as a click would do.
    Studio s;
    const QString path = tempPath("crate.kavelo");
    // Three values are odd but two are reported: "bogusMode" and "abc" cannot be used, while the
    // string "0.4" is not counted as replaced. dpi then falls back to the default checked below.
    writeText(path, R"({"workspace": {"mode": "bogusMode"}, "print": {"dpi": "abc", "xDimensionMm": "0.4"}})");
    ASSERT_TRUE(s.window.commands().openPath(path));
    EXPECT_EQ(s.status(),
              "Opened with 2 values replaced by defaults: workspace.mode \"bogusMode\", print.dpi \"abc\".");
    EXPECT_EQ(s.ws.settings().dpi, AppSettings{}.dpi);
    EXPECT_EQ(s.window.titleStateText(), "crate.kavelo \u2014 saved");
    s.window.command("theme")->trigger();
    EXPECT_TRUE(s.status().isEmpty()) << s.status().toStdString();

    // A list is not unwrapped, so [300] is replaced although it contains a number. With one value
    // the message changes to the singular.
    writeText(path, R"({"print": {"dpi": [300]}})");
    ASSERT_TRUE(s.window.commands().openPath(path));
    EXPECT_EQ(s.status(), "Opened with 1 value replaced by its default: print.dpi [300].");

    const QString clean = tempPath("clean.kavelo");
    ProjectIo::save(AppSettings{}, nullptr, clean.toStdString());
    ASSERT_TRUE(s.window.commands().openPath(clean));
    EXPECT_EQ(s.status(), "Opened clean.kavelo");

    const QString bad = tempPath("broken.kavelo");
    writeText(bad, "[1, 2]");
    EXPECT_FALSE(s.window.commands().openPath(bad));
    EXPECT_TRUE(s.status().startsWith("Not a Kavelo project: broken.kavelo")) << s.status().toStdString();
    s.dialogs.files.push_back(std::nullopt);
    s.window.command("open")->trigger();  // the next command, even one that is cancelled
    EXPECT_TRUE(s.status().isEmpty()) << s.status().toStdString();
}

// SVG holds one symbol: where there is none to write, the toolbar button and the menu entry are
// disabled and say why, in the words of the export itself.
TEST(HomePage, SvgIsDisabledWithTheExportsReasonWhenThereIsNothingToWrite) {
    // A new workspace can be exported as SVG, so both actions start enabled and the loop has to
    // turn them off and on again.
    Studio s;
    QAction* button = s.window.command("svg");
    QAction* entry = s.window.findChild<QAction*>("exportSvg");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(entry->isEnabled());
    // Combined mode, which refuses SVG, comes first, and twoD comes last because the final check
    // expects the button to be enabled again.
    for (AppMode mode : {AppMode::combo, AppMode::twoDSerial, AppMode::twoD}) {
        SCOPED_TRACE(std::string(name(mode)));
        s.bridge.update("mode", [mode](AppSettings a) {
            a.mode = mode;
            return a;
        });
        QApplication::processEvents();
        // The expected state and reason come from the export itself, so the button, the menu entry
        // and the export cannot drift apart unnoticed.
        const ExportPlan plan = ExportActions::exportSvg(s.ws.settings());
        EXPECT_EQ(button->isEnabled(), plan.produced());
        EXPECT_EQ(entry->isEnabled(), plan.produced());
        if (!plan.produced()) {
            EXPECT_EQ(button->toolTip(), QString::fromStdString(plan.reason));
            EXPECT_EQ(entry->toolTip(), QString::fromStdString(plan.reason));
        }
    }
    EXPECT_TRUE(button->isEnabled());
}

// Without a project file the PNG suggestion is "code.png"; once saved as crate.kavelo, the project
// lends its base name and each command adds its own extension.
TEST(HomePage, SaveDialogsSuggestTheProjectsName) {
    Studio s;
    s.dialogs.files.push_back(std::nullopt);
    EXPECT_FALSE(s.window.commands().exportPng());
    EXPECT_TRUE(s.dialogs.asked.last().startsWith("save:code.png:")) << s.dialogs.asked.last().toStdString();

    const QString path = tempPath("crate.kavelo");
    s.dialogs.files.push_back(path);
    ASSERT_TRUE(s.window.commands().saveAs());
    // Member pointers let one loop run four commands. Each dialog is cancelled, so the commands
    // return false, write nothing and leave the project named crate for the next round.
    for (auto [command, suggested] :
         {std::pair{&StudioCommands::exportPng, "crate.png"}, std::pair{&StudioCommands::exportSvg, "crate.svg"},
          std::pair{&StudioCommands::exportPdf, "crate.pdf"}, std::pair{&StudioCommands::saveAs, "crate.kavelo"}}) {
        s.dialogs.files.push_back(std::nullopt);
        EXPECT_FALSE((s.window.commands().*command)());
        EXPECT_TRUE(s.dialogs.asked.last().startsWith(QString("save:") + suggested + ":"))
            << s.dialogs.asked.last().toStdString();
    }
}

// Each answer to the unsaved-work question can be given from the keyboard.
TEST(HomePage, TheUnsavedWorkQuestionAnswersByMnemonic) {
    for (auto [key, button] : {std::pair{Qt::Key_S, QMessageBox::Save}, std::pair{Qt::Key_D, QMessageBox::Discard},
                               std::pair{Qt::Key_C, QMessageBox::Cancel}}) {
        // The box is created without a parent, so the unique_ptr has to delete it. The ampersand
        // in the name is deliberate: it is also Qt's mnemonic marker, and the name must still
        // appear whole in the text.
        std::unique_ptr<QMessageBox> box(unsavedQuestion(nullptr, "R&D.kavelo"));
        box->show();
        box->activateWindow();
        // Shortcuts reach only the active window, so a key sent earlier could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
        QTest::keyClick(box.get(), key, Qt::AltModifier);
        // A button answers its mnemonic with an animated click.
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->clickedButton() != nullptr; }, 2000)) << char(key);
        EXPECT_EQ(box->clickedButton(), box->button(button)) << char(key);
        EXPECT_TRUE(box->text().contains("R&D.kavelo"));
    }
}

}  // namespace
}  // namespace kavelo::ui
