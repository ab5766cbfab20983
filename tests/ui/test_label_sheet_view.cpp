// The label sheet view: one page of the label sheets a run exports, with thumbnails rendered off the
// UI thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <string>

#include "core/model/label_spec.h"
#include "core/sizing/raster_budget.h"
#include "core/state/workspace.h"
#include "ui/controls/page_tabs.h"
#include "ui/store_bridge.h"
#include "ui/support/ui_test_support.h"
#include "ui/views/label_sheet_view.h"
#include "ui/views/ruler_strip.h"

namespace kavelo::ui {
namespace {

struct Fixture {
    explicit Fixture(PageFormat format = PageFormat::a4, int count = 24) : ws(settings(format, count)), bridge(ws) {}
    static AppSettings settings(PageFormat format, int count) {
        AppSettings s;
        s.mode = AppMode::twoDSerial;
        s.labelOn = true;
        s.pageFormat = format;
        s.batchCount = count;
        return s;
    }
    void show() {
        view.resize(900, 1100);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    bool waitShown(QSignalSpy& spy) { return spy.count() > 0 || spy.wait(20000); }
    std::string serial(std::size_t i) const { return (*ws.batch.get())->items.at(i).serial(); }

    Workspace ws;
    StoreBridge bridge;
    LabelSheetView view{bridge};
};

TEST(LabelSheetView, ThumbnailsScanAsTheirItemsOnThePageTheExportPrints) {
    Fixture f;
    QSignalSpy shown(&f.view, &LabelSheetView::thumbnailsShown);
    f.show();
    ASSERT_TRUE(f.waitShown(shown));
    // 90 × 50 mm labels on A4: 2 across, 5 down, 24 items on 3 pages.
    EXPECT_EQ(f.view.captionText().toStdString(), "A4 \u00b7 3 pages \u00b7 2\u00d75 labels/page");
    ASSERT_EQ(f.view.thumbnails().size(), 10u);
    EXPECT_EQ(f.view.moreText(), "");

    // The first cell of the page as the user sees it scans as the first item's payload.
    const QImage page = f.view.sheet()->grab().toImage();
    const QRect cell = f.view.cellRect(0).toAlignedRect();
    const std::string payload = labelTextsFor(f.ws.settings(), f.serial(0)).twoD;
    EXPECT_EQ(test::decodeImage(page.copy(cell)), payload);
    EXPECT_EQ(test::decodeImage(f.view.thumbnails()[9]), labelTextsFor(f.ws.settings(), f.serial(9)).twoD);

    // A stored page past the end shows the last page; its tabs store the page picked.
    f.bridge.setBatchPage(7);
    ASSERT_TRUE(shown.wait(20000));
    ASSERT_EQ(f.view.thumbnails().size(), 4u);
    EXPECT_EQ(test::decodeImage(f.view.thumbnails()[0]), labelTextsFor(f.ws.settings(), f.serial(20)).twoD);
    auto* tabs = test::findByAccessibleName<PageTabs>(&f.view, "Label sheet pages");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->current(), 2);
    tabs->tabButton(1)->click();
    EXPECT_EQ(f.ws.batchPage.state(), 1);
}

TEST(LabelSheetView, OnlyTheNewestRenderIsShown) {
    // A roll page (at most 5080 mm) holds 95 of these labels: 90 thumbnails are rendered, the rest counted.
    Fixture f(PageFormat::flexo12cm, 200);
    QSignalSpy shown(&f.view, &LabelSheetView::thumbnailsShown);
    f.show();
    // Edits while the first render runs: each one makes every render before it stale.
    for (const char* title : {"first", "second", "third"}) {
        f.bridge.mutateLabel("label.title", [title](LabelSpec& s) { s.title = title; });
        QApplication::processEvents();
    }
    const QString newest = f.view.pendingKey();
    EXPECT_TRUE(newest.contains("third"));
    ASSERT_TRUE(f.waitShown(shown));
    QTest::qWait(300);  // anything stale still in flight would land now
    EXPECT_EQ(shown.count(), 1) << "a stale render was shown";
    EXPECT_EQ(f.view.shownKey(), newest);
    EXPECT_EQ(f.view.thumbnails().size(), 90u);
    EXPECT_EQ(f.view.moreText().toStdString(), "+ 5 more on this page \u2014 all export");
    EXPECT_EQ(test::decodeImage(f.view.thumbnails()[89]), labelTextsFor(f.ws.settings(), f.serial(89)).twoD);
}

TEST(LabelSheetView, FailedRenderKeepsThePreviousThumbnailsAndNoRunShowsAMessage) {
    Fixture f;
    QSignalSpy shown(&f.view, &LabelSheetView::thumbnailsShown);
    f.show();
    ASSERT_TRUE(f.waitShown(shown));
    const QImage before = f.view.thumbnails().front();
    // A label too large to draw at any resolution: the render fails, the old thumbnails stay.
    f.bridge.mutateLabel("label.size", [](LabelSpec& s) {
        s.wMm = 150;
        s.hMm = 1e7;
        s.el.clear();
    });
    auto* failure = test::findByAccessibleName<QLabel>(&f.view, "Label sheet failure");
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !failure->isHidden(); }, 20000));
    EXPECT_EQ(shown.count(), 1);
    ASSERT_FALSE(f.view.thumbnails().empty());
    EXPECT_EQ(f.view.thumbnails().front(), before);

    f.bridge.update("mode", [](AppSettings s) {
        s.mode = AppMode::twoD;
        return s;
    });
    QApplication::processEvents();
    EXPECT_EQ(f.view.emptyText(), "Set a valid data source and count");
}

