// The common controls of the studio, driven the way a person uses them: typing, clicking, tabbing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "ui/controls/jump_link.h"
#include "ui/controls/labeled_field.h"
#include "ui/controls/number_field.h"
#include "ui/controls/page_tabs.h"
#include "ui/controls/plain_text_field.h"
#include "ui/controls/section_card.h"
#include "ui/controls/sheet_scroll.h"
#include "ui/support/ui_test_support.h"
#include "ui/theme.h"

namespace kavelo::ui {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void showAndWait(QWidget& w) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

std::vector<double> reported(const QSignalSpy& spy) {
    std::vector<double> values;
    for (const auto& args : spy) values.push_back(args.at(0).toDouble());
    return values;
}

// ---- NumberField: text <-> number ------------------------------------------------------------------

TEST(NumberFieldFormat, WholeNumbersPlainOtherwiseShortestRoundTrip) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {300.0, "300"}, {2000.0, "2000"}, {0.0, "0"},     {-0.0, "0"},
        {-3.0, "-3"},   {1e6, "1000000"}, {0.5, "0.5"},   {0.33, "0.33"},
        {1.25, "1.25"}, {0.05, "0.05"},   {12.5, "12.5"}, {1e-7, "1e-07"},
        {kInf, "inf"},  {-kInf, "-inf"},  {kNaN, "nan"},  {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberField::format(c.value), QString::fromLatin1(c.text));
        const auto back = NumberField::parse(NumberField::format(c.value));
        ASSERT_TRUE(back.has_value());
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(*back));
        } else {
            EXPECT_EQ(*back, c.value);
        }
    }
}

TEST(NumberFieldParse, AcceptsFloatingPointLiteralsOnly) {
    // A German default locale must not turn "1.5" into 15 or make "1,5" a number.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    const struct {
        const char* text;
        double value;
    } numbers[] = {
        {" 2 ", 2},           {"\t1.50\n", 1.5}, {"1.", 1},       {".5", 0.5},       {"2e1", 20},
        {"-3", -3},           {"+4", 4},         {"1e-7", 1e-7},  {"1E+3", 1000},    {"inf", kInf},
        {"-Infinity", -kInf}, {"INF", kInf},     {"1e400", kInf}, {"-1e400", -kInf}, {"1e-400", 0},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.text);
        const auto parsed = NumberField::parse(QString::fromUtf8(n.text));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, n.value);
    }
    for (const char* nan : {"nan", "NaN", "-nan"}) {
        SCOPED_TRACE(nan);
        const auto parsed = NumberField::parse(QString::fromLatin1(nan));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_TRUE(std::isnan(*parsed));
    }
    for (const char* junk :
         {"", "  ", "+", "-", ".", "1,5", "1 000", "1,000", "12abc", "1e", "e5", "+-1", "--1", "0x10", "in", "nan nan",
          "\u2212"
          "3",
          "\u0661\u0662", "\uff11"}) {
        SCOPED_TRACE(junk);
        EXPECT_FALSE(NumberField::parse(QString::fromUtf8(junk)).has_value());
    }
    QLocale::setDefault(previous);
}

// ---- NumberField: the edit cycle with an owner that stores what it is told ---------------------------

// An owner like the inputs panel: stores each reported number (clamped if it clamps) and hands the
// stored value straight back.
struct Owner {
    NumberField field;
    double low = -kInf, high = kInf;
    QStringList texts;  // every text the field showed after the start

    explicit Owner(double start, double lo = -kInf, double hi = kInf) : low(lo), high(hi) {
        field.setValue(start);
        QObject::connect(&field, &NumberField::edited, &field,
                         [this](double v) { field.setValue(std::isnan(v) ? v : std::clamp(v, low, high)); });
        QObject::connect(&field, &QLineEdit::textChanged, &field, [this](const QString& t) { texts << t; });
    }
};

