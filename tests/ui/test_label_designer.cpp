// The label designer canvas, driven with the mouse the way a person lays out a label.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QUndoStack>
#include <cmath>
#include <optional>
#include <string>

#include "core/compose/label_prepare.h"
#include "core/state/workspace.h"
#include "ui/store_bridge.h"
#include "ui/support/ui_test_support.h"
#include "ui/views/label_designer.h"
#include "ui/views/label_designer_math.h"

namespace kavelo::ui {
namespace {

namespace lc = label_canvas;

struct Fixture {
    explicit Fixture(AppMode mode = AppMode::twoD) : bridge(ws) {
        AppSettings s = ws.settings();
        s.mode = mode;
        s.labelOn = true;
        ws.appController.replace(s);
        bridge.undoStack()->clear();
    }
    void show() {
        designer.resize(700, 500);
        designer.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&designer));
        QApplication::processEvents();  // the automatic layout is written back after the first frame
    }
    // Where a point of the label (mm) lies on the canvas.
    QPoint at(double xMm, double yMm) const {
        const QPointF p = designer.labelOrigin() + QPointF(xMm, yMm) * designer.scale();
        return p.toPoint();
    }
    const ElRect& stored(const std::string& key) const {
        const ElRect* r = ws.labelSpec.state().el.find(key);
        EXPECT_NE(r, nullptr) << key;
        static ElRect none;
        return r ? *r : none;
    }

    Workspace ws;
    StoreBridge bridge;
    LabelDesigner designer{bridge};
};

TEST(LabelCanvasMath, ScaleFitsTheSpaceWithinLimits) {
    EXPECT_DOUBLE_EQ(lc::scale(600, 400, 90, 50), 6);  // min(540 / 90, 340 / 50)
    EXPECT_DOUBLE_EQ(lc::scale(100, 80, 90, 50), 1);   // a tiny space
    EXPECT_DOUBLE_EQ(lc::scale(5000, 5000, 90, 50), 14);
    EXPECT_DOUBLE_EQ(lc::scale(600, 400, 0, 50), 1);  // no label size: nothing to divide by
}

TEST(LabelCanvasMath, PressPicksTheTopElementAndTheResizeCorner) {
    LabelSpec s;
    s.el.set("title", {0, 0, 50, 10});
    s.el.set("twoD", {5, 5, 20, 20});
    s.el.set("oneD", {40, 5, 40, 20});
    s.el.set("hri", {30, 20, 50, 8});
    EXPECT_EQ(lc::hitTest(s, AppMode::combo, 10, 8), "title");  // inside the title and the 2D symbol
    EXPECT_EQ(lc::hitTest(s, AppMode::combo, 45, 22), "hri");   // inside the HRI line and the 1D symbol
    EXPECT_EQ(lc::hitTest(s, AppMode::combo, 25, 25), "twoD");  // edges included
    EXPECT_EQ(lc::hitTest(s, AppMode::twoD, 45, 15), std::nullopt) << "the 1D symbol is hidden in a 2D mode";
    s.titleOn = false;
    EXPECT_EQ(lc::hitTest(s, AppMode::combo, 10, 8), "twoD");

    // The corner tolerance is 14 px or 2.5 mm, whichever is larger.
    const lc::Press far = lc::press(s, AppMode::combo, 22.6, 22.6, 10);  // 2.4 mm: within 2.5
    EXPECT_TRUE(far.resizing);
    EXPECT_NEAR(far.grabX, 17.6, 1e-9);
    EXPECT_FALSE(lc::press(s, AppMode::combo, 22.4, 22.4, 10).resizing);  // 2.6 mm away
    EXPECT_TRUE(lc::press(s, AppMode::combo, 22.4, 22.4, 2).resizing);    // at 2 px/mm the 14 px are 7 mm
    EXPECT_FALSE(lc::press(s, AppMode::combo, 90, 45, 10).key.has_value());
}

