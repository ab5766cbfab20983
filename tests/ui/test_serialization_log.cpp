/*
 * Drives a log panel and its full-log sheet as real Qt widgets and checks what a person would
 * read, click, scroll and copy. A panel fixture wires a workspace, a store bridge and the log view
 * together, so a test edits settings through the bridge and reads rows, links and subtitle back
 * from the widgets. File dialogs are answered by a scripted object, so saving needs no person. The
 * clipboard and the application palette are shared by the whole process, so tests set them to a
 * known value or put them back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <string>

#include "support/test_support.h"
#include "ui/dialogs.h"
#include "ui/serial_log_sheet.h"
#include "ui/store_bridge.h"
#include "ui/support/ui_test_support.h"
#include "ui/theme.h"
#include "ui/views/serialization_log.h"

namespace kavelo::ui {
namespace {

using kavelo::test::findByAccessibleName;

// Answers each dialog at once without opening a window. saveFile hands back whatever the test
// stored in saveAnswer, and nullopt if nothing was stored; the suggested name is kept so a test
// can check it afterwards.
class ScriptedDialogs : public Dialogs {
public:
    std::optional<QString> saveAnswer;
    QString lastSuggestedName;
    std::optional<QString> openFile(QWidget*, const QString&, const FileTypes&) override { return std::nullopt; }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString& suggestedName, const FileTypes&) override {
        lastSuggestedName = suggestedName;
        return saveAnswer;
    }
    UnsavedAnswer askUnsaved(QWidget*, const QString&) override { return UnsavedAnswer::cancel; }
};

// Member order matters: ws is built before the bridge that refers to it, and bridge and dialogs
// before the log that is constructed from both. Destruction runs in reverse, so the log goes
// first.
struct Panel {
    explicit Panel(const AppSettings& s) : ws(s), bridge(ws), log(bridge, dialogs) {
        log.resize(360, 600);
        log.show();
        // Lets the show and layout events run, so that row rectangles asked for by a test are
        // already settled.
        QCoreApplication::processEvents();
    }
    QString subtitle() const { return log.findChild<QLabel*>("serialLogSubtitle")->text(); }
    QModelIndex row(int i) const { return log.list()->model()->index(i, 0); }
    // A row without a link reads as an empty string here, because a null QVariant converts to one;
    // the no-link checks depend on that.
    QString link(int i) const { return row(i).data(SerialLogModel::kLinkRole).toString(); }
    Workspace ws;
    ScriptedDialogs dialogs;
    StoreBridge bridge;
    SerializationLog log;
};

// 25 designed labels, 10 to an A4 sheet: three pages, which is what the export prints.
AppSettings twentyFiveLabels() {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.batchCount = 25;
    s.pageFormat = PageFormat::a4;
    s.labelOn = true;
    return s;
}

TEST(SerializationLog, ListsNumberedRowsWithLinksToThePagesThatHoldThem) {
    Panel panel(twentyFiveLabels());
    EXPECT_EQ(panel.subtitle(), "25 codes · Digital Link");
    ASSERT_EQ(panel.log.list()->model()->rowCount(), 25);
    // Numbers are padded to the width of the highest one: one space before 1 in a log of 25, three
    // in a log of 2000, none in a log of one.
    EXPECT_EQ(panel.row(0).data().toString(), " 1.  https://id.gs1.org/01/80614141123458/21/6789");
    // Serials count up from 6789, so the 25th code carries 6789 + 24 = 6813.
    EXPECT_EQ(panel.row(24).data().toString(), "25.  https://id.gs1.org/01/80614141123458/21/6813");
    // The scroll test counts in this height: one row down is 20 on the scroll bar.
    EXPECT_EQ(panel.log.list()->visualRect(panel.row(1)).height(), 20);
    EXPECT_EQ(panel.link(0), "Page: 1 of 3");
    // Indices 9 and 10 sit on either side of the first page break: ten to a sheet puts 0-9 on page
    // 1, 10-19 on page 2 and 20-24 on page 3.
    EXPECT_EQ(panel.link(9), "Page: 1 of 3");
    EXPECT_EQ(panel.link(10), "Page: 2 of 3");
    EXPECT_EQ(panel.link(20), "Page: 3 of 3");
    EXPECT_EQ(panel.link(24), "Page: 3 of 3");

    // Clicking a row's link turns the preview to its page; clicking the entry itself does not.
    SerialLogList* list = panel.log.list();
    list->scrollTo(panel.row(21));
    QCoreApplication::processEvents();
    const QRect link = list->linkRect(panel.row(21));
    ASSERT_FALSE(link.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, link.center());
    // The stored page counts from zero while the link text counts from one: index 21 / 10 gives 2,
    // shown as page 3.
    EXPECT_EQ(panel.ws.batchPage.state(), 2);
    // Row 3 belongs to page 1, so if this click were taken for a link the state would drop from 2
    // to 0.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(panel.row(3)).topLeft() + QPoint(8, 8));
    EXPECT_EQ(panel.ws.batchPage.state(), 2);
    // The row is cut with an ellipsis rather than overlap its link: the link stays inside the row.
    EXPECT_LE(link.right(), list->viewport()->width());
}

TEST(SerializationLog, ShowsNoLinksForARollOrOnePageAndFollowsEdits) {
    AppSettings roll = twentyFiveLabels();
    roll.pageFormat = PageFormat::flexo12in;
    Panel panel(roll);
    EXPECT_TRUE(panel.link(0).isEmpty());

    panel.bridge.update("page", [](AppSettings s) {
        s.pageFormat = PageFormat::a4;
        s.batchCount = 10;  // one sheet
        return s;
    });
    EXPECT_EQ(panel.log.list()->model()->rowCount(), 10);
    EXPECT_TRUE(panel.link(0).isEmpty());

    // The links follow the label's size: a label twice as tall leaves room for two rows, four a page.
    panel.bridge.update("count", [](AppSettings s) {
        s.batchCount = 25;
        return s;
    });
    EXPECT_EQ(panel.link(24), "Page: 3 of 3");
    // Four to a page fills six pages with 24 labels, and the 25th goes alone on a seventh.
    panel.bridge.mutateLabel("size", [](LabelSpec& l) { l.hMm = 100; });
    EXPECT_EQ(panel.link(24), "Page: 7 of 7");

    // batchCount is still 25 at this point; a mode without a serial run lists one code whatever
    // the count says.
    panel.bridge.update("mode", [](AppSettings s) {
        s.mode = AppMode::twoD;
        return s;
    });
    EXPECT_EQ(panel.subtitle(), "1 code · Digital Link");
    EXPECT_TRUE(panel.link(0).isEmpty());

    // A 1D mode lists what its symbol carries: the element string, not a Digital Link.
    panel.bridge.update("mode", [](AppSettings s) {
        s.mode = AppMode::oneD;
        return s;
    });
    EXPECT_EQ(panel.row(0).data().toString(), "1.  (01)80614141123458(21)6789");
    EXPECT_EQ(panel.subtitle(), "1 code · element string");

    // An empty log says why it is empty: the data source's own error.
    panel.bridge.update("gtin", [](AppSettings s) {
        // Just the check digit changes. The weighted sum of the first thirteen digits is 102, so
        // the valid last digit is 110 - 102 = 8, and a 0 makes the GTIN fail to resolve.
        s.data.gtin = "80614141123450";
        return s;
    });
    EXPECT_EQ(panel.log.list()->model()->rowCount(), 0);
    // Comparing with the resolver's own message instead of a literal keeps this check valid when
    // the wording changes.
    EXPECT_EQ(panel.subtitle().toStdString(), *panel.ws.settings().data.resolve().error);
    // Free text with a group separator: the row names it, the entry keeps the byte.
    panel.bridge.update("data", [](AppSettings s) {
        s.data.kind = DataSourceKind::rawText;
        // The literal is split because a hex escape swallows every hex digit after it, and both c
        // and d are hex digits.
        s.data.rawText =
            "ab\x1d"
            "cd";
        return s;
    });
    EXPECT_EQ(panel.row(0).data().toString(), "1.  ab<GS>cd");
    EXPECT_EQ(panel.subtitle(), "1 code · text");
    EXPECT_EQ(panel.ws.serialLog.get()->front(),
              "ab\x1d"
              "cd");
    panel.bridge.update("data", [](AppSettings s) {
        s.data.rawText = "";
        return s;
    });
    EXPECT_EQ(panel.subtitle(), "Enter some text to encode");
    for (QToolButton* b : panel.log.findChildren<QToolButton*>())
        EXPECT_FALSE(b->isEnabled()) << b->toolTip().toStdString();
    EXPECT_FALSE(panel.log.findChild<QPushButton*>("openFullLog")->isEnabled());
}

TEST(SerializationLog, ScrollButtonsMoveTheListByARowOrToTheFirstAndLastCode) {
    AppSettings s = twentyFiveLabels();
    // At 20 px a row this is 40,000 px of content in a 600 px panel, which leaves the bar ample
    // range for the moves below.
    s.batchCount = 2000;
    Panel panel(s);
    SerialLogList* list = panel.log.list();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1000);
    const auto button = [&](const char* tip) { return findByAccessibleName<QToolButton>(&panel.log, tip); };
    for (const char* tip : {"First code", "Up one", "Down one", "Last code"}) {
        ASSERT_NE(button(tip), nullptr) << tip;
        EXPECT_EQ(button(tip)->toolTip(), tip);
    }
    // Both edges of the row must lie inside the viewport, so a row that is cut off at the top or
    // bottom does not count.
    const auto rowInSight = [&](int row) {
        const QRect r = list->visualRect(panel.row(row));
        return r.top() >= 0 && r.bottom() < list->viewport()->height();
    };

    QTest::mouseClick(button("Down one"), Qt::LeftButton);
    // Read straight after the click, while the animation is still under way; a direct jump would
    // already show 20.
    EXPECT_LT(bar->value(), 20) << "the move is animated, not a jump";
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 20, 2000);
    QTest::mouseClick(button("Last code"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 2000);
    EXPECT_TRUE(rowInSight(1999));
    EXPECT_EQ(list->currentIndex().row(), 1999);
    QTest::mouseClick(button("Down one"), Qt::LeftButton);
    // There is no change to wait for here, so a fixed wait gives a wrong move the time to show up.
    QTest::qWait(250);
    EXPECT_EQ(bar->value(), bar->maximum()) << "clamped at the bottom";
    QTest::mouseClick(button("First code"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 0, 2000);
    EXPECT_TRUE(rowInSight(0));
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::mouseClick(button("Up one"), Qt::LeftButton);
    QTest::qWait(250);
    EXPECT_EQ(bar->value(), 0) << "clamped at the top";

    // A keystroke elsewhere keeps the list where the person scrolled it.
    panel.log.scrollBy(400);
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 400, 2000);
    // The new serial rewrites the text of the rows but leaves their number at 2000, so position
    // 400 still means the same place and must survive the refresh.
    panel.bridge.update("serial", [](AppSettings a) {
        a.data.serial = "7000";
        return a;
    });
    EXPECT_EQ(panel.row(0).data().toString(), "   1.  https://id.gs1.org/01/80614141123458/21/7000");
    EXPECT_EQ(bar->value(), 400);
}

// WCAG's contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each sRGB channel from 0 to 1 is made linear, then weighted. The weights
    // add up to 1, so white gives 1 and black gives 0.
    const auto lum = [](const QColor& c) {
        const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    // Putting the lighter colour on top makes the argument order irrelevant. Black and white give
    // 1.05 / 0.05 = 21, two equal colours give 1.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// In a sidebar as narrow as a 1600 px window gives it, a run's entries differ only in their serial: the
// row keeps its end and gives way in the middle.
TEST(SerializationLog, ANarrowRowKeepsTheSerialAndASelectedRowIsReadableInBothThemes) {
    AppSettings s = twentyFiveLabels();
    s.labelOn = false;
    Panel panel(s);
    panel.log.resize(300, 600);
    QCoreApplication::processEvents();
    SerialLogList* list = panel.log.list();
    const QString shown = list->shownText(panel.row(24));
    EXPECT_TRUE(shown.endsWith("/21/6813")) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("25.  https://")) << shown.toStdString();
    // U+2026 is the ellipsis. With the start and the end both intact, the cut must lie in the
    // middle.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(list->shownText(panel.row(0)).right(8), "/21/6789");

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? theme::darkPalette() : theme::lightPalette());
        QCoreApplication::processEvents();
        list->setCurrentIndex(panel.row(2));
        const QRect row = list->visualRect(panel.row(2));
        const QImage image = list->viewport()->grab().toImage();
        // The row's background where no text is drawn: between its last character and its right edge
        // there is none when the row is elided, so take the padding at the left.
        const QColor background = image.pixelColor(row.left() + 1, row.center().y());
        // 4.5 is the WCAG AA minimum for normal text. The background is measured against the
        // palette's Text role, not HighlightedText, so the check assumes selected rows are drawn
        // in the ordinary text colour.
        EXPECT_GE(contrast(background, list->palette().color(QPalette::Text)), 4.5) << background.name().toStdString();
        EXPECT_NE(background, list->palette().color(QPalette::Base)) << "the selection is visible";
    }
    // The palette belongs to the application, so without this later tests would start in the dark
    // theme.
    QApplication::setPalette(theme::lightPalette());
}

TEST(SerializationLog, OpenFullLogCopiesAndSavesTheWholeLogThroughTheDialogs) {
    AppSettings s;
    s.mode = AppMode::oneDSerial;
    s.batchCount = 3;
    Panel panel(s);
    const std::string path = test::tempDir() + "/panel_serials.txt";
    panel.dialogs.saveAnswer = QString::fromStdString(path);
    bool sheetSeen = false;
    // The sheet is modal and holds up the click that opens it, so its buttons are pressed from a
    // timer queued beforehand, which fires inside the sheet's event loop. Done is pressed last
    // because it closes the sheet and lets the test go on.
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<SerialLogSheet*>(QApplication::activeModalWidget());
        // Leaves sheetSeen false, which the assertion after the click then reports.
        if (!sheet) return;
        sheetSeen = true;
        QTest::mouseClick(findByAccessibleName<QPushButton>(sheet, "Copy all"), Qt::LeftButton);
        QTest::mouseClick(findByAccessibleName<QPushButton>(sheet, "Save .txt"), Qt::LeftButton);
        QTest::mouseClick(findByAccessibleName<QPushButton>(sheet, "Done"), Qt::LeftButton);
    });
    // Replaces whatever an earlier test copied, so the comparison below can pass only if Copy all
    // really wrote.
    QGuiApplication::clipboard()->setText("stale");
    QTest::mouseClick(panel.log.findChild<QPushButton*>("openFullLog"), Qt::LeftButton);
    ASSERT_TRUE(sheetSeen);
    // Each line is the number, a tab and the code; line breaks stand between entries, with none
    // after the last. The clipboard and the saved file must match this same text.
    const QString expected =
        "1\t(01)80614141123458(21)6789\n2\t(01)80614141123458(21)6790\n3\t(01)80614141123458(21)6791";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_EQ(panel.dialogs.lastSuggestedName, "serials.txt");
    QFile saved(QString::fromStdString(path));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), expected);
}

TEST(SerialLogSheet, NamesControlCharactersButCopiesTheBytes) {
    ScriptedDialogs dialogs;
    SerialLogSheet sheet({"ab\x1d"
                          "cd"},
                         dialogs, nullptr);
    auto* list = findByAccessibleName<QListView>(&sheet, "Serialization log entries");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "1.  ab<GS>cd");
    QTest::mouseClick(findByAccessibleName<QPushButton>(&sheet, "Copy all"), Qt::LeftButton);
    // Built with QChar so that the separator stays one real byte and the letters after it are not
    // read as part of an escape.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("1\tab") + QChar(0x1d) + "cd");
    // A selected entry copied on its own keeps its bytes too.
    QGuiApplication::clipboard()->clear();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    // Copying one entry leaves out the number and tab that Copy all adds, and ends in a line break
    // that Copy all does not have.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("ab") + QChar(0x1d) + "cd\n");
}

}  // namespace
}  // namespace kavelo::ui
