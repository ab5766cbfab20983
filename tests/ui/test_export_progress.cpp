// Export PDF of a long run and the print record.
//
// Export PDF of a long run: the file is written on a worker while a progress dialog with Cancel shows;
// Cancel leaves the file that was there untouched, and a finished export says what it saved.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include "core/state/workspace.h"
#include "support/test_support.h"
#include "ui/dialogs.h"
#include "ui/store_bridge.h"
#include "ui/studio_commands.h"

namespace kavelo::ui {
namespace {

class SavingDialogs : public Dialogs {
public:
    std::optional<QString> savePath;
    std::optional<QString> openFile(QWidget*, const QString&, const FileTypes&) override { return std::nullopt; }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const FileTypes&) override {
        return savePath;
    }
    UnsavedAnswer askUnsaved(QWidget*, const QString&) override { return UnsavedAnswer::cancel; }
};

struct Studio {
    explicit Studio(AppSettings initial) : ws(std::move(initial)), bridge(ws), commands(bridge, dialogs, &window) {
        QObject::connect(&commands, &StudioCommands::message, [this](const QString& m) { messages << m; });
    }
    Workspace ws;
    StoreBridge bridge;
    SavingDialogs dialogs;
    QWidget window;
    StudioCommands commands;
    QStringList messages;
};

AppSettings longRun() {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.batchCount = 6000;
    return s;
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Watches for the export's progress dialog while the export runs; presses its Cancel when asked to.
class ProgressWatcher {
public:
    ProgressWatcher(QWidget& window, bool pressCancel) {
        QObject::connect(&timer_, &QTimer::timeout, [this, &window, pressCancel] {
            for (QProgressDialog* dialog : window.findChildren<QProgressDialog*>()) {
                if (!dialog->isVisible()) continue;
                seen = true;
                maximum = std::max(maximum, dialog->maximum());
                if (pressCancel)
                    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                        if (button->text() == "Cancel") button->click();
            }
        });
        timer_.start(20);
    }
    bool seen = false;
    int maximum = 0;

private:
    QTimer timer_;
};

TEST(ExportProgress, CancelLeavesTheOldFileAndSaysSo) {
    Studio studio(longRun());
    const QString path = QString::fromStdString(test::tempDir()) + "/batch.pdf";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the last good run");
    }
    studio.dialogs.savePath = path;
    ProgressWatcher watcher(studio.window, true);
    EXPECT_FALSE(studio.commands.exportPdf());
    EXPECT_TRUE(watcher.seen) << "a long export shows its progress";
    EXPECT_EQ(studio.messages.value(0), "Export cancelled; batch.pdf was not written.");
    EXPECT_EQ(contentOf(path), "the last good run");
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"batch.pdf"});
}

TEST(ExportProgress, AFinishedExportReplacesTheFileWhole) {
    Studio studio(longRun());
    const QString path = QString::fromStdString(test::tempDir()) + "/batch.pdf";
    studio.dialogs.savePath = path;
    ProgressWatcher watcher(studio.window, false);
    EXPECT_TRUE(studio.commands.exportPdf());
    EXPECT_TRUE(watcher.seen);
    EXPECT_GT(watcher.maximum, 1) << "the dialog counts the run's pages";
    const QByteArray pdf = contentOf(path);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    ASSERT_EQ(studio.messages.size(), 1);
    EXPECT_TRUE(studio.messages[0].startsWith("Saved batch.pdf \u00b7 ")) << studio.messages[0].toStdString();
}

// Save Log… writes the record kavelo-cli log --csv writes: a row per item with its AIs, its exact
// payload and where it prints; a refused run writes nothing and says why.
TEST(SaveLog, WritesTheRecordOfWhatPrints) {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.batchCount = 3;
    s.data.serial = "A7";
    Studio studio(s);
    const QString path = QString::fromStdString(test::tempDir()) + "/log.csv";
    studio.dialogs.savePath = path;
    ASSERT_TRUE(studio.commands.saveLog()) << studio.messages.join("\n").toStdString();
    const QList<QByteArray> lines = contentOf(path).split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "item,01,21,qrCode,page,x_mm,y_mm\r");
    EXPECT_TRUE(lines[1].startsWith("1,80614141123458,A7,https://id.gs1.org/01/80614141123458/21/A7,1,"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[3].startsWith("3,80614141123458,A9,")) << lines[3].toStdString();

    studio.ws.appController.update([](const AppSettings& a) {
        AppSettings b = a;
        b.data.serial = "A7\x01";
        return b;
    });
    studio.messages.clear();
    QFile::remove(path);
    EXPECT_FALSE(studio.commands.saveLog());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(studio.messages.size(), 1);
}

// While a large run is being rebuilt the workspace still holds the last run; its record is not saved
// as the current one.
TEST(SaveLog, WaitsForARunThatIsStillBeingBuilt) {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.batchCount = 3;
    Studio studio(s);
    studio.ws.deferRunsWhen([](const AppSettings&) { return true; });
    studio.ws.appController.update([](const AppSettings& a) {
        AppSettings b = a;
        b.data.serial = "B1";
        return b;
    });
    ASSERT_TRUE(studio.ws.runPending());
    const QString path = QString::fromStdString(test::tempDir()) + "/log.csv";
    studio.dialogs.savePath = path;
    EXPECT_FALSE(studio.commands.saveLog());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(studio.messages.value(0), "The run is still being updated; save the log when it is ready.");
}

}  // namespace
}  // namespace kavelo::ui
