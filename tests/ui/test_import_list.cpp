#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QUrl>
#include <deque>

#include "ui/home_page.h"
#include "ui/import_list_dialog.h"
#include "ui/store_bridge.h"
#include "ui/support/ui_test_support.h"
#include "ui/views/serialization_log.h"

namespace kavelo::ui {
namespace {

// Answers the file dialogs from a script and records what was asked.
class ScriptedDialogs : public Dialogs {
public:
    std::deque<std::optional<QString>> files;
    QStringList asked;

    std::optional<QString> openFile(QWidget*, const QString& title, const FileTypes& types) override {
        asked << title + ":" + filterFor(types);
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const FileTypes&) override {
        ADD_FAILURE() << "unexpected save dialog";
        return std::nullopt;
    }
    UnsavedAnswer askUnsaved(QWidget*, const QString&) override { return UnsavedAnswer::cancel; }
};

struct Studio {
    Studio() : bridge(ws), window(bridge, dialogs, false) {
        // A GS1 run of the default GTIN, counted from 6789.
        bridge.update("mode", [](const AppSettings& s) {
            AppSettings out = s;
            out.data.serialize = true;
            out.mode = AppMode::twoDSerial;
            return out;
        });
        bridge.undoStack()->clear();
    }
    Workspace ws;
    StoreBridge bridge;
    ScriptedDialogs dialogs;
    HomePage window;
    QTemporaryDir dir;

