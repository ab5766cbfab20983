#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <set>

#include "core/sizing/dpi.h"
#include "core/sizing/sizer.h"
#include "core/state/workspace.h"
#include "render/batch_pdf.h"
#include "render/export_commands.h"
#include "render/label_renderer.h"
#include "render/raster_renderer.h"
#include "render/scan_reader.h"
#include "support/test_support.h"
#include "ui/calibrate_dialog.h"
#include "ui/controls/page_tabs.h"
#include "ui/screen_scale.h"
#include "ui/store_bridge.h"
#include "ui/support/ui_test_support.h"
#include "ui/theme.h"
#include "ui/views/batch_page_view.h"
#include "ui/views/label_designer.h"
#include "ui/views/paper_view.h"
#include "ui/views/preview_batch.h"
#include "ui/views/preview_pane.h"
#include "ui/views/preview_symbol.h"
#include "ui/views/ruler_strip.h"

// Included last: ZXing defines a FormatError macro.
#include <ZXing/ReadBarcode.h>
#undef FormatError

namespace kavelo::ui {
namespace {

using preview::BatchGeometry;

// What a scanner aimed at the preview reads first, of matrix or of linear symbols: the project's own
// reader over ZXing-C++, which also reads a symbol whose printed rulers stand at its quiet zone.
std::string scan(const QImage& image, bool matrix) {
    for (const ScanRead& read : ScanReader::read(image))
        if (read.twoD == matrix) return read.reported();
    return {};
}

// What a scanner reads from the printed symbol of this configuration: the screen must agree with it.
std::string printed(const EncodeConfig& config) {
    return test::decodeImage(RasterRenderer::render(config));
}

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

struct Fixture {
    Workspace ws;
    StoreBridge bridge;
    PreviewPane pane;

    explicit Fixture(const AppSettings& settings, QSize size = {1000, 900}) : ws(settings), bridge(ws), pane(bridge) {
        pane.resize(size);
        pane.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&pane));
        settle();
    }
    void edit(const std::function<void(AppSettings&)>& change) {
        bridge.update("test", [&](const AppSettings& s) {
            AppSettings next = s;
            change(next);
            return next;
        });
        settle();
    }
    QImage grab() { return pane.grab().toImage(); }
};

AppSettings withMode(AppMode mode) {
    AppSettings s;
    s.mode = mode;
    return s;
}

// --- which view --------------------------------------------------------------------------------

TEST(PreviewPaneTest, ChoosesTheViewFromModeAndLabelSwitch) {
    struct Case {
        AppMode mode;
        bool labelOn;
        PreviewKind expected;
    };
    const Case cases[] = {
        {AppMode::twoD, false, PreviewKind::single},           {AppMode::oneD, false, PreviewKind::single},
        {AppMode::combo, false, PreviewKind::combined},        {AppMode::twoDSheet, false, PreviewKind::batch},
        {AppMode::oneDSheet, false, PreviewKind::batch},       {AppMode::twoDSerial, false, PreviewKind::batch},
        {AppMode::oneDSerial, false, PreviewKind::batch},      {AppMode::comboSerial, false, PreviewKind::batch},
        {AppMode::twoD, true, PreviewKind::designer},          {AppMode::combo, true, PreviewKind::designer},
        {AppMode::oneD, true, PreviewKind::designer},          {AppMode::twoDSerial, true, PreviewKind::labelSheet},
        {AppMode::comboSerial, true, PreviewKind::labelSheet}, {AppMode::oneDSheet, true, PreviewKind::labelSheet},
    };
    Fixture f(AppSettings{});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.mode)) + (c.labelOn ? " label on" : " label off"));
        AppSettings s;
        s.mode = c.mode;
        s.labelOn = c.labelOn;
        EXPECT_EQ(previewKindFor(s), c.expected);
        f.edit([&](AppSettings& next) {
            next.mode = c.mode;
            next.labelOn = c.labelOn;
        });
        EXPECT_EQ(f.pane.kind(), c.expected);
        ASSERT_NE(f.pane.currentView(), nullptr);
        EXPECT_TRUE(f.pane.message().isEmpty()) << f.pane.message().toStdString();
        if (c.expected == PreviewKind::designer) {
            EXPECT_TRUE(f.pane.currentView()->inherits("kavelo::ui::LabelDesigner"));
        }
        if (c.expected == PreviewKind::labelSheet) {
            EXPECT_TRUE(f.pane.currentView()->inherits("kavelo::ui::LabelSheetView"));
        }
        if (c.expected == PreviewKind::batch) {
            EXPECT_EQ(f.pane.currentView(), f.pane.batchView());
        }
    }
}

