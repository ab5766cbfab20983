#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <fstream>

#include "core/sizing/dpi.h"
#include "core/state/workspace.h"
#include "render/raster_renderer.h"
#include "support/test_support.h"
#include "ui/controls/page_tabs.h"
#include "ui/store_bridge.h"
#include "ui/support/ui_test_support.h"
#include "ui/theme.h"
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

// One pass of the decoder over the image, restricted to matrix or to linear formats: ZXing-C++ 1.4
// asserts when it compares several linear results of one image, so the two kinds are read apart.
std::string scan(const QImage& image, bool matrix) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setFormats(matrix ? (ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::DataMatrix)
                            : ZXing::BarcodeFormat::LinearCodes);
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    if (!r.isValid()) return {};
    const std::string id = r.symbologyIdentifier();
    return (id == "]C1" || id == "]d2" || id == "]Q3") ? id + r.text() : r.text();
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

    f.edit([](AppSettings& s) { s.mode = AppMode::comboSerial; });
    EXPECT_EQ(f.pane.message(), "Set a valid data source and count");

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
    ASSERT_TRUE(f.pane.symbolView()->hasError());
    EXPECT_FALSE(f.pane.symbolView()->error().isEmpty());
    // The rest of the view is drawn as usual: the caption is still there.
    EXPECT_TRUE(test::shownInTree(f.pane.captionView()));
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
    const QImage sheet = view->sheet()->grab().toImage();
    for (const int cell : {0, g.drawn - 1}) {
        SCOPED_TRACE("cell " + std::to_string(cell));
        const BatchItem& item = b.items[static_cast<std::size_t>(g.firstItem + cell)];
        // The cell's own part of the sheet, with some of the white around it for the quiet zones.
        const QRect rect = view->sheet()->cellRect(cell).toAlignedRect().translated(8, 8).adjusted(-12, -12, 12, 12);
        const QImage crop = sheet.copy(rect);
        EXPECT_EQ(scan(crop, true), *item.twoDPayload);
        EncodeConfig oneD = *b.oneDConfig;
        oneD.data = *item.oneDPayload;
        EXPECT_EQ(scan(crop, false), printed(oneD));
    }
}

// --- batch rules -------------------------------------------------------------------------------

TEST(PreviewPaneTest, BatchDrawsAtMost120CellsAndCountsTheRest) {
    AppSettings s = withMode(AppMode::twoDSerial);
    s.pageFormat = PageFormat::flexo12in;
    s.batchCount = 500;
    Fixture f(s);
    auto* view = f.pane.batchView();
    EXPECT_EQ(view->geometry().onPage, 500);
    EXPECT_EQ(view->geometry().drawn, 120);
    EXPECT_EQ(view->geometry().hidden, 380);
    EXPECT_TRUE(test::shownInTree(view->hiddenLine()));
    EXPECT_EQ(view->hiddenLine()->text(), "Showing first 120 of 500 on this page \u00b7 all export to PDF");
    EXPECT_TRUE(view->sheet()->cellRect(119).isValid());
    EXPECT_FALSE(view->sheet()->cellRect(120).isValid());
    // An endless page has no tabs.
    EXPECT_FALSE(test::shownInTree(view->pageTabs()));

    f.edit([](AppSettings& next) { next.batchCount = 100; });
    EXPECT_EQ(view->geometry().hidden, 0);
    EXPECT_FALSE(test::shownInTree(view->hiddenLine()));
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

    f.edit([](AppSettings& next) { next.mode = AppMode::oneDSerial; });
    const Batch& linear = **f.ws.batch.get();
    EXPECT_DOUBLE_EQ(f.pane.batchView()->geometry().scale, 320 / linear.oneDSize->physical.widthMm);
}

// --- single view details ------------------------------------------------------------------------

TEST(PreviewPaneTest, SingleViewRulersUseEachAxisScale) {
    Fixture f(withMode(AppMode::oneD));
    const auto size = *f.ws.singleSize.get();
    ASSERT_TRUE(size.has_value());
    EXPECT_DOUBLE_EQ(f.pane.horizontalRuler()->pxPerMm(), 320 / size->physical.widthMm);
    EXPECT_DOUBLE_EQ(f.pane.verticalRuler()->pxPerMm(), 120 / size->physical.heightMm);
    EXPECT_DOUBLE_EQ(f.pane.horizontalRuler()->length(), 320);
    EXPECT_TRUE(test::shownInTree(f.pane.verticalRuler()));

    f.edit([](AppSettings& s) { s.rulersOnScreen = false; });
    EXPECT_FALSE(test::shownInTree(f.pane.verticalRuler()));
    EXPECT_FALSE(test::shownInTree(f.pane.horizontalRuler()));
}

TEST(PreviewPaneTest, ZoomKeysScaleTheSymbolAndItsRulers) {
    Fixture f(AppSettings{});
    f.pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.pane));
    const double ruler = f.pane.verticalRuler()->pxPerMm();
    QTest::keyClick(&f.pane, Qt::Key_Plus, Qt::ControlModifier);
    settle();
    EXPECT_DOUBLE_EQ(f.pane.zoom(), 1.25);
    EXPECT_NEAR(f.pane.symbolView()->boxRect().width(), 300, 1e-9);
    EXPECT_NEAR(f.pane.verticalRuler()->pxPerMm(), ruler * 1.25, 1e-9);
    EXPECT_EQ(scan(f.grab(), true), f.ws.settings().singleConfig().data);

    QTest::keyClick(&f.pane, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&f.pane, Qt::Key_Minus, Qt::ControlModifier);
    settle();
    EXPECT_DOUBLE_EQ(f.pane.zoom(), 0.8);

    // Actual size: modules at their printed size and rulers at the screen's own scale.
    QTest::keyClick(&f.pane, Qt::Key_0, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(f.pane.actualSize());
    const double ppm = f.pane.screenPxPerMm();
    const auto size = *f.ws.singleSize.get();
    const EncodeConfig config = f.ws.settings().singleConfig();
    const double moduleMm = static_cast<double>(Dpi::moduleDots(config.xDimensionMm, config.dpi)) / config.dpi * 25.4;
    EXPECT_NEAR(f.pane.symbolView()->boxRect().width(), size->modulesWide * moduleMm * ppm, 0.1);
    EXPECT_DOUBLE_EQ(f.pane.verticalRuler()->pxPerMm(), ppm);
}

TEST(PreviewPaneTest, LogoOverlayShowsTheFileOrAWhiteSquare) {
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
    Fixture f(s);
    auto* symbol = f.pane.symbolView();
    auto centre = [&] {
        const QImage image = symbol->grab().toImage();
        return image.pixelColor(symbol->boxRect().center().toPoint());
    };
    EXPECT_EQ(centre(), QColor(Qt::red));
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

TEST(PreviewPaneTest, EncodesAnUnchangedSymbolOnlyOnce) {
    Fixture f(AppSettings{});
    const long long before = preview::encodeCount();
    f.pane.setZoom(2);
    f.pane.setZoom(1);
    f.pane.grab();
    EXPECT_EQ(preview::encodeCount(), before);
    f.edit([](AppSettings& s) { s.data.serial = "only-here-7"; });
    EXPECT_EQ(preview::encodeCount(), before + 1);
}

}  // namespace
}  // namespace kavelo::ui
