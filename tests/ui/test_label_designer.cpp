// The label designer canvas, driven with the mouse the way a person lays out a label.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "core/compose/label_prepare.h"
#include "core/state/workspace.h"
#include "ui/controls/number_field.h"
#include "ui/inputs_sections.h"
#include "ui/store_bridge.h"
#include "ui/support/ui_test_support.h"
#include "ui/views/label_designer.h"
#include "ui/views/label_designer_math.h"

namespace kavelo::ui {
namespace {

namespace lc = label_canvas;

// Every rectangle of a layout, exactly, in a form a failure can show.
std::string layoutText(const LabelSpec& spec) {
    std::ostringstream text;
    text.precision(17);
    for (const auto& [key, r] : spec.el.entries())
        text << key << ' ' << r.x << ' ' << r.y << ' ' << r.w << ' ' << r.h << "; ";
    return text.str();
}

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
    QString undoText() const { return bridge.undoStack()->undoText(); }
    int steps() const { return bridge.undoStack()->count(); }
    void place(const std::string& key, const ElRect& r) {
        ws.labelSpec.mutate([&](LabelSpec& s) { s.el.set(key, r); });
        QApplication::processEvents();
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

    // The selected element's handle wins over the element lying on it; elsewhere the top one does.
    const lc::Press handle = lc::press(s, AppMode::combo, 24.5, 24.5, 10, std::string("twoD"));
    EXPECT_EQ(handle.key, std::string("twoD"));
    EXPECT_TRUE(handle.resizing);
    s.el.set("hri", {20, 20, 60, 8});  // now over the 2D symbol's corner
    EXPECT_EQ(lc::press(s, AppMode::combo, 24.5, 24.5, 10).key, std::string("hri")) << "nothing selected";
    EXPECT_EQ(lc::press(s, AppMode::combo, 24.5, 24.5, 10, std::string("twoD")).key, std::string("twoD"));
    EXPECT_EQ(lc::press(s, AppMode::combo, 22, 21, 10, std::string("twoD")).key, std::string("hri"))
        << "inside the symbol but away from its handle";
    EXPECT_EQ(lc::press(s, AppMode::twoD, 79.5, 24.5, 10, std::string("oneD")).key, std::string("hri"))
        << "a selected element the mode hides has no handle";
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

TEST(LabelCanvasMath, NudgesAndTypedFieldsStayInsideTheLabel) {
    const ElRect r{30, 20, 20, 10};
    struct Case {
        const char* what;
        ElRect got, want;
    };
    const Case cases[] = {
        {"nudge", lc::nudged(r, 0.5, -1, 90, 50), {30.5, 19, 20, 10}},
        {"nudge stops at the edge", lc::nudged(r, -40, 45, 90, 50), {0, 40, 20, 10}},
        {"nudge by NaN", lc::nudged(r, NAN, 1, 90, 50), r},
        {"x", lc::withField(r, lc::Field::x, 12.5, 90, 50), {12.5, 20, 20, 10}},
        {"x past the right edge", lc::withField(r, lc::Field::x, 80, 90, 50), {70, 20, 20, 10}},
        {"y below zero", lc::withField(r, lc::Field::y, -3, 90, 50), {30, 0, 20, 10}},
        {"w", lc::withField(r, lc::Field::w, 25, 90, 50), {30, 20, 25, 10}},
        {"w too wide", lc::withField(r, lc::Field::w, 500, 90, 50), {30, 20, 60, 10}},
        {"w too small", lc::withField(r, lc::Field::w, 0.2, 90, 50), {30, 20, 3, 10}},
        {"h", lc::withField(r, lc::Field::h, 4, 90, 50), {30, 20, 20, 4}},
        {"infinite", lc::withField(r, lc::Field::w, INFINITY, 90, 50), r},
        // A symbol (height over width 0.5) keeps its proportions and its bottom edge inside the label.
        {"symbol w", lc::withField(r, lc::Field::w, 40, 90, 50, 0.5), {30, 20, 40, 20}},
        {"symbol h", lc::withField(r, lc::Field::h, 15, 90, 50, 0.5), {30, 20, 30, 15}},
        {"symbol too tall", lc::withField(r, lc::Field::w, 80, 90, 50, 0.5), {30, 20, 60, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.got.x, c.want.x, 1e-9);
        EXPECT_NEAR(c.got.y, c.want.y, 1e-9);
        EXPECT_NEAR(c.got.w, c.want.w, 1e-9);
        EXPECT_NEAR(c.got.h, c.want.h, 1e-9);
    }
}

TEST(StoreBridge, EditsAreNamedForUndoAndRedo) {
    const std::pair<const char*, const char*> cases[] = {
        {"data.gtin", "Change GTIN"},           {"data.serialize", "Switch serialization"},
        {"label.move.twoD", "Move 2D symbol"},  {"label.resize.oneD", "Resize 1D symbol"},
        {"label.hide.title", "Hide title"},     {"label.show.hri", "Show shared text"},
        {"label.move.nothing", "Change label"}, {"someday.new", "Change settings"},
    };
    for (const auto& [key, name] : cases) EXPECT_EQ(StoreBridge::editName(key), QString::fromUtf8(name)) << key;

    // The Edit menu's actions say what they undo and redo.
    Workspace ws;
    StoreBridge bridge(ws);
    QAction* undo = bridge.undoStack()->createUndoAction(&bridge, "&Undo");
    QAction* redo = bridge.undoStack()->createRedoAction(&bridge, "&Redo");
    bridge.update("data.gtin", [](AppSettings s) {
        s.data.gtin = "00614141123452";
        return s;
    });
    EXPECT_EQ(undo->text().remove('&'), "Undo Change GTIN");
    bridge.undoStack()->undo();
    EXPECT_EQ(redo->text().remove('&'), "Redo Change GTIN");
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
    // A fresh label prints at the workspace's X-dimension: 0.5 mm is 6 dots at 300 dpi.
    EXPECT_TRUE(f.designer.placedSizeText().startsWith("2D: module 0.508 mm = 6 dots at 300 dpi"));
    EXPECT_FALSE(f.designer.placedSizeText().contains(QString::fromUtf8("\u2014")))
        << f.designer.placedSizeText().toStdString();

    // Made smaller than the X-dimension, the line says so.
    f.place("twoD", {30, 12, 12.54, 12.54});  // 4 whole dots per module
    EXPECT_TRUE(f.designer.placedSizeText().contains("below the X-dimension of 0.508 mm (6 dots)"))
        << f.designer.placedSizeText().toStdString();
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

    // A second drag is a step of its own, even after a click between the two; undo takes them back
    // one at a time.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, f.at(1, 25));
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

// The QR code's corner handle lies under the shared text: dragging it resizes the selected QR code and
// leaves the text alone.
TEST(LabelDesigner, SelectedHandleWinsOverTheElementOverIt) {
    Fixture f;
    f.show();
    f.place("twoD", {30, 12, 20, 20});
    f.place("hri", {20, 28, 60, 8});
    const ElRect text = f.stored("hri");
    QWidget* canvas = f.designer.canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, f.at(33, 15));
    ASSERT_EQ(f.ws.labelSelection.state(), std::optional<std::string>("twoD"));
    const int before = f.steps();

    QTest::mousePress(canvas, Qt::LeftButton, {}, f.at(49.6, 31.6));
    QTest::mouseMove(canvas, f.at(53, 33));
    QTest::mouseMove(canvas, f.at(55.3, 33));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, f.at(55.3, 33));

    EXPECT_EQ(f.ws.labelSelection.state(), std::optional<std::string>("twoD"));
    EXPECT_NEAR(f.stored("twoD").w, 25, 0.6);
    EXPECT_DOUBLE_EQ(f.stored("twoD").h, f.stored("twoD").w);
    EXPECT_DOUBLE_EQ(f.stored("twoD").x, 30);
    EXPECT_TRUE(text.x == f.stored("hri").x && text.y == f.stored("hri").y && text.w == f.stored("hri").w)
        << "the shared text did not move";
    EXPECT_EQ(f.steps(), before + 1);
    EXPECT_EQ(f.undoText(), "Resize 2D symbol");
}

// Without a mouse: Tab selects, arrows nudge by a dot (Shift: 1 mm), Delete hides; each one undo step.
TEST(LabelDesigner, KeyboardSelectsNudgesAndHides) {
    Fixture f(AppMode::combo);
    f.bridge.update("dpi", [](AppSettings s) {
        s.dpi = 600;
        return s;
    });
    f.show();
    f.place("twoD", {10, 12, 20, 20});
    const LabelSpec start = f.ws.labelSpec.state();
    QWidget* canvas = f.designer.canvas();
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Tab);
    EXPECT_EQ(f.ws.labelSelection.state(), std::optional<std::string>("title"));
    QTest::keyClick(canvas, Qt::Key_Tab);
    ASSERT_EQ(f.ws.labelSelection.state(), std::optional<std::string>("twoD"));
    EXPECT_TRUE(canvas->hasFocus()) << "Tab walks the elements before it leaves the canvas";

    const int before = f.steps();
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Right);
    EXPECT_NEAR(f.stored("twoD").x, 10 + 2 * 25.4 / 600, 1e-9) << "two dots at 600 dpi";
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(canvas, Qt::Key_Up);
    EXPECT_NEAR(f.stored("twoD").y, 13 - 25.4 / 600, 1e-9);
    EXPECT_EQ(f.steps(), before + 4) << "every press undoes on its own";
    EXPECT_EQ(f.undoText(), "Move 2D symbol");

    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_FALSE(f.ws.labelSpec.state().twoDOn);
    EXPECT_TRUE(f.ws.labelSpec.state().el.contains("twoD")) << "hidden, not forgotten";
    EXPECT_EQ(f.ws.labelSelection.state(), std::nullopt);
    EXPECT_EQ(f.undoText(), "Hide 2D symbol");
    // The label now carries only its 1D symbol.
    EXPECT_EQ(test::decodeImage(f.designer.canvas()->grab().toImage()), "]C1" + std::string("0180614141123458216789"));

