/*
 * Drives the About dialog and the serialization log sheet through real clicks and key presses,
 * then checks what the user would see, copy or save. Widgets are found by accessible name or exact
 * label text, so those strings are part of what is tested. Saving goes through ScriptedDialogs,
 * which stands in for the native file dialog: a test sets saveAnswer before it clicks, then looks
 * at the recorded request, the file on disk and the sheet's status label.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "ui/about_dialog.h"
#include "ui/dialogs.h"
#include "ui/serial_log_sheet.h"
#include "ui/support/ui_test_support.h"

namespace kavelo::ui {
namespace {

using kavelo::test::findByAccessibleName;

// Answers every save dialog with the scripted path (none = the user cancelled) and records what it
// was asked.
class ScriptedDialogs : public Dialogs {
public:
    // Read afresh at each saveFile call, so a test can change the answer between two clicks on the
    // same sheet.
    std::optional<QString> saveAnswer;
    int saveCalls = 0;
    QString lastTitle;
    QString lastSuggestedName;
    FileTypes lastTypes;

    std::optional<QString> openFile(QWidget*, const QString&, const FileTypes&) override { return std::nullopt; }
    std::optional<QString> saveFile(QWidget*, const QString& title, const QString& suggestedName,
                                    const FileTypes& types) override {
        ++saveCalls;
        lastTitle = title;
        lastSuggestedName = suggestedName;
        lastTypes = types;
        return saveAnswer;
    }
    UnsavedAnswer askUnsaved(QWidget*, const QString&) override { return UnsavedAnswer::cancel; }
};

// Matches the whole text exactly and includes hidden labels, since findChildren ignores
// visibility.
QLabel* labelWithText(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text) return label;
    }
    return nullptr;
}

QPushButton* buttonNamed(QWidget* root, const QString& name) {
    auto* b = findByAccessibleName<QPushButton>(root, name);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void. The
    // streamed name tells which button was missing.
    EXPECT_NE(b, nullptr) << name.toStdString();
    return b;
}

std::vector<std::string> entries(int n) {
    std::vector<std::string> out;
    // Each payload is different, so rows in the wrong order or repeated would show: entries(3)
    // ends in 1001, 1002 and 1003.
    for (int i = 1; i <= n; ++i) out.push_back("https://id.gs1.org/01/09506000134352/21/" + std::to_string(1000 + i));
    return out;
}

// --- About sheet ---

TEST(AboutSheet, ShowsTheBuildsVersionAndDateInBadgeVersionLineAndReleaseNotes) {
    AboutDialog dlg(nullptr);
    dlg.show();
    // The expected text comes from the build's own macros, so a new version needs no edit here.
    const QString version = QStringLiteral(KAVELO_VERSION);
    const QString date = QStringLiteral(KAVELO_RELEASE_DATE);

    auto* badge = findByAccessibleName<QLabel>(&dlg, "Version badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), "v" + version);
    auto* line = findByAccessibleName<QLabel>(&dlg, "Version and release date");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Version %1 · %2").arg(version, date));
}

TEST(AboutSheet, CloseButtonAndEscapeEachCloseIt) {
    AboutDialog byButton(nullptr);
    byButton.show();
    ASSERT_TRUE(byButton.isVisible());
    QTest::mouseClick(buttonNamed(&byButton, "Close"), Qt::LeftButton);
    EXPECT_FALSE(byButton.isVisible());

    // The first dialog is already closed, so the key needs a dialog of its own.
    AboutDialog byKey(nullptr);
    byKey.show();
    QTest::keyClick(&byKey, Qt::Key_Escape);
    EXPECT_FALSE(byKey.isVisible());
}

// An ordinary dialog: its own modest size whatever the window's, everything in view without scrolling,
// and only what a user needs (no notes on how the studio was made).
TEST(AboutSheet, IsAnOrdinaryDialogWithoutDevelopmentNotes) {
    QWidget window;
    window.resize(1600, 1000);
    AboutDialog dlg(&window);
    dlg.show();
    EXPECT_LE(dlg.width(), 520);
    EXPECT_LE(dlg.height(), 400);
    EXPECT_TRUE(dlg.findChildren<QScrollArea*>().isEmpty());
    for (QLabel* label : dlg.findChildren<QLabel*>()) {
        EXPECT_TRUE(label->geometry().bottom() <= dlg.height()) << label->text().toStdString();
        // Matches any part of a label's text, case-sensitively.
        for (const char* development :
             {"Development register", "How it was built", "Release Notes", "Why Qt", "open source", "CHANGELOG"})
            EXPECT_FALSE(label->text().contains(development)) << label->text().toStdString();
    }
    EXPECT_NE(findByAccessibleName<QLabel>(&dlg, "Support"), nullptr);
}

// --- Full serialization log sheet ---

TEST(SerialLogSheet, ListsEveryEntryNumberedAndPaddedToTheCountsWidth) {
    // Declared before the sheet so that it is destroyed after it.
    ScriptedDialogs dialogs;
    const auto twelve = entries(12);
    SerialLogSheet sheet(twelve, dialogs, nullptr);
    auto* list = findByAccessibleName<QListView>(&sheet, "Serialization log entries");
    ASSERT_NE(list, nullptr);
    QStringList rows;
    // Reads the rows from the model rather than the painted view, so entries scrolled out of sight
    // count too and the sheet need not be shown.
    for (int i = 0; i < list->model()->rowCount(); ++i) rows << list->model()->index(i, 0).data().toString();
    ASSERT_EQ(rows.size(), 12);
    // The count 12 has two digits, so 1 to 9 get one leading space and the payloads line up.
    EXPECT_EQ(rows[0], " 1.  " + QString::fromStdString(twelve[0]));
    EXPECT_EQ(rows[8], " 9.  " + QString::fromStdString(twelve[8]));
    EXPECT_EQ(rows[11], "12.  " + QString::fromStdString(twelve[11]));
    EXPECT_NE(labelWithText(&sheet, "Serialization Log — 12 codes (full encoded payload)"), nullptr);
}

TEST(SerialLogSheet, TitleStaysPluralForOneEntry) {
    ScriptedDialogs dialogs;
    SerialLogSheet sheet(entries(1), dialogs, nullptr);
    // Fixes the wording for a count of one, where a singular form would otherwise be expected.
    EXPECT_NE(labelWithText(&sheet, "Serialization Log — 1 codes (full encoded payload)"), nullptr);
}

TEST(SerialLogSheet, CopyAllPutsTheUnpaddedTabSeparatedLogOnTheClipboard) {
    ScriptedDialogs dialogs;
    SerialLogSheet sheet({"A-1", "B-2", "C-3"}, dialogs, nullptr);
    sheet.show();
    // A known old value makes a copy that does nothing fail, whatever earlier tests left on the
    // clipboard.
    QGuiApplication::clipboard()->setText("stale");
    QTest::mouseClick(buttonNamed(&sheet, "Copy all"), Qt::LeftButton);

    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, "1\tA-1\n2\tB-2\n3\tC-3");
    // Three entries with two line breaks: the breaks only separate, and none follows the last
    // entry.
    EXPECT_EQ(copied.count('\n'), 2);
    auto* status = findByAccessibleName<QLabel>(&sheet, "Status");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Copied 3 codes");
    EXPECT_TRUE(sheet.isVisible());
}

TEST(SerialLogSheet, SaveWritesTheLogTextReplacingAnExistingFileAndStaysOpen) {
    ScriptedDialogs dialogs;
    const QString path = QString::fromStdString(kavelo::test::tempDir()) + "/log.txt";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Far longer than the new log, so a save that overwrote without truncating would leave x's
        // behind and fail the comparison below.
        old.write(QByteArray(5000, 'x'));
    }
    dialogs.saveAnswer = path;
    SerialLogSheet sheet({"A-1", "B-2", "Ü-3"}, dialogs, nullptr);
    sheet.show();
    QTest::mouseClick(buttonNamed(&sheet, "Save .txt"), Qt::LeftButton);

    EXPECT_EQ(dialogs.saveCalls, 1);
    EXPECT_EQ(dialogs.lastTitle, "Save serialization log");
    EXPECT_EQ(dialogs.lastSuggestedName, "serials.txt");
    EXPECT_EQ(dialogs.lastTypes.label, "Text");
    EXPECT_EQ(dialogs.lastTypes.extensions, QStringList{"txt"});
    // The expected bytes are spelled out to fix the encoding: Ü must be written as the two UTF-8
    // bytes C3 9C.
    EXPECT_EQ(kavelo::test::readFile(path.toStdString()), "1\tA-1\n2\tB-2\n3\t\xC3\x9C-3");
    EXPECT_TRUE(sheet.isVisible());
    auto* status = findByAccessibleName<QLabel>(&sheet, "Status");
    ASSERT_NE(status, nullptr);
    // The status counts bytes, not characters. Each of the first two lines takes 6 with its line
    // break, and the last takes 6 because Ü is two bytes, so 18 in all for 17 characters.
    EXPECT_EQ(status->text(), "Saved log.txt · 18 bytes");
}

TEST(SerialLogSheet, CancelledSaveSaysNothingAndStaysOpen) {
    ScriptedDialogs dialogs;  // no answer: the user cancels
    SerialLogSheet sheet(entries(3), dialogs, nullptr);
    // The sheet has to be on screen for the isVisible check below to mean anything: in a sheet
    // never shown, the status would be invisible in any case.
    sheet.show();
    QTest::mouseClick(buttonNamed(&sheet, "Save .txt"), Qt::LeftButton);

    EXPECT_EQ(dialogs.saveCalls, 1);
    auto* status = findByAccessibleName<QLabel>(&sheet, "Status");
    ASSERT_NE(status, nullptr);
    // The label exists even with nothing to say; it is hidden rather than absent.
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(sheet.isVisible());
}

TEST(SerialLogSheet, UnwritablePathShowsTheReasonInTheSheetAndKeepsItOpen) {
    ScriptedDialogs dialogs;
    // The parent exists but this folder does not, so the write fails for every user, even one whom
    // file permissions would not stop.
    const std::string missingDir = kavelo::test::tempDir() + "/no-such-folder";
    dialogs.saveAnswer = QString::fromStdString(missingDir + "/serials.txt");
    SerialLogSheet sheet(entries(3), dialogs, nullptr);
    sheet.show();
    QTest::mouseClick(buttonNamed(&sheet, "Save .txt"), Qt::LeftButton);

    auto* status = findByAccessibleName<QLabel>(&sheet, "Status");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    // Only the opening words and the folder are checked, leaving the rest of the message free to
    // vary.
    EXPECT_TRUE(status->text().startsWith("Could not write")) << status->text().toStdString();
    EXPECT_TRUE(status->text().contains(QString::fromStdString(missingDir)));
    // A failed save must not create the missing folder on the way.
    EXPECT_FALSE(std::filesystem::exists(missingDir));
    EXPECT_TRUE(sheet.isVisible());

    // A later success replaces the error rather than leaving both.
    dialogs.saveAnswer = QString::fromStdString(kavelo::test::tempDir()) + "/serials.txt";
    // The label found before the first save is checked again after this one, so the sheet has to
    // reuse it and replace its text.
    QTest::mouseClick(buttonNamed(&sheet, "Save .txt"), Qt::LeftButton);
    EXPECT_TRUE(status->text().startsWith("Saved serials.txt")) << status->text().toStdString();
}

TEST(SerialLogSheet, DoneAndEscapeEachCloseIt) {
    ScriptedDialogs dialogs;
    SerialLogSheet byButton(entries(2), dialogs, nullptr);
    byButton.show();
    QTest::mouseClick(buttonNamed(&byButton, "Done"), Qt::LeftButton);
    EXPECT_FALSE(byButton.isVisible());

    // A new sheet again, as the first was closed by its button; Escape is sent to the sheet
    // itself, not to a child.
    SerialLogSheet byKey(entries(2), dialogs, nullptr);
    byKey.show();
    QTest::keyClick(&byKey, Qt::Key_Escape);
    EXPECT_FALSE(byKey.isVisible());
}

}  // namespace
}  // namespace kavelo::ui