TEST(PreviewPaneTest, ShowsAMessageInPlaceOfAViewThatHasNothingToShow) {
    Fixture f(AppSettings{});
    f.edit([](AppSettings& s) {
        s.data.kind = DataSourceKind::rawText;
        s.data.rawText.clear();
    });
    EXPECT_FALSE(f.pane.message().isEmpty());

    f.edit([](AppSettings& s) {
        s.mode = AppMode::combo;
        s.data.kind = DataSourceKind::sgtin;
        s.data.gtin = "123";
    });
    EXPECT_EQ(f.pane.message(), "Enter a valid GTIN and serial");

    // A run that cannot be minted says why, as the readout does: the item and the rule it breaks.
    f.edit([](AppSettings& s) { s.mode = AppMode::comboSerial; });
    ASSERT_EQ(f.ws.readout.get()->warnings.size(), 1u);
    EXPECT_EQ(f.pane.message().toStdString(), f.ws.readout.get()->warnings.front());
    EXPECT_TRUE(f.pane.message().startsWith("Item 1 of ")) << f.pane.message().toStdString();

    // Back to good data: the view returns.
    f.edit([](AppSettings& s) { s.data.gtin = AppSettings{}.data.gtin; });
    EXPECT_TRUE(f.pane.message().isEmpty());
    EXPECT_EQ(f.pane.kind(), PreviewKind::batch);
}

TEST(PreviewPaneTest, ShowsTheEncodersErrorInPlaceOfASymbolItRejects) {
    AppSettings s = withMode(AppMode::oneD);
    s.oneDSymbology = Symbology::code39;
    s.data.kind = DataSourceKind::rawText;
    s.data.rawText = "caf\u00e9 \u00fc";  // Code 39 has no lower case nor accents
    Fixture f(s);
    EXPECT_TRUE(f.pane.message().isEmpty());
    // The export's own reason, in place of the picture.
    EXPECT_TRUE(f.pane.inlineError().contains("Code 39")) << f.pane.inlineError().toStdString();
    EXPECT_FALSE(test::shownInTree(f.pane.paperView()));

    f.edit([](AppSettings& next) { next.data.rawText = "CAFE 42"; });
    EXPECT_TRUE(f.pane.inlineError().isEmpty());
    EXPECT_TRUE(test::shownInTree(f.pane.paperView()));
}

// --- grab and decode ---------------------------------------------------------------------------