TEST(NumberFieldEditing, KeepsTheTypedTextWhileItReadsAsTheStoredValue) {
    const struct {
        const char* name;
        double start;
        bool replaceAll;  // select the whole text first, as a double click would
        const char* keys;
        std::vector<double> reports;
        const char* finalText;
    } cases[] = {
        {"decimal point then digit", 1, false, ".5", {1, 1.5}, "1.5"},
        {"trailing zero", 1, false, ".50", {1, 1.5, 1.5}, "1.50"},
        {"exponent", 2, false, "e1", {20}, "2e1"},  // "2e" reads as nothing, so nothing is reported
        {"negative from scratch", 7, true, "-0.5", {-0.0, -0.0, -0.5}, "-0.5"},
        {"nan", 7, true, "NaN", {kNaN}, "NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner(c.start);
        QSignalSpy edited(&owner.field, &NumberField::edited);
        QStringList typed;
        QObject::connect(&owner.field, &QLineEdit::textEdited, [&](const QString& t) { typed << t; });
        owner.field.setFocus();
        if (c.replaceAll) owner.field.selectAll();
        QTest::keyClicks(&owner.field, QString::fromLatin1(c.keys));

        const auto values = reported(edited);
        ASSERT_EQ(values.size(), c.reports.size());
        for (size_t i = 0; i < values.size(); ++i) {
            if (std::isnan(c.reports[i])) {
                EXPECT_TRUE(std::isnan(values[i]));
            } else {
                EXPECT_EQ(values[i], c.reports[i]);
                EXPECT_EQ(std::signbit(values[i]), std::signbit(c.reports[i]));
            }
        }
        // The owner's setValue never rewrote the buffer: the only texts shown are the ones typed.
        EXPECT_EQ(owner.texts, typed);
        EXPECT_EQ(owner.field.text(), QString::fromLatin1(c.finalText));
        EXPECT_EQ(owner.field.cursorPosition(), owner.field.text().size());
        EXPECT_FALSE(owner.field.invalid());
    }
}

TEST(NumberFieldEditing, ShowsTheClampedValueAtOnce) {
    const struct {
        const char* keys;
        std::vector<double> reports;
        const char* finalText;
    } cases[] = {
        {"0", {0}, "1"},
        {"150", {1, 15, 150}, "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Owner owner(5, 1, 100);
        QSignalSpy edited(&owner.field, &NumberField::edited);
        owner.field.selectAll();
        QTest::keyClicks(&owner.field, QString::fromLatin1(c.keys));
        EXPECT_EQ(reported(edited), c.reports);
        EXPECT_EQ(owner.field.text(), QString::fromLatin1(c.finalText));
        EXPECT_EQ(owner.field.value(), NumberField::parse(owner.field.text()));
    }
}

TEST(NumberFieldEditing, TextThatIsNoNumberIsFlaggedAndGivesWayToTheStoredValue) {
    NumberField field;
    field.resize(160, 28);
    field.setToolTip("Dots per inch of the exported image");
    field.setValue(300);
    const QColor error = theme::error();
    EXPECT_NE(field.grab().toImage().pixelColor(field.width() / 2, 0), error);

    // No owner here: the stored value stays 300 whatever is reported.
    QSignalSpy edited(&field, &NumberField::edited);
    field.selectAll();
    QTest::keyClicks(&field, "1,5");
    EXPECT_EQ(reported(edited), std::vector<double>{1});  // "1" alone was a number
    EXPECT_EQ(field.text(), "1,5");                       // kept as typed
    EXPECT_TRUE(field.invalid());
    EXPECT_EQ(field.toolTip(), QString::fromUtf8("“1,5” is not a number — the stored value 300 stays."));
    EXPECT_EQ(field.grab().toImage().pixelColor(field.width() / 2, 0), error);

    // Fixing the text clears the state as soon as it reads as a number again.
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_FALSE(field.invalid());
    EXPECT_EQ(field.toolTip(), "Dots per inch of the exported image");

    // Emptying the field reports nothing; the next setValue brings the stored value back.
    edited.clear();
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_TRUE(edited.isEmpty());
    EXPECT_EQ(field.text(), "");
    EXPECT_TRUE(field.invalid());
    field.setValue(300);
    EXPECT_EQ(field.text(), "300");
    EXPECT_FALSE(field.invalid());
    EXPECT_NE(field.grab().toImage().pixelColor(field.width() / 2, 0), error);
}

TEST(NumberFieldEditing, HiddenFieldStartsAgainFromTheStoredValue) {
    QWidget window;
    auto* field = new NumberField(&window);
    QObject::connect(field, &NumberField::edited, field, [field](double v) { field->setValue(v); });
    field->setValue(1);
    showAndWait(window);
    field->setFocus();
    QTest::keyClicks(field, ".50");
    ASSERT_EQ(field->text(), "1.50");

    window.hide();
    window.show();
    field->setValue(1.5);
    EXPECT_EQ(field->text(), "1.5");

    // Once set, the buffer is kept again as usual.
    QTest::keyClicks(field, "0");
    field->setValue(1.5);
    EXPECT_EQ(field->text(), "1.50");
}

TEST(NumberFieldEditing, UsedValueNoteSitsBesideTheSuffixAndExplainsItself) {
    NumberField field;
    field.resize(200, 28);
    field.setSuffix("DPI");
    field.setValue(5);
    const int suffixMargin = field.textMargins().right();
    EXPECT_GE(suffixMargin, field.fontMetrics().horizontalAdvance("DPI"));

    const QString why = "Used as 36 DPI: the resolution is kept between 36 and 1200.";
    field.setUsedValue(36, why);
    EXPECT_EQ(field.usedValue(), 36);
    EXPECT_EQ(field.toolTip(), why);
    EXPECT_GT(field.textMargins().right(), suffixMargin);  // room for "→ 36" as well

    // The orange note is drawn inside the field, right of the middle.
    const QImage image = field.grab().toImage();
    bool orange = false;
    for (int x = field.width() / 2; x < field.width() && !orange; ++x) {
        for (int y = 0; y < field.height() && !orange; ++y) orange = image.pixelColor(x, y) == theme::warning();
    }
    EXPECT_TRUE(orange);

    // Typed text never runs under the suffix and the note.
    showAndWait(field);
    field.setFocus();
    field.end(false);
    QTest::keyClicks(&field, "000000000000000000000000000000");
    field.repaint();  // a line edit scrolls its text when it paints
    EXPECT_LE(field.inputMethodQuery(Qt::ImCursorRectangle).toRect().right(),
              field.width() - field.textMargins().right());

    // An invalid text explains itself first; the note's reason returns when the text is fixed.
    field.selectAll();
    QTest::keyClicks(&field, "x");
    EXPECT_TRUE(field.toolTip().contains("is not a number"));
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClicks(&field, "5");
    EXPECT_EQ(field.toolTip(), why);

    field.setUsedValue(std::nullopt);
    EXPECT_FALSE(field.usedValue().has_value());
    EXPECT_EQ(field.toolTip(), "");
    EXPECT_EQ(field.textMargins().right(), suffixMargin);
}

// ---- PlainTextField --------------------------------------------------------------------------------

TEST(PlainTextField, StoringWhatWasTypedLeavesTheCaretWhereItIs) {
    QWidget window;
    auto* field = new PlainTextField(&window);
    QStringList reports;
    QObject::connect(field, &PlainTextField::edited, field, [&](const QString& t) {
        reports << t;
        field->setStoredText(t);
    });
    field->setStoredText("GTIN");
    showAndWait(window);
    field->setFocus();
    field->setCursorPosition(1);
    QTest::keyClicks(field, " x");
    EXPECT_EQ(field->text(), "G xTIN");
    EXPECT_EQ(field->cursorPosition(), 3);
    EXPECT_EQ(reports, (QStringList{"G TIN", "G xTIN"}));  // untrimmed, on every edit

    field->setStoredText("other");
    EXPECT_EQ(field->text(), "other");

    // After being hidden, even the same text is set afresh: the caret restarts at the end.
    field->setCursorPosition(2);
    window.hide();
    window.show();
    field->setStoredText("other");
    EXPECT_EQ(field->cursorPosition(), 5);
}

// ---- LabeledField, JumpLink, SectionCard -------------------------------------------------------------

TEST(LabeledField, CaptionNamesTheControlForScreenReaders) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new NumberField;
    auto* labeled = new LabeledField("Resolution", field);
    layout->addWidget(labeled);
    EXPECT_EQ(test::findByAccessibleName<NumberField>(&window, "Resolution"), field);

    labeled->setLabel("Resolution (DPI)");
    EXPECT_EQ(labeled->label(), "Resolution (DPI)");
    EXPECT_EQ(field->accessibleName(), "Resolution (DPI)");
    auto* caption = labeled->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->buddy(), field);
    EXPECT_EQ(caption->text(), "Resolution (DPI)");
}

