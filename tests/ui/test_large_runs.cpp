// Runs of up to 100,000 codes in the studio: the run is built off the UI thread and the views keep
// the last one meanwhile, long runs are browsed by page number, listed rows print their own data, a
// refused list says why, and reading a long list can be cancelled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "core/compose/batch_build.h"
#include "core/model/label_spec.h"
#include "core/state/workspace.h"
#include "ui/controls/page_tabs.h"
#include "ui/dialogs.h"
#include "ui/home_page.h"
#include "ui/import_list_dialog.h"
#include "ui/store_bridge.h"
#include "ui/support/ui_test_support.h"
#include "ui/views/batch_page_view.h"
#include "ui/views/label_sheet_view.h"
#include "ui/views/page_jump.h"
#include "ui/views/preview_batch.h"
#include "ui/views/preview_pane.h"
#include "ui/views/scan_check.h"
#include "ui/views/serialization_log.h"

namespace kavelo::ui {
namespace {

AppSettings runOf(AppMode mode, int count) {
    AppSettings s;
    s.mode = mode;
    s.data.serialize = true;
    s.batchCount = count;
    return s;
}

std::string firstSerial(const Workspace& ws) {
    const auto run = ws.batch.get();
    return *run && !(*run)->items.empty() ? (*run)->items.front().serial() : std::string();
}

// Waits for the bridge's worker to hand in the run of the current settings.
bool settled(const Workspace& ws) {
    return QTest::qWaitFor([&ws] { return !ws.runPending(); }, 60000);
}

void editSerial(StoreBridge& bridge, const std::string& serial) {
    bridge.update("data.serial", [serial](const AppSettings& s) {
        AppSettings out = s;
        out.data.serial = serial;
        return out;
    });
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

// One value a line: serials S0000001 … for a run of `rows` items.
QByteArray serialList(int rows) {
    QByteArray text;
    text.reserve(rows * 9);
    for (int i = 1; i <= rows; ++i) text += QByteArray::number(i).rightJustified(7, '0').prepend('S') + '\n';
    return text;
}

TEST(LargeRuns, AStaleRunIsNeverShownAfterANewerEditAndTheLastRunStaysMeanwhile) {
    AppSettings initial = runOf(AppMode::twoDSerial, 40);
    initial.data.serial = "A1";
    Workspace ws(initial);
    StoreBridge bridge(ws);
    // This small run goes to the worker as a large one does.
    bridge.setBackgroundRunItems(10);
    PreviewPane pane(bridge);
    pane.resize(900, 700);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    ASSERT_TRUE(settled(ws));
    QTRY_COMPARE_WITH_TIMEOUT(pane.currentView(), static_cast<QWidget*>(pane.batchView()), 5000);
    EXPECT_EQ(firstSerial(ws), "A1");

    // Every run the views hear of after the newest edit belongs to it or to the run shown before
    // the edits: never to the edit in between.
    std::vector<std::string> seen;
    bool afterNewest = false;
    QObject::connect(&bridge, &StoreBridge::derivedChanged, &pane, [&] {
        if (afterNewest) seen.push_back(firstSerial(ws));
    });

    // The worker is held before each build until the checks below are made, whatever the machine's load.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    bridge.setRunBuildGate([released] { released.wait(); });
    struct Release {
        std::promise<void>& promise;
        bool done = false;
        void now() {
            if (!std::exchange(done, true)) promise.set_value();
        }
        ~Release() { now(); }
    } releaseWorker{release};

    editSerial(bridge, "B1");
    const auto recordB = ws.appController.snapshot();
    // The run is not built on the UI thread: the last one stays in sight, marked as updating.
    EXPECT_TRUE(ws.runPending());
    EXPECT_EQ(firstSerial(ws), "A1");
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.currentView(), static_cast<QWidget*>(pane.batchView()));
    EXPECT_TRUE(pane.batchView()->updatingLine()->isVisibleTo(&pane));

    editSerial(bridge, "C1");
    afterNewest = true;
    // A run made for the record before the newest edit is refused outright.
    EXPECT_FALSE(ws.provideRun(BuiltRun::build(recordB)));
    EXPECT_EQ(firstSerial(ws), "A1");
    releaseWorker.now();

    ASSERT_TRUE(settled(ws));
    QCoreApplication::processEvents();
    EXPECT_EQ(firstSerial(ws), "C1");
    EXPECT_EQ(ws.serialLog.get()->size(), 40u);
    EXPECT_NE(ws.serialLog.get()->front().find("C1"), std::string::npos) << ws.serialLog.get()->front();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "C1");
    for (const std::string& serial : seen) EXPECT_NE(serial, "B1");
    EXPECT_FALSE(pane.batchView()->updatingLine()->isVisibleTo(&pane));
}

TEST(LargeRuns, ThePageSelectorReachesTheLastPageOfAHundredThousandCodes) {
    Workspace ws(runOf(AppMode::twoDSerial, kMaxBatchItems));
    StoreBridge bridge(ws);
    PreviewPane pane(bridge);
    pane.resize(900, 760);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    ASSERT_TRUE(settled(ws));
    QTRY_COMPARE_WITH_TIMEOUT(pane.currentView(), static_cast<QWidget*>(pane.batchView()), 5000);
    preview::BatchView* view = pane.batchView();
    const int pages = view->geometry().pages;
    ASSERT_GT(pages, PageJump::kMaxTabbedPages);
    // A tab per page would be thousands of buttons: the page number and a slider instead.
    EXPECT_FALSE(view->pageTabs()->isVisibleTo(&pane));
    ASSERT_TRUE(view->pageJump()->isVisibleTo(&pane));
    EXPECT_EQ(view->pageJump()->slider()->maximum(), pages);
    EXPECT_EQ(view->pageJump()->pageField()->maximum(), pages);

    QTest::mouseClick(view->pageJump()->lastButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(ws.batchPage.state(), pages - 1);
    EXPECT_EQ(view->geometry().page, pages - 1);
    EXPECT_EQ(view->geometry().firstItem + view->geometry().onPage, kMaxBatchItems);
    EXPECT_FALSE(view->pageJump()->lastButton()->isEnabled());
    BatchPageView* page = view->sheet()->page();
    QTRY_VERIFY_WITH_TIMEOUT(!page->busy() && page->shownPage() == pages - 1, 30000);
    EXPECT_FALSE(page->picture().isNull());

    // A page typed by number, as a person looking for the 1234th page does.
    QSpinBox* field = view->pageJump()->pageField();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "1234");
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(ws.batchPage.state(), 1233);
    EXPECT_EQ(view->pageJump()->slider()->value(), 1234);
}

TEST(LargeRuns, ALabelSheetAndTheScanCheckPrintAListedRowsOwnData) {
    QTemporaryDir dir;
    // Two products in one list: each row gives its own GTIN.
    const QString path =
        writeFile(dir, "products.csv", "gtin,serial\n09506000134352,P1\n04012345000009,P2\n09506000134352,P3\n");
    AppSettings s = runOf(AppMode::twoDSerial, 1);
    s.serialSource = SerialSource::list;
    s.listPath = path.toStdString();
    s.labelOn = true;
    Workspace ws(s);
    StoreBridge bridge(ws);
    ASSERT_TRUE(*ws.batch.get()) << runProblem(ws.settings()).value_or("");
    const Batch& run = **ws.batch.get();
    ASSERT_EQ(run.items.size(), 3u);

    LabelSheetView view(bridge);
    QSignalSpy shown(&view, &LabelSheetView::thumbnailsShown);
    view.resize(900, 1100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(shown.count() > 0 || shown.wait(30000));
    ASSERT_EQ(view.thumbnails().size(), 3u);
    for (std::size_t i : {0u, 1u}) {
        const BatchItem& item = run.items[i];
        const std::string own = labelTextsFor(itemSettings(ws.settings(), item), item.serial()).twoD;
        // The row's own GTIN, not the project's.
        EXPECT_NE(own, labelTextsFor(ws.settings(), item.serial()).twoD);
        EXPECT_EQ(test::decodeImage(view.thumbnails()[i]), own) << "row " << i + 1;
    }
    EXPECT_NE(test::decodeImage(view.thumbnails()[1]).find("04012345000009"), std::string::npos);

    // The scan check reads the labels of the first and last rows as they print.
    const ScanVerdict verdict = ScanCheck::run(ws.settings(), ws.labelSpec.state(), &*ws.batch.get());
    EXPECT_FALSE(verdict.problem) << verdict.problem.value_or("");
    ASSERT_FALSE(verdict.findings.empty());
    for (const ScanFinding& f : verdict.findings) EXPECT_TRUE(f.ok) << f.subject << ": " << f.read.value_or("");
}

TEST(LargeRuns, ARefusedListsReasonShowsInThePreviewAndTheLog) {
    QTemporaryDir dir;
    // The first serial four times: three problems, each naming its line.
    const QString path = writeFile(dir, "dupes.csv", "serial\nX1\nX1\nX1\nX1\nX2\n");
    AppSettings s = runOf(AppMode::twoDSerial, 1);
    s.serialSource = SerialSource::list;
    s.listPath = path.toStdString();
    const std::optional<std::string> reason = runProblem(s);
    ASSERT_TRUE(reason);
    ASSERT_EQ(reason->rfind("The list is refused, so nothing prints: 3 problems", 0), 0u) << *reason;

    // Built where it is read (a short list), and on the worker as a long list is.
    for (const bool worker : {false, true}) {
        SCOPED_TRACE(worker ? "built on the worker" : "built where it is read");
        Workspace ws(s);
        StoreBridge bridge(ws);
        if (worker) bridge.setBackgroundRunItems(0);
        NativeDialogs dialogs;
        HomePage window(bridge, dialogs, false);
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(settled(ws));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        auto* pane = window.findChild<PreviewPane*>("preview");
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->message().toStdString(), *reason);
        EXPECT_TRUE(pane->message().contains("dupes.csv:3:"));
        auto* subtitle = window.findChild<QLabel*>("serialLogSubtitle");
        ASSERT_NE(subtitle, nullptr);
        EXPECT_EQ(subtitle->text().toStdString(), *reason);

        // The designer's label sheets say the same.
        bridge.update("labelOn", [](const AppSettings& a) {
            AppSettings out = a;
            out.labelOn = true;
            return out;
        });
        ASSERT_TRUE(settled(ws));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        auto* sheets = qobject_cast<LabelSheetView*>(pane->currentView());
        ASSERT_NE(sheets, nullptr);
        EXPECT_EQ(sheets->emptyText().toStdString(), *reason);
    }
}

TEST(LargeRuns, ReadingALongListCanBeCancelledAndChangesNothing) {
    QTemporaryDir dir;
    const QString longList = writeFile(dir, "long.txt", serialList(kMaxBatchItems));
    Workspace ws(runOf(AppMode::twoDSerial, 10));
    StoreBridge bridge(ws);
    QWidget parent;
    parent.show();

    QPointer<ImportListDialog> d = showImportList(&parent, bridge, longList);
    // Read and checked on a worker: the dialog is there at once, and cannot be used before the check.
    EXPECT_TRUE(d->busy());
    EXPECT_FALSE(d->useButton()->isEnabled());
    d->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d.isNull());

