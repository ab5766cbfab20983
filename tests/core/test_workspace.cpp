#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/compose/serial_log.h"
#include "core/state/workspace.h"

namespace kavelo {
namespace {

TEST(Workspace, UpdateReplacesTheRecordNotifiesWithPreviousAndNextAndReturnsIt) {
    Workspace ws;
    double seenPrev = 0, seenNext = 0;
    int calls = 0;
    auto sub = ws.appController.listen([&](const AppSettings& prev, const AppSettings& next) {
        seenPrev = prev.dpi;
        seenNext = next.dpi;
        ++calls;
    });
    const AppSettings& result = ws.appController.update([](AppSettings s) {
        s.dpi = 600;
        return s;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenPrev, 300);
    EXPECT_EQ(seenNext, 600);
    EXPECT_EQ(result.dpi, 600);
    EXPECT_EQ(ws.settings().dpi, 600);
}

TEST(Workspace, DerivedValuesAreLazyAndRecomputedOnlyAfterAReplacement) {
    Workspace ws;
    EXPECT_TRUE(ws.singleSize.stale());
    const auto first = ws.singleSize.get();
    ASSERT_TRUE(first->has_value());
    ws.singleSize.get();
    ws.serialLog.get();
    EXPECT_EQ(ws.singleSize.computations(), 1u);
    EXPECT_EQ(ws.serialLog.computations(), 1u);

    // Unrelated holders do not touch the workspace's derived values.
    ws.batchZoom.set(2);
    ws.themeMode.replace(ThemeMode::dark);
    EXPECT_FALSE(ws.singleSize.stale());

    // An update with an identical record still counts as a change.
    ws.appController.update([](const AppSettings& s) { return s; });
    EXPECT_TRUE(ws.singleSize.stale());
    EXPECT_TRUE(ws.serialLog.stale());
    ws.singleSize.get();
    EXPECT_EQ(ws.singleSize.computations(), 2u);
}

TEST(Workspace, ReadsSeeTheNewRecordRightAfterUpdate) {
    Workspace ws;
    ASSERT_EQ(ws.serialLog.get()->size(), 1u);
    ws.appController.update([](AppSettings s) {
        s.mode = AppMode::twoDSerial;
        s.batchCount = 5;
        return s;
    });
    EXPECT_EQ(ws.serialLog.get()->size(), 5u);
    ASSERT_TRUE(ws.batch.get()->has_value());
    EXPECT_EQ((*ws.batch.get())->items.size(), 5u);
    EXPECT_FALSE(ws.singleSize.get()->has_value());
}

TEST(Workspace, ProjectStateMovesBetweenNewNotSavedSavedEdited) {
    Workspace ws;
    EXPECT_EQ(ws.projectMeta.state().name(), "Untitled");
    EXPECT_EQ(ws.projectMeta.state().stateWord(), "new");
    ws.appController.update([](const AppSettings& s) { return s; });
    EXPECT_EQ(ws.projectMeta.state().stateWord(), "not saved");
    ws.projectMeta.saved("/tmp/box.kavelo");
    EXPECT_EQ(ws.projectMeta.state().name(), "box.kavelo");
    EXPECT_EQ(ws.projectMeta.state().stateWord(), "saved");
    ws.labelSpec.mutate([](LabelSpec& spec) { spec.title = "Box"; });
    EXPECT_EQ(ws.projectMeta.state().stateWord(), "edited");

    // Opening replaces settings and layout, then records the file as saved.
    OpenedProject opened;
    opened.settings.dpi = 600;
    opened.path = "/work/labels/crate.kavelo";
    ws.openProject(opened);
    EXPECT_EQ(ws.settings().dpi, 600);
    EXPECT_EQ(ws.labelSpec.state().title, "Box");  // no layout in the file: the current one stays
    EXPECT_EQ(ws.projectMeta.state().name(), "crate.kavelo");
    EXPECT_EQ(ws.projectMeta.state().stateWord(), "saved");
}

TEST(Workspace, MarkDirtyOnlyReplacesTheMetaOnce) {
    Workspace ws;
    int replacements = 0;
    auto sub = ws.projectMeta.listen([&](const ProjectMeta&, const ProjectMeta&) { ++replacements; });
    for (int i = 0; i < 3; ++i) ws.appController.update([](const AppSettings& s) { return s; });
    EXPECT_EQ(replacements, 1);
}

TEST(Controllers, LabelSpecMutateWorksOnACopyAndNotifiesOnce) {
    Workspace ws;
    const auto before = ws.labelSpec.snapshot();
    int calls = 0;
    auto sub = ws.labelSpec.listen([&](const LabelSpec& prev, const LabelSpec& next) {
        EXPECT_EQ(prev.wMm, 90);
        EXPECT_EQ(next.wMm, 120);
        ++calls;
    });
    ws.labelSpec.mutate([](LabelSpec& spec) {
        spec.wMm = 120;
        spec.el.set("title", ElRect{1, 2, 3, 4});
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(before->wMm, 90);
    EXPECT_TRUE(before->el.empty());
    EXPECT_TRUE(ws.labelSpec.state().el.contains("title"));
}

TEST(Controllers, BatchZoomClampsNonZeroFactorsAndTreatsTheRestAsFit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double in, stored;
    } cases[] = {{0, 0}, {-1, 0}, {nan, 0}, {0.05, 0.1}, {1.25, 1.25}, {3, 3}, {7, 3}};
    for (const auto& c : cases) {
        BatchZoomController zoom;
        EXPECT_EQ(zoom.set(c.in), c.stored) << c.in;
        EXPECT_EQ(zoom.state(), c.stored);
    }
}

TEST(Controllers, BatchPageIsStoredAsGivenAndClampedByReaders) {
    Workspace ws;
    ws.batchPage.set(7);
    EXPECT_EQ(ws.batchPage.state(), 7);
    EXPECT_EQ(BatchPageController::clampTo(7, 3), 2);
    EXPECT_EQ(BatchPageController::clampTo(-2, 3), 0);
    EXPECT_EQ(BatchPageController::clampTo(4, 0), 0);
}

TEST(Workspace, LogoShareAndAutomaticSideFollowTheActiveTwoDSymbol) {
    Workspace ws;
    EXPECT_FALSE(ws.logoShareUsed.get()->has_value());  // no logo
    ws.appController.update([](AppSettings s) {
        s.data.kind = DataSourceKind::rawText;
        s.data.rawText = std::string(20, 'a');  // 20 bytes: version 2 at level M
        s.logoSideMm = 5;
        return s;
    });
    ASSERT_TRUE(ws.logoShareUsed.get()->has_value());
    // 5 mm over a 25-module side of 6-dot modules at 300 dpi clears an 11-module square, against the M
    // recovery fraction; the automatic side fills the largest square within 15 % of it (3 modules).
    EXPECT_NEAR(**ws.logoShareUsed.get(), 1.29, 0.01);
    EXPECT_NEAR(*ws.autoLogoSide.get(), 1.524, 0.0005);

    ws.appController.update([](AppSettings s) {
        s.mode = AppMode::oneD;
        return s;
    });
    EXPECT_FALSE(ws.logoShareUsed.get()->has_value());
    EXPECT_EQ(*ws.autoLogoSide.get(), 0.0);
}

TEST(Readout, SingleQrLinesReadAsTheUserSeesThem) {
    AppSettings s;
    s.data.kind = DataSourceKind::rawText;
    s.data.rawText = std::string(20, 'x');
    Workspace ws(s);
    const auto lines = ws.readout.get()->lines();
    const std::vector<std::string> expected{"Outer perimeter", "16.76 \u00d7 16.76 mm",
                                            "0.660 \u00d7 0.660 in   \u00b7   198 \u00d7 198 px @ 300 DPI",
                                            "Version 2 \u00b7 25\u00d725 modules", "20 / 26 bytes used"};
    EXPECT_EQ(lines, expected);
}

TEST(Readout, EmptyFreeTextReadsAsDashesWithoutWarnings) {
    AppSettings s;
    s.data.kind = DataSourceKind::rawText;
    s.data.rawText = "";
    Workspace ws(s);
    const auto snapshot = ws.readout.get();
    const Readout& r = *snapshot;
    EXPECT_EQ(r.mmLine(), "\u2014");
    EXPECT_EQ(r.inchPxLine(), "");
    EXPECT_EQ(r.description, "\u2014");
    EXPECT_FALSE(r.byteLine());
    EXPECT_TRUE(r.warnings.empty());
}

TEST(Readout, QrOverflowPutsTheFitMessageFirst) {
    AppSettings s;
    s.data.kind = DataSourceKind::rawText;
    s.data.rawText = std::string(1274, 'x');
    s.ecLevel = QrEcLevel::high;
    Workspace ws(s);
    const auto snapshot = ws.readout.get();
    const Readout& r = *snapshot;
    EXPECT_EQ(r.mmLine(), "0.00 \u00d7 0.00 mm");
    EXPECT_EQ(r.inchPxLine(), "0.000 \u00d7 0.000 in   \u00b7   0 \u00d7 0 px @ 300 DPI");
    EXPECT_EQ(r.description, "\u2014");
    EXPECT_EQ(r.byteLine(), "1274 bytes");
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings[0], "Data does not fit this symbol.");
    EXPECT_EQ(r.warnings[1], "Data exceeds QR capacity at EC H");
}

TEST(Readout, AnEanThatCannotCarryTheGtinSaysWhyInsteadOfASize) {
    AppSettings s;
    s.mode = AppMode::oneD;
    s.oneDSymbology = Symbology::ean13;
    Workspace ws(s);
    EXPECT_FALSE(ws.singleSize.get()->has_value());
    const auto snapshot = ws.readout.get();
    const Readout& r = *snapshot;
    EXPECT_FALSE(r.outer.has_value());
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "EAN-13 can only carry a GTIN-13: this GTIN-14 starts with 8");

    s.mode = AppMode::oneDSerial;
    Workspace serial(s);
    EXPECT_FALSE(serial.batch.get()->has_value());
    ASSERT_EQ(serial.readout.get()->warnings.size(), 1u);
    EXPECT_TRUE(serial.serialLog.get()->empty());
}

TEST(Readout, SerializedRunDescribesCellAndGrid) {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.batchCount = 100;  // serials 6789 to 6888: every Digital Link URL is 44 bytes
    Workspace ws(s);
    const auto snapshot = ws.readout.get();
    const Readout& r = *snapshot;
    ASSERT_TRUE(r.outer.has_value());
    // The outer size is the US Letter page: 8.5 × 11 in at 300 dpi.
    EXPECT_EQ(r.outer->widthPx, 2550);
    EXPECT_EQ(r.outer->heightPx, 3300);
    const auto lines = r.lines();
    ASSERT_GE(lines.size(), 5u);
    // Worked out by hand. 44 bytes would need QR version 4 at level M in byte mode, but the encoder packs
    // the GTIN's digits as numbers and builds version 3: 29 modules plus 8 of quiet zone at 6 dots is
    // 222 px, 18.796 mm. Caption characters are 5 × 0.62 / 2.835 = 1.0935 mm wide, so a line holds
    // floor(18.796 / 1.0935) = 17 and the 44-character URL takes 3 lines of 200 / 81 mm: the cell is
    // 18.796 + 7.407 + 2 + 6 = 34.203 mm tall. Letter less its 32 mm of page margins across and down, with
    // 4 mm between cells: floor(187.9 / 22.796) = 8 columns, floor(251.4 / 38.203) = 6 rows, 48 a page,
    // so 100 codes take 3 pages.
    EXPECT_EQ(lines[3], "Per cell: Version 3 \u00b7 29\u00d729 modules");
    EXPECT_EQ(lines[4], "Grid 8 \u00d7 6 = 48/page \u00b7 3 page(s) \u00b7 100 codes");
}

// With the label designer on, a run prints as label sheets: the readout and the log's page links must
// describe those sheets, not the cell grid the run would print without the designer.
TEST(Readout, LabelSheetsAreWhatTheReadoutAndTheLogLinksDescribe) {
    AppSettings s;
    s.mode = AppMode::twoDSerial;
    s.batchCount = 2000;
    s.pageFormat = PageFormat::a4;
    s.labelOn = true;
    Workspace ws(s);
    ASSERT_EQ(ws.labelSpec.state().wMm, 90);
    ASSERT_EQ(ws.labelSpec.state().hMm, 50);
    // A4 less its margins leaves 190 × 277 mm (10 mm all round, or 2 mm and the rulers' 18 mm); labels
    // keep 1.5 mm clear: (190 + 3) / 93 gives 2 across, 277 / 53 gives 5 down.
    auto lines = ws.readout.get()->lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3].rfind("Per label: 90.0 \u00d7 50.0 mm \u00b7 ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "Grid 2 \u00d7 5 = 10/page \u00b7 200 page(s) \u00b7 2000 codes");
    EXPECT_EQ(ws.readout.get()->outer->widthPx, 2480) << "the A4 page at 300 dpi";

    const auto paging = logPaging(ws.settings(), ws.labelSpec.state(), *ws.batch.get());
    ASSERT_TRUE(paging);
    EXPECT_EQ(pageLink(9, paging)->text, "Page: 1 of 200");
    EXPECT_EQ(pageLink(10, paging)->page, 1);
    EXPECT_EQ(pageLink(1999, paging)->text, "Page: 200 of 200");

    // The label's size is part of it: a wider label gets one column and the readout follows at once.
    ws.labelSpec.mutate([](LabelSpec& l) { l.wMm = 120; });
    lines = ws.readout.get()->lines();
    EXPECT_EQ(lines[4], "Grid 1 \u00d7 5 = 5/page \u00b7 400 page(s) \u00b7 2000 codes");
    // One that cannot print at all says so, as the export would, and the log links nowhere.
    ws.labelSpec.mutate([](LabelSpec& l) { l.wMm = 250; });
    const auto r = ws.readout.get();
    ASSERT_FALSE(r->warnings.empty());
    EXPECT_EQ(r->warnings[0], "A 250.0 mm wide label does not fit the 190.0 mm between the page's margins.");
    EXPECT_FALSE(logPaging(ws.settings(), ws.labelSpec.state(), *ws.batch.get()));

    // Without the designer the run prints its cells again, and so does the readout.
    ws.appController.update([](AppSettings a) {
        a.labelOn = false;
        return a;
    });
    lines = ws.readout.get()->lines();
    EXPECT_EQ(lines[3].rfind("Per cell: ", 0), 0u);
    EXPECT_EQ(lines[4].find("Grid 2 \u00d7 5"), std::string::npos);
}

}  // namespace
}  // namespace kavelo