TEST(PreviewPaneTest, GrabbedSingleSymbolsScanToTheirPayload) {
    struct Case {
        const char* name;
        Symbology symbology;
        SgtinFormat format;
    };
    const Case cases[] = {
        {"QR, Digital Link", Symbology::qrCode, SgtinFormat::digitalLink},
        {"Data Matrix, Digital Link", Symbology::dataMatrix, SgtinFormat::digitalLink},
        {"QR, element string", Symbology::qrCode, SgtinFormat::elementString},
        {"Data Matrix, element string", Symbology::dataMatrix, SgtinFormat::elementString},
    };
    Fixture f(AppSettings{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.edit([&](AppSettings& s) {
            s.twoDSymbology = c.symbology;
            s.data.sgtinFormat = c.format;
        });
        const EncodeConfig config = f.ws.settings().singleConfig();
        const std::string read = scan(f.grab(), true);
        EXPECT_EQ(read, printed(config));
        if (c.format == SgtinFormat::digitalLink) {
            EXPECT_EQ(read, config.data);
        } else {
            EXPECT_EQ(read.substr(0, 3), c.symbology == Symbology::qrCode ? "]Q3" : "]d2");
        }
    }
}

TEST(PreviewPaneTest, GrabbedCombinedViewScansToBothPayloads) {
    for (const auto arrangement : {LabelArrangement::stacked, LabelArrangement::sideBySide}) {
        SCOPED_TRACE(std::string(name(arrangement)));
        AppSettings s = withMode(AppMode::combo);
        s.arrangement = arrangement;
        Fixture f(s);
        const auto label = f.ws.combinedLabel.get();
        ASSERT_TRUE(label->has_value());
        const QImage image = f.grab();
        EXPECT_EQ(scan(image, true), (*label)->twoD.data);
        const std::string linear = scan(image, false);
        EXPECT_EQ(linear, printed((*label)->oneD));
        EXPECT_EQ(linear.substr(0, 3), "]C1");
    }
}

TEST(PreviewPaneTest, GrabbedBatchPageScansToItsFirstAndLastItems) {
    AppSettings s = withMode(AppMode::comboSerial);
    s.batchCount = 40;
    Fixture f(s);
    f.bridge.setBatchZoom(1);
    f.bridge.setBatchPage(1);
    settle();
    const auto batch = f.ws.batch.get();
    ASSERT_TRUE(batch->has_value());
    const Batch& b = **batch;
    auto* view = f.pane.batchView();
    const BatchGeometry& g = view->geometry();
    ASSERT_EQ(g.page, 1);
    ASSERT_GT(g.drawn, 1);
    // The page is the batch PDF's own, painted off the UI thread.
    QTRY_VERIFY(!view->sheet()->page()->busy() && view->sheet()->page()->shownPage() == 1);
    const QImage sheet = view->sheet()->grab().toImage();
    std::multiset<std::string> read;
    for (const ScanRead& r : ScanReader::readAll(sheet, 64)) read.insert(r.reported());
    for (const int cell : {0, g.drawn - 1}) {
        SCOPED_TRACE("cell " + std::to_string(cell));
        const BatchItem& item = b.items[static_cast<std::size_t>(g.firstItem + cell)];
        EXPECT_EQ(read.count(*item.twoDPayload), 1u);
        EncodeConfig oneD = *b.oneDConfig;
        oneD.data = *item.oneDPayload;
        EXPECT_EQ(read.count(printed(oneD)), 1u);
    }
    // Nothing of the page before it.
    EXPECT_EQ(read.count(*b.items[static_cast<std::size_t>(g.firstItem - 1)].twoDPayload), 0u);
}

// --- batch rules -------------------------------------------------------------------------------

TEST(PreviewPaneTest, BatchShowsEveryCellOfThePageAsItPrints) {
    AppSettings s = withMode(AppMode::twoDSerial);
    s.pageFormat = PageFormat::flexo12in;
    s.batchCount = 500;
    Fixture f(s);
    auto* view = f.pane.batchView();
    EXPECT_EQ(view->geometry().onPage, 500);
    EXPECT_EQ(view->geometry().drawn, 500);
    EXPECT_FALSE(test::shownInTree(view->hiddenLine()));
    // An endless page has no tabs.
    EXPECT_FALSE(test::shownInTree(view->pageTabs()));
    // The picture is the page the PDF prints, at the scale shown.
    QTRY_VERIFY(!view->sheet()->page()->busy() && !view->sheet()->page()->picture().isNull());
    const Batch& b = **f.ws.batch.get();
    const QSizeF pageMm = BatchPdf::pageSizeMm(b, 0);
    const double ppm = view->geometry().scale * view->shownZoom();
    const QImage& picture = view->sheet()->page()->picture();
    EXPECT_NEAR(picture.width() / picture.devicePixelRatio(), pageMm.width() * ppm, 1.0);
    EXPECT_NEAR(picture.height() / picture.devicePixelRatio(), pageMm.height() * ppm, 1.0);
}

TEST(PreviewPaneTest, BatchPageKeepsItsIndexAndIsClampedOnlyForDisplay) {
    AppSettings s = withMode(AppMode::twoDSerial);
    s.batchCount = 400;
    Fixture f(s);
    auto* view = f.pane.batchView();
    const int pagesAt200 = view->geometry().pages;
    ASSERT_GT(pagesAt200, 7);
    f.bridge.setBatchPage(7);
    settle();
    EXPECT_EQ(view->geometry().page, 7);

    // Shrink to three pages: the last one is shown and its tab selected; the stored index stays.
    const int perPage = (*f.ws.batch.get())->perPage();
    f.edit([&](AppSettings& next) { next.batchCount = perPage * 3; });
    EXPECT_EQ(view->geometry().pages, 3);
    EXPECT_EQ(view->geometry().page, 2);
    EXPECT_EQ(view->pageTabs()->current(), 2);
    EXPECT_EQ(f.ws.batchPage.state(), 7);
    EXPECT_EQ(view->geometry().firstItem, perPage * 2);

    // Grow again: back on the page that was chosen.
    f.edit([](AppSettings& next) { next.batchCount = 400; });
    EXPECT_EQ(view->geometry().page, 7);

    // A tab stores its page.
    emit view->pageTabs()->selected(1);
    settle();
    EXPECT_EQ(f.ws.batchPage.state(), 1);
    EXPECT_EQ(view->geometry().page, 1);
}

TEST(PreviewPaneTest, BatchZoomButtonsStepByAQuarterWithinLimits) {
    AppSettings s = withMode(AppMode::twoDSerial);
    s.rulersInExports = false;  // the side ruler on screen
    Fixture f(s);
    auto* view = f.pane.batchView();
    auto button = [&](const char* name) { return test::findByAccessibleName<QToolButton>(view, name); };
    struct Case {
        double from;
        const char* button;
        double expected;
    };
    const Case cases[] = {
        {1.0, "Zoom out", 0.8}, {1.0, "Zoom in", 1.25},  {3.0, "Zoom in", 3.0},
        {0.1, "Zoom out", 0.1}, {2.0, "Zoom 100%", 1.0}, {2.0, "Fit page", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.from));
        f.bridge.setBatchZoom(c.from);
        settle();
        ASSERT_NE(button(c.button), nullptr);
        button(c.button)->click();
        settle();
        EXPECT_DOUBLE_EQ(f.ws.batchZoom.state(), c.expected);
    }
    // In fit mode plus starts from the factor shown.
    f.bridge.setBatchZoom(0);
    settle();
    const double fit = view->shownZoom();
    EXPECT_EQ(view->zoomLabel()->text(), QString::number(std::lround(fit * 100)) + "%");
    button("Zoom in")->click();
    settle();
    EXPECT_NEAR(f.ws.batchZoom.state(), std::clamp(fit * 1.25, 0.1, 3.0), 1e-9);
    // The sheet and its ruler are drawn at the zoom shown.
    const double zoom = view->shownZoom();
    EXPECT_NEAR(view->sheet()->height(), view->geometry().sheetHeight * zoom + 16, 1);
    EXPECT_DOUBLE_EQ(view->sheet()->ruler()->pxPerMm(), view->geometry().scale * zoom);
}