TEST(LabelCanvasMath, DragMovesSnapsResizesAndClamps) {
    // A 20 × 10 mm element on a 90 × 50 mm label, grabbed at its top-left corner.
    const ElRect r{30, 20, 20, 10};
    const lc::Press move{std::string("twoD"), false, 0, 0};
    const lc::Press resize{std::string("twoD"), true, 0, 0};
    struct Case {
        const char* what;
        lc::Press press;
        double px, py;
        bool snap;
        ElRect want;
    };
    const Case cases[] = {
        {"whole mm", move, 12.4, 17.6, true, {12, 18, 20, 10}},
        {"1.4 mm from the left edge snaps to it", move, 1.4, 20, false, {0, 20, 20, 10}},
        {"1.6 mm rounds to 2 and stays", move, 1.6, 20, true, {2, 20, 20, 10}},
        {"1.6 mm without rounding stays", move, 1.6, 20, false, {1.6, 20, 20, 10}},
        {"right edge", move, 68.9, 20, false, {70, 20, 20, 10}},
        {"horizontal centre", move, 36, 20, false, {35, 20, 20, 10}},
        {"top edge", move, 30, 1.2, false, {30, 0, 20, 10}},
        {"bottom edge", move, 30, 38.5, false, {30, 40, 20, 10}},
        {"no vertical centre snap", move, 30, 19.5, false, {30, 19.5, 20, 10}},
        {"clamped inside the label", move, -20, 80, false, {0, 40, 20, 10}},
        {"resize to the pointer, whole mm", resize, 44.6, 0, true, {30, 20, 15, 10}},
        {"resize never below 3 mm", resize, 31, 0, true, {30, 20, 3, 10}},
        {"resize never past the right edge", resize, 120, 0, true, {30, 20, 60, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ElRect got = lc::dragged(r, c.press, c.px, c.py, 90, 50, c.snap);
        EXPECT_NEAR(got.x, c.want.x, 1e-9);
        EXPECT_NEAR(got.y, c.want.y, 1e-9);
        EXPECT_NEAR(got.w, c.want.w, 1e-9);
        EXPECT_NEAR(got.h, c.want.h, 1e-9);
    }
    // An element wider than the label sits at its left edge.
    EXPECT_DOUBLE_EQ(lc::dragged({0, 0, 120, 10}, move, 30, 5, 90, 50, true).x, 0);
    // A label narrower than the minimum width never gives a negative one.
    EXPECT_GE(lc::dragged({2, 0, 1, 1}, resize, 3, 0, 1.5, 50, true).w, 0);
}

TEST(LabelDesigner, DrawnLabelScansAsThePayloadAndItsLayoutIsWrittenBack) {
    Fixture f;
    EXPECT_TRUE(f.ws.labelSpec.state().el.empty());
    f.show();
    EXPECT_TRUE(f.designer.message().isEmpty()) << f.designer.message().toStdString();
    // The automatic layout became the workspace's own, without an undo step of its own.
    const LabelSpec& stored = f.ws.labelSpec.state();
    EXPECT_TRUE(stored.el.contains("twoD") && stored.el.contains("title") && stored.el.contains("hri"));
    EXPECT_EQ(f.bridge.undoStack()->count(), 0);

    const QImage image = f.designer.canvas()->grab().toImage();
    EXPECT_EQ(test::decodeImage(image), labelTextsFor(f.ws.settings()).twoD);
    // The placed-size line names the module that prints at the workspace's dpi.
    EXPECT_TRUE(f.designer.placedSizeText().contains("2D: module")) << f.designer.placedSizeText().toStdString();
    EXPECT_TRUE(f.designer.placedSizeText().contains("at 300 dpi"));
}

TEST(LabelDesigner, MouseDragMovesAnElementAsOneUndoStepAndWritesTheAspectBack) {
    Fixture f;
    f.show();
    // A stored 2D rectangle whose height disagrees with the symbol's proportions.
    f.ws.labelSpec.mutate([](LabelSpec& s) { s.el.set("twoD", {30, 12, 20, 3}); });
    QApplication::processEvents();
    QWidget* canvas = f.designer.canvas();

    QTest::mousePress(canvas, Qt::LeftButton, {}, f.at(35, 14));
    EXPECT_EQ(f.ws.labelSelection.state(), std::optional<std::string>("twoD"));
    QTest::mouseMove(canvas, f.at(40, 16));
    QTest::mouseMove(canvas, f.at(45.2, 18));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, f.at(45.2, 18));

    const ElRect moved = f.stored("twoD");
    EXPECT_NEAR(moved.x, 40, 0.6);  // 10 mm to the right, on whole mm
    EXPECT_DOUBLE_EQ(moved.x, std::round(moved.x));
    EXPECT_NEAR(moved.y, 16, 0.6);
    EXPECT_NEAR(moved.h, moved.w, 1e-9) << "a QR code's rectangle is as tall as it is wide";
    EXPECT_EQ(f.bridge.undoStack()->count(), 1) << "the whole drag is one step";

    // A second drag is a step of its own; undo takes them back one at a time.
    QTest::mousePress(canvas, Qt::LeftButton, {}, f.at(moved.x + 2, moved.y + 2));
    QTest::mouseMove(canvas, f.at(moved.x + 2, moved.y + 12));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, f.at(moved.x + 2, moved.y + 12));
    EXPECT_EQ(f.bridge.undoStack()->count(), 2);
    f.bridge.undoStack()->undo();
    EXPECT_DOUBLE_EQ(f.stored("twoD").y, moved.y);
    f.bridge.undoStack()->undo();
    EXPECT_DOUBLE_EQ(f.stored("twoD").x, 30);

    // A press on empty label space clears the selection.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, f.at(1, 25));
    EXPECT_EQ(f.ws.labelSelection.state(), std::nullopt);
    EXPECT_EQ(f.bridge.undoStack()->count(), 2) << "selecting is not an edit";
}

