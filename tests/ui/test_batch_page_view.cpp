// The batch page view: a page of the run's PDF painted off the UI thread at the scale it is shown at,
// read back the way a scanner sees it.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/compose/batch_build.h"
#include "render/scan_reader.h"
#include "support/test_support.h"
#include "ui/views/batch_page_view.h"

namespace kavelo::ui {
namespace {

AppSettings runSettings(int count) {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.pageFormat = PageFormat::a4;
    s.batchCount = count;
    s.batchCopies = count;
    return s;
}

// A run of exactly three A4 pages, the last with one item.
std::shared_ptr<const Batch> threePageRun() {
    const std::optional<Batch> one = buildBatchFor(runSettings(1));
    if (!one) return nullptr;
    const int perPage = one->flow().perPage;
    std::optional<Batch> run = buildBatchFor(runSettings(2 * perPage + 1));
    if (!run) return nullptr;
    return std::make_shared<const Batch>(std::move(*run));
}

bool reads(const QImage& image, const std::string& payload) {
    for (const ScanRead& r : ScanReader::readAll(image, 40))
        if (r.reported() == payload) return true;
    return false;
}

bool waitRendered(QSignalSpy& spy) {
    return spy.count() > 0 || spy.wait(30000);
}

TEST(BatchPageView, ShowsThePageThePdfPrintsAtItsScale) {
    const auto run = threePageRun();
    ASSERT_TRUE(run);
    const PageFlow flow = run->flow();
    ASSERT_EQ(flow.pageCount, 3);
    const auto perPage = static_cast<std::size_t>(flow.perPage);

    BatchPageView view;
    QSignalSpy rendered(&view, &BatchPageView::rendered);
    view.showPage(run, 1, true, std::nullopt, 8, 1.5);
    // The page's size at once, before its picture.
    EXPECT_EQ(view.size(), QSize(static_cast<int>(std::ceil(flow.pageWidthMm * 8)),
                                 static_cast<int>(std::ceil(flow.pageHeightMm * 8))));
    view.show();
    ASSERT_TRUE(waitRendered(rendered));
    EXPECT_EQ(view.shownPage(), 1);
    EXPECT_TRUE(view.error().isEmpty()) << view.error().toStdString();

    const QImage& picture = view.picture();
    EXPECT_EQ(picture.devicePixelRatio(), 1.5);
    EXPECT_EQ(picture.width(), static_cast<int>(std::ceil(flow.pageWidthMm * 12)));
    EXPECT_EQ(view.size(), (QSizeF(picture.size()) / 1.5).toSize());
    // Page 2 holds the items after the first page's, and none of them.
    EXPECT_TRUE(reads(picture, *run->items[perPage].twoDPayload));
    EXPECT_TRUE(reads(picture, *run->items[2 * perPage - 1].twoDPayload));
    EXPECT_FALSE(reads(picture, *run->items[perPage - 1].twoDPayload));
    // And that is what the widget draws.
    EXPECT_TRUE(reads(view.grab().toImage(), *run->items[perPage].twoDPayload));
}

TEST(BatchPageView, TheNewestRequestWins) {
    const auto run = threePageRun();
    ASSERT_TRUE(run);
    const auto perPage = static_cast<std::size_t>(run->flow().perPage);

    BatchPageView view;
    QSignalSpy rendered(&view, &BatchPageView::rendered);
    view.showPage(run, 0, false, std::nullopt, 6);
    view.showPage(run, 2, false, std::nullopt, 6);
    ASSERT_TRUE(waitRendered(rendered));
    QCoreApplication::processEvents();
    // Page 1 was asked for first, but never shown.
    EXPECT_EQ(rendered.count(), 1);
    EXPECT_EQ(view.shownPage(), 2);
    EXPECT_FALSE(view.busy());
    EXPECT_TRUE(reads(view.picture(), *run->items[2 * perPage].twoDPayload));

    // Asking again for what is shown paints nothing new.
    view.showPage(run, 2, false, std::nullopt, 6);
    EXPECT_FALSE(view.busy());
}

// A logo file that is there but cannot be used stops the page, as it stops the export: the reason is
// shown, not a page without its logo.
TEST(BatchPageView, AnUnusableLogoGivesTheExportsReason) {
    AppSettings s = runSettings(4);
    s.ecLevel = QrEcLevel::high;
    s.logoSideMm = 3;
    const std::optional<Batch> batch = buildBatchFor(s);
    ASSERT_TRUE(batch);
    const std::string path = test::tempDir() + "/not-a-logo.png";
    std::ofstream(path, std::ios::binary) << "not an image";

    BatchPageView view;
    QSignalSpy rendered(&view, &BatchPageView::rendered);
    view.showPage(std::make_shared<const Batch>(*batch), 0, false, path, 4);
    ASSERT_TRUE(waitRendered(rendered));
    EXPECT_TRUE(view.picture().isNull());
    EXPECT_EQ(view.shownPage(), -1);
    EXPECT_TRUE(view.error().contains(QStringLiteral("logo"), Qt::CaseInsensitive)) << view.error().toStdString();
}

}  // namespace
}  // namespace kavelo::ui