    // The next list waits for the cancelled one's worker: once it is checked, the first is done too.
    ImportListDialog* next = showImportList(&parent, bridge, writeFile(dir, "short.txt", "T1\nT2\n"));
    ASSERT_TRUE(QTest::qWaitFor([next] { return !next->busy(); }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(next->countText(), "2 rows");
    next->reject();
    EXPECT_EQ(ws.settings().serialSource, SerialSource::counter);
    EXPECT_FALSE(ws.settings().listPath);
    EXPECT_EQ(bridge.undoStack()->count(), 0);
}

TEST(LargeRuns, AHundredThousandListedCodesImportAndShowInTheStudio) {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "long.csv", serialList(kMaxBatchItems));
    Workspace ws(runOf(AppMode::twoDSerial, 10));
    StoreBridge bridge(ws);
    NativeDialogs dialogs;
    HomePage window(bridge, dialogs, false);
    window.resize(1400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QString shots = qEnvironmentVariable("KAVELO_SCREENSHOTS");
    ImportListDialog* d = showImportList(&window, bridge, path);
    if (!shots.isEmpty()) {
        d->grab().save(QDir(shots).filePath("import_reading.png"));
        // The progress row, when the check takes long enough on this machine to show it.
        if (QTest::qWaitFor([d] { return !d->busy() || d->progressRow()->isVisible(); }, 60000) && d->busy())
            d->grab().save(QDir(shots).filePath("import_progress.png"));
    }
    ASSERT_TRUE(QTest::qWaitFor([d] { return !d->busy(); }, 60000));
    if (!shots.isEmpty()) d->grab().save(QDir(shots).filePath("import_checked.png"));
    EXPECT_EQ(d->countText(), QStringLiteral("%L1 rows (the first 8 shown)").arg(kMaxBatchItems));
    EXPECT_EQ(d->problemsText(), "\u2713 Every row can be printed.");
    QTest::mouseClick(d->useButton(), Qt::LeftButton);
    // The run is built on the worker; the studio stays responsive and says it is updating.
    EXPECT_TRUE(ws.runPending());
    ASSERT_TRUE(settled(ws));
    QCoreApplication::processEvents();
    auto* log = window.findChild<SerializationLog*>();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->list()->model()->rowCount(), kMaxBatchItems);
    EXPECT_TRUE(log->list()->model()->index(kMaxBatchItems - 1, 0).data().toString().contains("S0100000"));

    // Light, dark and a narrow window: the page browser stays whole inside the window. The pictures
    // are written where KAVELO_SCREENSHOTS points, for a person to look at.
    auto* pane = window.findChild<PreviewPane*>("preview");
    ASSERT_NE(pane, nullptr);
    for (const auto& [theme, width] :
         {std::pair{ThemeMode::light, 1400}, std::pair{ThemeMode::dark, 1400}, std::pair{ThemeMode::light, 900}}) {
        bridge.setThemeMode(theme);
        window.resize(width, 820);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_EQ(pane->currentView(), static_cast<QWidget*>(pane->batchView()));
        PageJump* jump = pane->batchView()->pageJump();
        ASSERT_TRUE(jump->isVisible());
        const QRect inWindow(jump->mapTo(&window, QPoint(0, 0)), jump->size());
        EXPECT_TRUE(window.rect().contains(inWindow)) << width;
        EXPECT_GE(jump->width(), jump->minimumSizeHint().width()) << width;
        if (!shots.isEmpty())
            window.grab().save(QDir(shots).filePath(
                QStringLiteral("studio_%1_%2.png").arg(theme == ThemeMode::dark ? "dark" : "light").arg(width)));
    }

    // A change of resolution rebuilds the run: the page stays in sight, marked as updating.
    bridge.update("dpi", [](const AppSettings& a) {
        AppSettings out = a;
        out.dpi = 600;
        return out;
    });
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    if (ws.runPending()) {
        EXPECT_EQ(pane->currentView(), static_cast<QWidget*>(pane->batchView()));
        EXPECT_TRUE(pane->batchView()->updatingLine()->isVisible());
        if (!shots.isEmpty()) window.grab().save(QDir(shots).filePath("studio_updating.png"));
    }
    ASSERT_TRUE(settled(ws));

    // The label sheets of the same run: thousands of pages, browsed by number.
    bridge.update("labelOn", [](const AppSettings& a) {
        AppSettings out = a;
        out.labelOn = true;
        return out;
    });
    auto* sheets = qobject_cast<LabelSheetView*>(pane->currentView());
    QTRY_VERIFY_WITH_TIMEOUT((sheets = qobject_cast<LabelSheetView*>(pane->currentView())) != nullptr, 5000);
    QSignalSpy shown(sheets, &LabelSheetView::thumbnailsShown);
    ASSERT_TRUE(shown.count() > 0 || shown.wait(30000));
    ASSERT_TRUE(sheets->pageJump()->isVisible());
    QTest::mouseClick(sheets->pageJump()->lastButton(), Qt::LeftButton);
    ASSERT_TRUE(shown.wait(30000));
    EXPECT_EQ(ws.batchPage.state(), sheets->pageJump()->count() - 1);
    ASSERT_FALSE(sheets->thumbnails().empty());
    EXPECT_NE(test::decodeImage(sheets->thumbnails().back()).find("S0100000"), std::string::npos);
    if (!shots.isEmpty()) window.grab().save(QDir(shots).filePath("studio_label_sheets.png"));

    // A settings edit while the sheets are shown: the page stays as drawn until the new run is there,
    // never the old run's items drawn with the new settings.
    const QImage drawn = sheets->thumbnails().front();
    bridge.update("dpi", [](const AppSettings& a) {
        AppSettings out = a;
        out.dpi = 300;
        return out;
    });
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    if (ws.runPending()) {
        EXPECT_EQ(sheets->emptyText(), "");
        ASSERT_FALSE(sheets->thumbnails().empty());
        EXPECT_EQ(sheets->thumbnails().front(), drawn);
    }
    ASSERT_TRUE(settled(ws));
}

}  // namespace
}  // namespace kavelo::ui