TEST(PreviewPaneTest, FitZoomFollowsTheSpaceAndItsLimits) {
    struct Case {
        double givenW, givenH, w, h, expected;
    };
    const Case cases[] = {
        {1024, 920, 500, 400, 2.0},    // width 1000 / 500, height 800 / 400
        {524, 2120, 500, 400, 1.0},    // the width decides
        {124, 920, 2000, 400, 0.1},    // would need 0.05
        {5024, 4120, 1000, 800, 3.0},  // could grow to 5
        {0, 0, 500, 400, 1.0},         // unbounded: the content's own size
        {1024, 920, 0, 400, 1.0},      // no content
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(preview::fitZoom(c.givenW, c.givenH, c.w, c.h), c.expected);
}

TEST(PreviewPaneTest, BatchScaleAndRulersFollowTheRun) {
    AppSettings s = withMode(AppMode::twoDSerial);
    s.rulersInExports = false;  // printed rulers would be on the page instead
    Fixture f(s);
    const Batch& b = **f.ws.batch.get();
    BatchGeometry g = BatchGeometry::of(b, 0, true);
    EXPECT_DOUBLE_EQ(g.scale, 110 / b.twoDSize->physical.widthMm);
    EXPECT_DOUBLE_EQ(g.contentWidth, b.effectiveWidthMm() * g.scale + 36);
    auto* view = f.pane.batchView();
    EXPECT_TRUE(test::shownInTree(view->sheet()->ruler()));
    EXPECT_DOUBLE_EQ(view->sheet()->ruler()->pxPerMm(), g.scale * view->shownZoom());

    f.edit([](AppSettings& next) { next.rulersOnScreen = false; });
    EXPECT_FALSE(test::shownInTree(view->sheet()->ruler()));
    EXPECT_DOUBLE_EQ(view->geometry().contentWidth, g.contentWidth - 36);
    // With the rulers printed on the page the on-screen one would repeat them.
    f.edit([](AppSettings& next) {
        next.rulersOnScreen = true;
        next.rulersInExports = true;
    });
    EXPECT_FALSE(test::shownInTree(view->sheet()->ruler()));

    f.edit([](AppSettings& next) { next.mode = AppMode::oneDSerial; });
    const Batch& linear = **f.ws.batch.get();
    EXPECT_DOUBLE_EQ(f.pane.batchView()->geometry().scale, 320 / linear.oneDSize->physical.widthMm);
}

// --- one picture for the screen and the paper ----------------------------------------------------

// Where a decoder finds a symbol in an image: its left and right edges in pixels (quiet zones
// excluded), or nothing.
struct Found {
    std::string text;
    double left = 0, right = 0;
    double width() const { return right - left; }
};
std::optional<Found> locate(const QImage& image, bool matrix) {
    // The reader (kavelo-cli verify's, over ZXing-C++) finds the symbol; its width is then measured
    // as a ruler would: from the first to the last column with ink (darker than half) in the rows the
    // reader found it in (a QR Code's finder patterns reach both edges), a few pixels either side of its box.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    for (const ScanRead& read : ScanReader::read(image)) {
        if (read.twoD != matrix) continue;
        const QRect box = read.box.adjusted(-4, 0, 4, 0).intersected(grey.rect());
        const int top = box.top(), bottom = box.bottom();
        int left = box.right(), right = box.left();
        for (int y = top; y <= bottom; ++y) {
            const uchar* row = grey.constScanLine(y);
            for (int x = box.left(); x <= box.right(); ++x) {
                if (row[x] >= 128) continue;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (right < left) return std::nullopt;
        return Found{read.text, static_cast<double>(left), static_cast<double>(right + 1)};
    }
    return std::nullopt;
}

double moduleMmOf(const EncodeConfig& config) {
    return static_cast<double>(Dpi::moduleDots(config.xDimensionMm, config.dpi)) / config.dpi * 25.4;
}

// The screen scale a calibration stores, for a screen that reports nothing trustworthy.
struct Calibrated {
    explicit Calibrated(const QScreen* screen, double pxPerMm) : screen(screen) {
        EXPECT_TRUE(ScreenScale::calibrate(screen, pxPerMm));
    }
    ~Calibrated() { ScreenScale::forget(screen); }
    const QScreen* screen;
};

TEST(PreviewPaneTest, SymbolsAreDrawnAtTheirPrintedSizeAtActualSizeAndAt100Percent) {
    for (const AppMode mode : {AppMode::twoD, AppMode::oneD, AppMode::combo}) {
        SCOPED_TRACE(std::string(name(mode)));
        AppSettings s = withMode(mode);
        s.rulersInExports = false;
        Fixture f(s, {1400, 1000});
        const Calibrated calibration(f.pane.screen(), 4.0);  // 101.6 dpi
        std::vector<EncodeConfig> configs;
        if (mode == AppMode::combo) {
            const auto label = f.ws.combinedLabel.get();
            ASSERT_TRUE(label->has_value());
            configs = {(*label)->twoD, (*label)->oneD};
        } else {
            configs = {f.ws.settings().singleConfig()};
        }
        for (const bool actual : {true, false}) {
            SCOPED_TRACE(actual ? "actual size" : "100 %");
            if (actual) {
                f.pane.showActualSize();
                EXPECT_EQ(f.pane.zoomText(), "Actual size \u00B7 calibrated");
                EXPECT_DOUBLE_EQ(f.pane.pxPerMm(), 4.0);
            } else {
                f.pane.setZoom(1);
                EXPECT_EQ(f.pane.zoomText(), "100%");
            }
            settle();
            const double ppm = f.pane.pxPerMm();
            const QImage shot = f.pane.paperView()->grab().toImage();
            std::vector<double> widths;
            for (const EncodeConfig& config : configs) {
                const bool matrix = is2D(config.symbology);
                const auto found = locate(shot, matrix);
                ASSERT_TRUE(found.has_value()) << "no symbol at " << ppm << " px/mm";
                const auto size = Sizer::compute(config);
                const double printedMm = size.modulesWide * moduleMmOf(config);
                EXPECT_NEAR(found->width(), printedMm * ppm, 1.0) << config.data;
                widths.push_back(found->width());
            }
            if (widths.size() == 2) {
                // The proportions of the label that prints: the export's own picture, read the same way.
                const auto label = f.ws.combinedLabel.get();
                const QImage exported = LabelRenderer::render(**label);
                const auto twoD = locate(exported, true);
                const auto oneD = locate(exported, false);
                ASSERT_TRUE(twoD && oneD);
                EXPECT_NEAR(widths[0] / widths[1], twoD->width() / oneD->width(), 0.02);
            }
        }
    }
}

TEST(PreviewPaneTest, TheDesignedLabelIsDrawnAtItsPrintedSizeAtActualSizeAndFitted) {
    AppSettings s = withMode(AppMode::combo);
    s.labelOn = true;
    Fixture f(s, {1400, 1000});
    // A fine screen: four pixels to a module, which a decoder reads from the canvas.
    const Calibrated calibration(f.pane.screen(), 8.0);
    ASSERT_NE(f.pane.designer(), nullptr);
    QTRY_VERIFY(f.pane.designer()->message().isEmpty());
    // The label as it prints, and where its symbols are on it, in millimetres.
    const LabelSpec label = f.ws.labelSpec.state();
    const ImagePlan exported = ExportActions::renderImage(f.ws.settings(), &label);
    ASSERT_TRUE(exported.produced()) << exported.reason;
    const double dotsPerMm = f.ws.settings().safeDpi() / 25.4;
    const auto printedTwoD = locate(exported.image, true);
    const auto printedOneD = locate(exported.image, false);
    ASSERT_TRUE(printedTwoD && printedOneD);

    for (const bool actual : {true, false}) {
        SCOPED_TRACE(actual ? "actual size" : "fitted");
        if (actual) {
            f.pane.showActualSize();
        } else {
            f.pane.zoomOut();  // back to fitting the label to the canvas
        }
        settle();
        const double ppm = f.pane.designer()->scale();
        if (actual) {
            EXPECT_DOUBLE_EQ(ppm, 8.0);
        }
        const QImage shot = f.pane.designer()->canvas()->grab().toImage();
        const auto twoD = locate(shot, true);
        const auto oneD = locate(shot, false);
        ASSERT_TRUE(twoD && oneD);
        EXPECT_NEAR(twoD->width(), printedTwoD->width() / dotsPerMm * ppm, 1.0);
        EXPECT_NEAR(oneD->width(), printedOneD->width() / dotsPerMm * ppm, 1.0);
        EXPECT_NEAR(twoD->width() / oneD->width(), printedTwoD->width() / printedOneD->width(), 0.02);
    }
}

TEST(PreviewPaneTest, CalibrationIsKeptForTheScreenAndUsedByActualSize) {
    Fixture f(AppSettings{});
    const QScreen* screen = f.pane.screen();
    ScreenScale::forget(screen);
    EXPECT_FALSE(ScreenScale::of(screen).calibrated);

    // The person matches a 300 px bar to a credit card, then looks at the ruler reference: same scale.
    auto answer = [](const std::function<void(CalibrateDialog&)>& act) {
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<CalibrateDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
        });
    };
    answer([](CalibrateDialog& d) {
        d.setReference(0);
        d.findChild<QSpinBox*>()->setValue(300);
        EXPECT_NEAR(d.pxPerMm(), 300 / 85.6, 1e-9);
        d.setReference(1);
        EXPECT_EQ(d.findChild<QSpinBox*>()->value(), 350);  // 100 mm at 3.505 px/mm
        d.accept();
    });
    f.pane.calibrateScreen();
    EXPECT_TRUE(ScreenScale::of(screen).calibrated);
    EXPECT_NEAR(ScreenScale::of(screen).pxPerMm, 3.5, 1e-9);
    EXPECT_TRUE(f.pane.actualSize());
    EXPECT_EQ(f.pane.zoomText(), "Actual size \u00B7 calibrated");
    EXPECT_NEAR(f.pane.pxPerMm(), 3.5, 1e-9);
    // A setting of this computer, not of the project.
    EXPECT_FALSE(f.ws.projectMeta.state().dirty);

    // Cancel changes nothing; "Use the screen's own value" forgets the calibration.
    answer([](CalibrateDialog& d) {
        d.findChild<QSpinBox*>()->setValue(500);
        d.reject();
    });
    f.pane.calibrateScreen();
    EXPECT_NEAR(ScreenScale::of(screen).pxPerMm, 3.5, 1e-9);
    answer([](CalibrateDialog& d) {
        for (auto* button : d.findChildren<QPushButton*>())
            if (button->text().contains("own")) button->click();
    });
    f.pane.calibrateScreen();
    EXPECT_FALSE(ScreenScale::of(screen).calibrated);
    EXPECT_EQ(f.pane.zoomText(), "Actual size \u00B7 uncalibrated");
    // No screen is 100 px a millimetre: such a value is refused.
    EXPECT_FALSE(ScreenScale::calibrate(screen, 100));
}