// Sets the pixel budget for one test and puts the default back.
struct BudgetOf {
    explicit BudgetOf(double megapixels) { RasterBudget::setMegapixels(megapixels); }
    ~BudgetOf() { RasterBudget::setMegapixels(RasterBudget::kDefaultMegapixels); }
};

// A refused render leaves the old thumbnails on a sheet laid out for the new, huge label. They keep
// their own size there: the screen copies never grow to the new cells (metres long at screen scale),
// and what the sheet shows in the first cell still scans as the first item.
TEST(LabelSheetView, OldThumbnailsKeepTheirOwnSizeWhenALabelTooLargeToDrawIsRefused) {
    struct Case {
        double budgetMegapixels;
        double hMm;
    };
    // A lowered budget refuses a label a few metres long, whose cells would need 60 megapixels of screen
    // copies; at the default budget the refused labels are 200 m and 10 km long.
    for (const Case c :
         {Case{2, 3000}, Case{RasterBudget::kDefaultMegapixels, 2e5}, Case{RasterBudget::kDefaultMegapixels, 1e7}}) {
        SCOPED_TRACE(c.hMm);
        BudgetOf budget(c.budgetMegapixels);
        Fixture f;
        QSignalSpy shown(&f.view, &LabelSheetView::thumbnailsShown);
        f.show();
        ASSERT_TRUE(f.waitShown(shown));
        const QRect oldCell = f.view.cellRect(0).toAlignedRect();
        const std::string payload = labelTextsFor(f.ws.settings(), f.serial(0)).twoD;
        f.bridge.mutateLabel("label.size", [&](LabelSpec& s) {
            s.wMm = 150;
            s.hMm = c.hMm;
        });
        auto* failure = test::findByAccessibleName<QLabel>(&f.view, "Label sheet failure");
        ASSERT_NE(failure, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !failure->isHidden(); }, 20000));
        EXPECT_TRUE(failure->text().contains("megapixel limit")) << failure->text().toStdString();
        ASSERT_EQ(f.view.thumbnails().size(), 10u);

        // Paint the sheet and let any scaling the paint asks for land.
        const QRect newCell = f.view.cellRect(0).toAlignedRect();
        ASSERT_GT(newCell.height(), 10 * oldCell.height());
        const QImage shot = f.view.sheet()->grab(QRect(newCell.topLeft(), oldCell.size())).toImage();
        const QSize copying = f.view.copyingTo();
        EXPECT_LE(10.0 * copying.width() * copying.height(), RasterBudget::megapixels() * 1e6);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.view.copyingTo().isEmpty(); }, 60000));

        double held = 0;
        for (const QImage& copy : f.view.screenCopies()) {
            EXPECT_LE(copy.height(), oldCell.height() + 1);
            held += static_cast<double>(copy.width()) * copy.height();
        }
        EXPECT_LE(held, RasterBudget::megapixels() * 1e6);
        EXPECT_EQ(test::decodeImage(shot), payload);
    }
}

// In a narrow window the page shrinks to the view's width and sits in its middle: nothing of it lies
// past the right edge, where no horizontal bar could reach it.
TEST(LabelSheetView, APageInANarrowViewIsCentredAndNoWiderThanTheView) {
    Fixture f;
    f.view.resize(420, 700);
    f.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.view));
    QApplication::processEvents();
    QWidget* sheet = f.view.sheet();
    auto* scroll = qobject_cast<QScrollArea*>(sheet->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(sheet->width(), scroll->viewport()->width());
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    // The page and its rulers: the top ruler starts at the page's left edge, the side ruler ends the content.
    QWidget *top = nullptr, *side = nullptr;
    for (auto* ruler : sheet->findChildren<RulerStrip*>()) (ruler->width() > ruler->height() ? top : side) = ruler;
    ASSERT_TRUE(top && side);
    const int left = top->x();
    const int right = sheet->width() - (side->x() + side->width());
    EXPECT_GT(left, 0);
    EXPECT_NEAR(left, right, 2);
}

}  // namespace
}  // namespace kavelo::ui