TEST(JumpLink, ClickAndKeyboardBothTap) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit;
    auto* link = new JumpLink("(01)09501101530003");
    layout->addWidget(before);
    layout->addWidget(link);
    showAndWait(window);
    QSignalSpy tapped(link, &JumpLink::tapped);

    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(tapped.count(), 1);
    QTest::mouseClick(link, Qt::RightButton);
    EXPECT_EQ(tapped.count(), 1);

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(link->hasFocus());
    QTest::keyClick(link, Qt::Key_Return);
    QTest::keyClick(link, Qt::Key_Space);
    QTest::keyClick(link, Qt::Key_A);
    EXPECT_EQ(tapped.count(), 3);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
}

TEST(SectionCard, PaintsWithTheThemeInForceAtPaintTime) {
    const QPalette before = QApplication::palette();
    SectionCard card("Output");
    card.addWidget(new LabeledField("Resolution", new NumberField));
    card.resize(300, card.sizeHint().height());
    // A spot inside the card but clear of the title and the field: the padding at the bottom right.
    const QPoint inside(card.width() - 6, card.height() - 16 - 6);

    QApplication::setPalette(theme::lightPalette());
    EXPECT_EQ(card.grab().toImage().pixelColor(inside), QColor("#ffffff"));
    QApplication::setPalette(theme::darkPalette());
    EXPECT_EQ(card.grab().toImage().pixelColor(inside), theme::canvas());
    EXPECT_NE(theme::canvas(), QColor("#ffffff"));
    QApplication::setPalette(before);
}