TEST(PreviewPaneTest, ThePictureIsTheExportsOwnImage) {
    // Caption, quiet zones and the rulers printed with it: the screen shows them all and nothing else.
    Fixture f(AppSettings{});
    const ExportPlan png = ExportActions::exportPng(f.ws.settings());
    ASSERT_TRUE(png.produced());
    const QImage exported = QImage::fromData(QByteArray::fromStdString(png.file->bytes));
    EXPECT_EQ(f.pane.paperView()->image().size(), exported.size());
    EXPECT_EQ(f.pane.paperView()->image().convertToFormat(QImage::Format_RGB32),
              exported.convertToFormat(QImage::Format_RGB32));
    // The printed rulers are on the picture; the on-screen strips would repeat them.
    EXPECT_FALSE(test::shownInTree(f.pane.verticalRuler()));

    f.edit([](AppSettings& s) { s.rulersInExports = false; });
    EXPECT_TRUE(test::shownInTree(f.pane.verticalRuler()));
    EXPECT_TRUE(test::shownInTree(f.pane.horizontalRuler()));
    // Both strips at the picture's scale, as long as the picture.
    EXPECT_DOUBLE_EQ(f.pane.verticalRuler()->pxPerMm(), f.pane.pxPerMm());
    EXPECT_DOUBLE_EQ(f.pane.horizontalRuler()->pxPerMm(), f.pane.pxPerMm());
    EXPECT_EQ(f.pane.horizontalRuler()->length(), f.pane.paperView()->pictureSize().width());

    f.edit([](AppSettings& s) { s.rulersOnScreen = false; });
    EXPECT_FALSE(test::shownInTree(f.pane.verticalRuler()));
    EXPECT_FALSE(test::shownInTree(f.pane.horizontalRuler()));
}