    QString write(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    ImportListDialog* dialog() const { return window.findChild<ImportListDialog*>(); }
    std::vector<std::string> log() const { return *ws.serialLog.get(); }
    QStringList logRows() const {
        auto* list = window.findChild<SerializationLog*>()->list();
        QStringList rows;
        for (int i = 0; i < list->model()->rowCount(); ++i)
            rows << list->model()->index(i, 0).data(Qt::DisplayRole).toString();
        return rows;
    }
};

QStringList headers(const QTableWidget* t) {
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c) out << t->horizontalHeaderItem(c)->text();
    return out;
}

// The list is read and checked on a worker: what the dialog shows is complete once it is no longer busy.
ImportListDialog* checked(ImportListDialog* d) {
    EXPECT_TRUE(QTest::qWaitFor([d] { return !d->busy(); }, 30000));
    return d;
}

QString cell(const QTableWidget* t, int r, int c) {
    return t->item(r, c) ? t->item(r, c)->text() : QString();
}

TEST(ImportList, ShowsTheListAsReadThenUseItMakesTheRunFollowItInOneUndoStep) {
    Studio s;
    const QString path = s.write("serials.csv", "serial;17\nA100;261231\nA101;261231\nA102;270131\n");
    ImportListDialog* d = checked(showImportList(&s.window, s.bridge, path));

    EXPECT_EQ(d->separatorText(), "Semicolon");
    EXPECT_TRUE(d->headerText().startsWith("Yes"));
    EXPECT_EQ(d->countText(), "3 rows");
    EXPECT_EQ(headers(d->table()), QStringList({"serial (AI 21)", "AI 17 Expiry date"}));
    ASSERT_EQ(d->table()->rowCount(), 3);
    EXPECT_EQ(cell(d->table(), 0, 0), "A100");
    EXPECT_EQ(cell(d->table(), 2, 1), "270131");
    // Rows are numbered by their line in the file, as problems name them.
    EXPECT_EQ(d->table()->verticalHeaderItem(0)->text(), "2");
    EXPECT_TRUE(d->useButton()->isEnabled());
    EXPECT_EQ(d->problemsText(), "\u2713 Every row can be printed.");

    const std::vector<std::string> counted = s.log();
    QTest::mouseClick(d->useButton(), Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_EQ(s.ws.settings().serialSource, SerialSource::list);
    EXPECT_EQ(s.ws.settings().listPath, path.toStdString());
    const std::vector<std::string> listed = s.log();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_NE(listed[0].find("A100"), std::string::npos) << listed[0];
    EXPECT_NE(listed[0].find("261231"), std::string::npos) << listed[0];
    EXPECT_NE(listed[2].find("A102"), std::string::npos) << listed[2];
    const QStringList rows = s.logRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[1].contains("A101")) << rows[1].toStdString();

    // The Serialization section names the list and offers the way back.
    auto* line = s.window.findChild<QLabel*>("batch.list.line");
    EXPECT_EQ(line->text(), "Items from serials.csv \u2014 3 items");
    auto* useCounter = s.window.findChild<QPushButton*>("batch.useCounter");
    ASSERT_TRUE(useCounter->isVisibleTo(&s.window));
    // The file gives the serials and the count: the counter's fields step aside.
    EXPECT_FALSE(s.window.findChild<QWidget*>("batch.serial")->isVisibleTo(&s.window));

    EXPECT_EQ(s.bridge.undoStack()->count(), 1);
    EXPECT_EQ(s.bridge.undoStack()->undoText(), "Import list");
    s.bridge.undoStack()->undo();
    EXPECT_EQ(s.ws.settings().serialSource, SerialSource::counter);
    EXPECT_EQ(s.log(), counted);
    s.bridge.undoStack()->redo();

    QTest::mouseClick(useCounter, Qt::LeftButton);
    EXPECT_EQ(s.ws.settings().serialSource, SerialSource::counter);
    EXPECT_EQ(s.bridge.undoStack()->undoText(), "Use counter");
    EXPECT_EQ(s.log(), counted);
    EXPECT_FALSE(useCounter->isVisibleTo(&s.window));
    EXPECT_TRUE(s.window.findChild<QWidget*>("batch.serial")->isVisibleTo(&s.window));
}

TEST(ImportList, CancelChangesNothing) {
    Studio s;
    ImportListDialog* d = checked(showImportList(&s.window, s.bridge, s.write("one.txt", "S1\nS2\n")));
    EXPECT_EQ(d->separatorText(), "None \u2014 one value per line");
    EXPECT_TRUE(d->headerText().startsWith("No"));
    EXPECT_EQ(headers(d->table()), QStringList({"serial (AI 21)"}));
    d->reject();
    EXPECT_EQ(s.ws.settings().serialSource, SerialSource::counter);
    EXPECT_FALSE(s.ws.settings().listPath);
    EXPECT_EQ(s.bridge.undoStack()->count(), 0);
}

TEST(ImportList, ARefusedListShowsItsFirstProblemsAndHowManyMore) {
    Studio s;
    // Seven rows repeat the first one's serial: seven problems, each naming its line.
    const QString path = s.write("dupes.csv", "serial\nX1\nX1\nX1\nX1\nX1\nX1\nX1\nX1\nX2\nX3\n");
    ImportListDialog* d = checked(showImportList(&s.window, s.bridge, path));
    EXPECT_EQ(d->countText(), "10 rows (the first 8 shown)");
    EXPECT_EQ(d->table()->rowCount(), ImportListDialog::kShownRows);
    const QStringList lines = d->problemsText().split('\n');
    ASSERT_EQ(lines.size(), 1 + ImportListDialog::kShownProblems + 1) << d->problemsText().toStdString();
    EXPECT_TRUE(lines[0].startsWith("7 problems")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("dupes.csv:3: ")) << lines[1].toStdString();
    EXPECT_EQ(lines.last(), "and 2 more");

    // A file that cannot be read cannot be used.
    ImportListDialog* missing = checked(showImportList(&s.window, s.bridge, s.dir.filePath("gone.csv")));
    EXPECT_FALSE(missing->useButton()->isEnabled());
    EXPECT_TRUE(missing->problemsText().contains("gone.csv")) << missing->problemsText().toStdString();
}

TEST(ImportList, AListTurnsASingleSymbolIntoARun) {
    Studio s;
    s.bridge.update("mode", [](const AppSettings& a) {
        AppSettings out = a;
        out.mode = AppMode::oneD;
        return out;
    });
    ImportListDialog* d = checked(showImportList(&s.window, s.bridge, s.write("one.txt", "S1\nS2\n")));
    QTest::mouseClick(d->useButton(), Qt::LeftButton);
    EXPECT_EQ(s.ws.settings().mode, AppMode::oneDSerial);
    EXPECT_EQ(s.log().size(), 2u);
}

TEST(ImportList, FileMenuSectionButtonAndADropOpenTheDialog) {
    Studio s;
    const QString path = s.write("drop.tsv", "serial\tgtin\nZ1\t80614141123458\n");

    // File → Import list… asks for a list file, then shows it.
    s.dialogs.files.push_back(path);
    s.window.findChild<QAction*>("importList")->trigger();
    EXPECT_EQ(s.dialogs.asked.last(), "Import list:Lists (*.csv *.tsv *.txt)");
    ASSERT_TRUE(s.dialog());
    checked(s.dialog());
    EXPECT_EQ(s.dialog()->separatorText(), "Tab");
    EXPECT_EQ(headers(s.dialog()->table()), QStringList({"serial (AI 21)", "GTIN (AI 01)"}));
    s.dialog()->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(s.dialog());

    // The section's button, cancelled at the file dialog: nothing opens.
    s.dialogs.files.push_back(std::nullopt);
    QTest::mouseClick(s.window.findChild<QPushButton*>("batch.importList"), Qt::LeftButton);
    EXPECT_EQ(s.dialogs.asked.size(), 2);
    EXPECT_FALSE(s.dialog());

    // A dropped list is accepted and opens the same dialog once the drop is over.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&s.window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&s.window, &drop);
    EXPECT_FALSE(s.dialog());
    QCoreApplication::processEvents();
    ASSERT_TRUE(s.dialog());
    EXPECT_EQ(checked(s.dialog())->countText(), "1 row");

    // Anything else is not taken for a list.
    QMimeData image;
    image.setUrls({QUrl::fromLocalFile(s.write("logo.png", "x"))});
    QDragEnterEvent other(QPoint(10, 10), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    other.setAccepted(false);
    QApplication::sendEvent(&s.window, &other);
    EXPECT_FALSE(other.isAccepted());
}

}  // namespace
}  // namespace kavelo::ui