// ---- PageTabs --------------------------------------------------------------------------------------

struct Tabs {
    QWidget window;
    PageTabs* tabs = new PageTabs(&window);
    explicit Tabs(int width) {
        window.resize(width, 60);
        tabs->setGeometry(0, 0, width, 40);
    }
    QScrollBar* bar() const { return tabs->strip()->horizontalScrollBar(); }
    // True once the strip has stopped moving with the current tab in view and centred as far as the
    // strip's ends allow.
    bool currentCentred() const {
        const QPushButton* tab = tabs->tabButton(tabs->current());
        const int viewport = tabs->strip()->viewport()->width();
        const int left = tab->mapTo(tabs->strip()->viewport(), QPoint(0, 0)).x();
        if (left < 0 || left + tab->width() > viewport) return false;
        const int offset = left + tab->width() / 2 - viewport / 2;
        const bool atEnd =
            (offset > 0 && bar()->value() == bar()->maximum()) || (offset < 0 && bar()->value() == bar()->minimum());
        return std::abs(offset) <= 1 || atEnd;
    }
    bool settle() {
        return QTest::qWaitFor([&] { return currentCentred(); }, 2000) && (QTest::qWait(250), currentCentred());
    }
};

TEST(PageTabs, SinglePageHasOneTabAndNoWayOut) {
    Tabs t(600);
    t.tabs->setPages("Page", 0, 1);
    showAndWait(t.window);
    QSignalSpy selected(t.tabs, &PageTabs::selected);

    ASSERT_NE(t.tabs->tabButton(0), nullptr);
    EXPECT_EQ(t.tabs->tabButton(0)->text(), "1");
    EXPECT_EQ(t.tabs->tabButton(1), nullptr);
    EXPECT_FALSE(t.tabs->previousButton()->isEnabled());
    EXPECT_FALSE(t.tabs->nextButton()->isEnabled());
    EXPECT_EQ(t.tabs->nextButton()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(t.tabs->previousButton(), Qt::LeftButton);
    QTest::mouseClick(t.tabs->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(selected.isEmpty());

    QTest::mouseClick(t.tabs->tabButton(0), Qt::LeftButton);  // the current tab answers too
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 0);

    t.tabs->setPages("Page", 5, 0);  // out-of-range input is taken as the one page there is
    EXPECT_EQ(t.tabs->count(), 1);
    EXPECT_EQ(t.tabs->current(), 0);
}

// Disabled, an arrow's chevron is faint against its own background: in the light and the dark theme,
// and in the always-light preview of the dark theme, where the application's colours are dark.
TEST(PageTabs, DisabledArrowsLookDisabledInEveryTheme) {
    const QPalette before = QApplication::palette();
    struct Case {
        const char* name;
        QPalette app;
        QPalette own;
    };
    const Case cases[] = {
        {"light", theme::lightPalette(), theme::lightPalette()},
        {"dark", theme::darkPalette(), theme::darkPalette()},
        {"light preview in the dark theme", theme::darkPalette(), theme::lightPalette()},
    };
    // The strongest difference in lightness between the chevron and the arrow's background.
    const auto contrast = [](QToolButton* arrow) {
        const QImage image = arrow->grab().toImage();
        const int background = image.pixelColor(0, 0).lightness();
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                most = std::max(most, std::abs(image.pixelColor(x, y).lightness() - background));
        return most;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setPalette(c.app);
        Tabs t(400);
        t.window.setPalette(c.own);
        t.tabs->setPages("Page", 0, 2);
        showAndWait(t.window);
        ASSERT_FALSE(t.tabs->previousButton()->isEnabled());
        ASSERT_TRUE(t.tabs->nextButton()->isEnabled());
        EXPECT_LT(contrast(t.tabs->previousButton()), 60);
        EXPECT_GT(contrast(t.tabs->nextButton()), 120);
    }
    QApplication::setPalette(before);
}

TEST(PageTabs, LastOfFortyScrollsToTheEndAndStepsBack) {
    Tabs t(500);
    t.tabs->setPages("Label", 39, 40);
    showAndWait(t.window);
    ASSERT_TRUE(t.settle());
    EXPECT_GT(t.bar()->maximum(), 0);
    EXPECT_EQ(t.bar()->value(), t.bar()->maximum());
    EXPECT_LE(t.tabs->width(), 940);

    EXPECT_FALSE(t.tabs->nextButton()->isEnabled());
    EXPECT_TRUE(t.tabs->previousButton()->isEnabled());
    EXPECT_EQ(t.tabs->previousButton()->cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy selected(t.tabs, &PageTabs::selected);
    QTest::mouseClick(t.tabs->nextButton(), Qt::LeftButton);
    QTest::mouseClick(t.tabs->previousButton(), Qt::LeftButton);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 38);

    // An update that changes neither the page nor the count leaves the strip where the person put it.
    t.bar()->setValue(0);
    t.tabs->setPages("Label (edited)", 39, 40);
    QTest::qWait(300);
    EXPECT_EQ(t.bar()->value(), 0);
}

TEST(PageTabs, ChangingThePageOrCountCentresTheCurrentTab) {
    const struct {
        int fromCurrent, fromCount, current, count;
    } cases[] = {
        {11, 12, 2, 3},   // shrinks under a strip scrolled to the far end
        {0, 40, 20, 40},  // the middle of a long strip: exactly centred
        {20, 40, 1, 40},  // back near the start: as far as the start allows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromCount << " -> " << c.count << " at " << c.current);
        Tabs t(300);
        t.tabs->setPages("Label", c.fromCurrent, c.fromCount);
        showAndWait(t.window);
        ASSERT_TRUE(t.settle());
        QPushButton* first = t.tabs->tabButton(0);

        t.tabs->setPages("Label", c.current, c.count);
        ASSERT_TRUE(t.settle());
        EXPECT_EQ(t.tabs->tabButton(0), first);  // tabs are reused, not rebuilt
        EXPECT_EQ(t.tabs->tabButton(c.count - 1)->text(), QString::number(c.count));
        EXPECT_EQ(t.tabs->tabButton(c.count), nullptr);
        EXPECT_TRUE(t.tabs->tabButton(c.current)->isVisibleTo(&t.window));
    }
}

// ---- SheetScroll -----------------------------------------------------------------------------------

QWidget* sheet(int w, int h) {
    auto* content = new QWidget;
    content->setFixedSize(w, h);
    return content;
}

TEST(SheetScroll, NewContentKeepsTheScrollPositions) {
    SheetScroll scroll;
    scroll.resize(400, 300);
    scroll.setContent(sheet(2000, 1500));
    showAndWait(scroll);
    EXPECT_TRUE(scroll.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll.verticalScrollBar()->isVisible());
    // The inset lets the sheet's far edges clear the bars.
    EXPECT_EQ(scroll.horizontalScrollBar()->maximum(), 2000 + 18 - scroll.viewport()->width());
    EXPECT_EQ(scroll.verticalScrollBar()->maximum(), 1500 + 14 - scroll.viewport()->height());

    scroll.horizontalScrollBar()->setValue(500);
    scroll.verticalScrollBar()->setValue(700);
    QPointer<QWidget> old = scroll.content();
    QWidget* next = sheet(2000, 1500);
    scroll.setContent(next);
    EXPECT_EQ(scroll.content(), next);
    EXPECT_EQ(scroll.horizontalScrollBar()->value(), 500);
    EXPECT_EQ(scroll.verticalScrollBar()->value(), 700);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    // A smaller sheet clamps the positions to what it can still scroll.
    scroll.setContent(sheet(600, 500));
    EXPECT_EQ(scroll.horizontalScrollBar()->value(), 600 + 18 - scroll.viewport()->width());
    EXPECT_EQ(scroll.verticalScrollBar()->value(), 500 + 14 - scroll.viewport()->height());
    EXPECT_TRUE(scroll.verticalScrollBar()->isVisible());
}

// A page that fits sits in the middle of the view with no bar beside it; only a larger one scrolls,
// and only across the side it does not fit.
TEST(SheetScroll, APageThatFitsIsCentredWithoutBars) {
    SheetScroll scroll;
    scroll.resize(600, 500);
    scroll.setContent(sheet(300, 200));
    showAndWait(scroll);
    EXPECT_FALSE(scroll.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll.verticalScrollBar()->isVisible());
    const QPoint at = scroll.content()->mapTo(scroll.viewport(), QPoint(0, 0));
    EXPECT_NEAR(at.x(), (scroll.viewport()->width() - 300) / 2, 1);
    EXPECT_NEAR(at.y(), (scroll.viewport()->height() - 200) / 2, 1);

    scroll.setContent(sheet(900, 200));
    EXPECT_TRUE(QTest::qWaitFor([&] { return scroll.horizontalScrollBar()->isVisible(); }, 2000));
    EXPECT_FALSE(scroll.verticalScrollBar()->isVisible());
}

}  // namespace
}  // namespace kavelo::ui