TEST(PreviewPaneTest, ZoomKeysScaleThePictureWithWholePixelModules) {
    Fixture f(AppSettings{});
    f.pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.pane));
    const EncodeConfig config = f.ws.settings().singleConfig();
    const double module = moduleMmOf(config);
    auto modulePx = [&] { return f.pane.pxPerMm() * module * f.pane.devicePixelRatioF(); };
    const double before = modulePx();
    EXPECT_DOUBLE_EQ(before, std::round(before));
    for (int i = 0; i < 3; ++i) QTest::keyClick(&f.pane, Qt::Key_Plus, Qt::ControlModifier);
    settle();
    EXPECT_NEAR(f.pane.zoom(), 1.25 * 1.25 * 1.25, 1e-9);
    EXPECT_GT(modulePx(), before);
    EXPECT_DOUBLE_EQ(modulePx(), std::round(modulePx()));
    EXPECT_EQ(scan(f.grab(), true), config.data);

    QTest::keyClick(&f.pane, Qt::Key_Minus, Qt::ControlModifier);
    settle();
    EXPECT_NEAR(f.pane.zoom(), 1.25 * 1.25, 1e-9);
    QTest::keyClick(&f.pane, Qt::Key_0, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(f.pane.actualSize());
    EXPECT_DOUBLE_EQ(f.pane.pxPerMm(), f.pane.screenPxPerMm());
    EXPECT_TRUE(f.pane.zoomText().startsWith("Actual size"));
}