    // A hidden element comes back where it was with one click.
    auto* show = f.designer.findChild<QPushButton*>("label.show.twoD");
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(test::shownInTree(show));
    EXPECT_EQ(show->text(), "Show 2D symbol");
    show->click();
    EXPECT_TRUE(f.ws.labelSpec.state().twoDOn);
    EXPECT_FALSE(test::shownInTree(show));
    f.bridge.undoStack()->undo();  // the show
    f.bridge.undoStack()->undo();  // the hide

    // Undo walks back through every press to the layout as it was, exactly.
    for (int i = 0; i < 4; ++i) f.bridge.undoStack()->undo();
    const ElRect& back = f.stored("twoD");
    const ElRect& was = *start.el.find("twoD");
    EXPECT_TRUE(back.x == was.x && back.y == was.y && back.w == was.w && back.h == was.h);
    EXPECT_TRUE(f.ws.labelSpec.state().twoDOn);
}

// The selected element's place and size are fields in mm; a typed value is one undo step.
TEST(LabelDesigner, TypedPlaceAndSizeMoveAndResizeTheSelection) {
    Fixture f;
    f.show();
    f.place("twoD", {30, 12, 20, 20});
    NumberField* x = f.designer.field(lc::Field::x);
    NumberField* w = f.designer.field(lc::Field::w);
    EXPECT_FALSE(test::shownInTree(x)) << "nothing selected";
    f.bridge.selectLabelElement("twoD");
    ASSERT_TRUE(test::shownInTree(x));
    EXPECT_EQ(x->value(), 30);
    EXPECT_EQ(f.designer.field(lc::Field::h)->value(), 20);

    const int before = f.steps();
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, "12.5");
    EXPECT_DOUBLE_EQ(f.stored("twoD").x, 30) << "applied when confirmed";
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(f.stored("twoD").x, 12.5);
    EXPECT_EQ(x->text(), "12.5") << "the typed text stays";
    EXPECT_EQ(f.steps(), before + 1) << "the typing is one step";
    EXPECT_EQ(f.undoText(), "Move 2D symbol");