TEST(LabelDesigner, CornerDragResizesTheWidthAndTheSymbolKeepsItsProportions) {
    Fixture f(AppMode::combo);
    f.show();
    f.ws.labelSpec.mutate([](LabelSpec& s) { s.el.set("oneD", {40, 12, 30, 5}); });
    QApplication::processEvents();
    const auto natural = labelNaturalSizes(f.ws.labelSpec.state(), f.ws.settings());
    ASSERT_TRUE(natural.oneD);
    const ElRect drawn{40, 12, 30, 30 * natural.oneD->h / natural.oneD->w};
    QWidget* canvas = f.designer.canvas();
    QTest::mousePress(canvas, Qt::LeftButton, {}, f.at(drawn.x + drawn.w - 0.5, drawn.y + drawn.h - 0.5));
    QTest::mouseMove(canvas, f.at(drawn.x + 40.3, drawn.y + drawn.h));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, f.at(drawn.x + 40.3, drawn.y + drawn.h));
    const ElRect r = f.stored("oneD");
    EXPECT_DOUBLE_EQ(r.x, 40);
    EXPECT_NEAR(r.w, 40, 0.6);
    EXPECT_NEAR(r.h, r.w * natural.oneD->h / natural.oneD->w, 1e-9);
}

TEST(LabelDesigner, LabelTooSmallOrDataTooLongSaysItDoesNotFit) {
    {
        // A label narrower than its margins leaves the symbols no room: a message, never a negative box.
        Fixture f;
        f.ws.labelSpec.mutate([](LabelSpec& s) { s.wMm = 2; });
        f.show();
        EXPECT_TRUE(f.designer.message().startsWith("Data does not fit")) << f.designer.message().toStdString();
        EXPECT_EQ(test::decodeImage(f.designer.canvas()->grab().toImage()), "");
        for (const auto& [key, r] : f.ws.labelSpec.state().el.entries()) EXPECT_GE(r.w, 0) << key;
    }
    {
        Fixture f;
        f.bridge.update("data", [](AppSettings s) {
            s.data.kind = DataSourceKind::rawText;
            s.data.rawText = std::string(5000, 'A');
            return s;
        });
        f.show();
        EXPECT_EQ(f.designer.message(), QString::fromUtf8("Data does not fit \u2014 adjust the inputs"));
    }
}

}  // namespace
}  // namespace kavelo::ui