TEST(PreviewPaneTest, LogoSquareIsThePrintedOne) {
    EXPECT_DOUBLE_EQ(preview::logoSquareSide(240, 0.2), 54);
    EXPECT_DOUBLE_EQ(preview::logoSquareSide(240, 0.7), 126);
    EXPECT_DOUBLE_EQ(preview::logoSquareSide(240, 0), 0);

    const std::string path = test::tempDir() + "/preview_logo.png";
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(path)));
    AppSettings s;
    s.logoSideMm = 4;
    s.logoImagePath = path;
    s.rulersInExports = false;
    Fixture f(s);
    const auto size = *f.ws.singleSize.get();
    ASSERT_TRUE(size.has_value());
    auto centre = [&] {
        // The symbol's centre: the picture's centre across, the square symbol's centre down.
        const QImage image = f.pane.paperView()->grab().toImage();
        return image.pixelColor(image.width() / 2, static_cast<int>(size->physical.heightMm * f.pane.pxPerMm() / 2));
    };
    EXPECT_EQ(centre(), QColor(Qt::red));
    // A file that is gone: the export refuses nothing, the square stays white.
    f.edit([&](AppSettings& next) { next.logoImagePath = path + ".missing"; });
    EXPECT_EQ(centre(), QColor(Qt::white));
}