    w->setFocus();
    w->selectAll();
    QTest::keyClicks(w, "26");
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(f.stored("twoD").w, 26);
    EXPECT_DOUBLE_EQ(f.stored("twoD").h, 26) << "a QR code stays square";
    EXPECT_EQ(f.designer.field(lc::Field::h)->value(), 26);
    EXPECT_EQ(f.steps(), before + 2);
    EXPECT_EQ(f.undoText(), "Resize 2D symbol");

    // Too wide for the label: the widest that fits, shown in the field.
    w->selectAll();
    QTest::keyClicks(w, "500");
    QTest::keyClick(w, Qt::Key_Return);
    const ElRect r = f.stored("twoD");
    EXPECT_LE(r.y + r.h, 50 + 1e-9);
    EXPECT_LE(r.x + r.w, 90 + 1e-9);
    EXPECT_EQ(w->value(), std::round(r.w * 100) / 100);

    f.bridge.undoStack()->undo();
    f.bridge.undoStack()->undo();
    EXPECT_DOUBLE_EQ(f.stored("twoD").w, 20);
    f.bridge.undoStack()->undo();
    EXPECT_DOUBLE_EQ(f.stored("twoD").x, 30);
}

// The designer switched off and on again keeps the layout the user made; undo brings back each state.
TEST(LabelDesigner, SwitchingTheDesignerOffAndOnKeepsTheLayout) {
    Fixture f;
    inputs::WorkspaceSection section(f.bridge);
    section.sync(f.ws.settings());
    f.show();
    f.place("twoD", {7, 13, 21, 21});
    f.ws.labelSpec.mutate([](LabelSpec& s) { s.el.set("title", {2, 2, 40, 5}); });
    const LabelSpec made = f.ws.labelSpec.state();
    auto* labelOn = section.findChild<QCheckBox*>("labelOn");
    ASSERT_NE(labelOn, nullptr);
    ASSERT_TRUE(labelOn->isChecked());
    labelOn->click();
    EXPECT_FALSE(f.ws.settings().labelOn);
    section.sync(f.ws.settings());
    labelOn->click();
    section.sync(f.ws.settings());
    QApplication::processEvents();
    EXPECT_TRUE(f.ws.settings().labelOn);
    EXPECT_EQ(layoutText(f.ws.labelSpec.state()), layoutText(made)) << "the layout is the one the user made";
    f.bridge.undoStack()->undo();
    EXPECT_EQ(layoutText(f.ws.labelSpec.state()), layoutText(made));
}

}  // namespace
}  // namespace kavelo::ui