TEST(PreviewPaneTest, StaysLightInTheDarkTheme) {
    const QPalette before = QApplication::palette();
    QApplication::setPalette(theme::darkPalette());
    for (const AppMode mode : {AppMode::twoD, AppMode::twoDSerial}) {
        SCOPED_TRACE(std::string(name(mode)));
        Fixture f(withMode(mode));
        const QImage image = f.grab();
        // The grey ground in a corner, and a decodable symbol on white.
        EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3), preview::backgroundColour());
        if (mode == AppMode::twoD) {
            EXPECT_EQ(scan(image, true), f.ws.settings().singleConfig().data);
        }
    }
    QApplication::setPalette(before);
}

// --- captions ----------------------------------------------------------------------------------

TEST(PreviewPaneTest, CaptionsPutTheHostAloneAndBreakOnlyBeforeSlashes) {
    const QString z = QString(QChar(0x200B));
    struct Case {
        std::string text, tail;
        QString head, normal, bold;
    };
    const Case cases[] = {
        {"0123456789", "", "", "0123456789", ""},
        {"(01)0952(21)AB", "0042", "", "(01)0952(21)AB", "0042"},
        {"https://id.gs1.org/01/09506000134352/21/AB", "0042", "https://id.gs1.org",
         z + "/01" + z + "/09506000134352" + z + "/21" + z + "/AB", "0042"},
        // The tail counts from the end even when it spans a slash.
        {"https://x.org/21/", "a/b", "https://x.org", z + "/21" + z + "/", "a" + z + "/b"},
        // A tail longer than the path after the host: nothing bold.
        {"https://x.org", "ab/12", "https://x.orgab", z + "/12", ""},
        {"https://x.org", "", "https://x.org", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " | " + c.tail);
        preview::HriParts parts = preview::splitHri(LabelCaption{c.text, c.tail});
        // Word joiners after the slashes only keep the line breaker from breaking there.
        EXPECT_EQ(parts.head, c.head);
        EXPECT_EQ(parts.normal.remove(QChar(0x2060)), c.normal);
        EXPECT_EQ(parts.bold.remove(QChar(0x2060)), c.bold);
    }

    // Laid out narrow, a Digital Link caption puts scheme and host on the first line and never breaks
    // inside a path segment.
    const auto doc = preview::hriDocument(LabelCaption{"https://id.gs1.org/01/09506000134352/21/", "12345"}, 150);
    QStringList lines;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << block.text().mid(line.textStart(), line.textLength()).remove(z).remove(QChar(0x2060)).trimmed();
        }
    }
    ASSERT_GE(lines.size(), 3) << lines.join('|').toStdString();
    EXPECT_EQ(lines.front().remove(QChar::LineSeparator), "https://id.gs1.org");
    for (const QString& line : lines.mid(1)) EXPECT_TRUE(line.startsWith('/')) << line.toStdString();
}

}  // namespace
}  // namespace kavelo::ui
