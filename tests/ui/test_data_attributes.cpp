// The Data section's further AIs, the SSCC, the EPC filter and the "Use for" presets, driven as a
// person drives them.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/gs1/ai_table.h"
#include "core/state/workspace.h"
#include "ui/ai_rows_editor.h"
#include "ui/controls/plain_text_field.h"
#include "ui/dialogs.h"
#include "ui/inputs_panel.h"
#include "ui/inputs_widgets.h"
#include "ui/store_bridge.h"
#include "ui/support/ui_test_support.h"
#include "ui/theme.h"

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kavelo::ui {
namespace {

using kavelo::test::shownInTree;

class NoDialogs : public Dialogs {
public:
    std::optional<QString> openFile(QWidget*, const QString&, const FileTypes&) override { return std::nullopt; }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const FileTypes&) override {
        return std::nullopt;
    }
    UnsavedAnswer askUnsaved(QWidget*, const QString&) override { return UnsavedAnswer::cancel; }
};

class DataAttributesTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel = std::make_unique<InputsPanel>(bridge, dialogs);
        panel->resize(340, 1600);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        panel->activateWindow();
    }

    const AppSettings& s() const { return ws.settings(); }
    void given(const std::function<void(AppSettings&)>& change) {
        ws.appController.update([&](const AppSettings& old) {
            AppSettings next = old;
            change(next);
            return next;
        });
    }
    template <typename W = QWidget>
    W* control(const QString& key) const {
        auto* w = panel->findChild<W*>(key);
        EXPECT_NE(w, nullptr) << key.toStdString();
        return w;
    }
    bool shown(const QString& key) const {
        auto* w = panel->findChild<QWidget*>(key);
        return w && shownInTree(w);
    }
    void click(const QString& key) {
        // A person clicks after the last edit has been laid out: a button the edit moved has its
        // geometry only once the pending layout requests are handled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto* w = control<QAbstractButton>(key);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(shownInTree(w)) << key.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    void choose(const QString& key, const QString& item) {
        auto* box = control<QComboBox>(key);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(shownInTree(box)) << key.toStdString();
        const int row = box->findText(item);
        ASSERT_GE(row, 0) << key.toStdString() << ": no item " << item.toStdString();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F4);
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 2000));
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < row; ++i) QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 2000));
    }
    void retype(const QString& key, const QString& text) {
        auto* field = control<QLineEdit>(key);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(shownInTree(field)) << key.toStdString();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    inputs::AiPickerPopup* picker() const { return panel->findChild<inputs::AiPickerPopup*>(); }
    // Opens the picker from "Add AI" (or a row's AI), searches and picks with Return.
    void pick(const QString& opener, const QString& search) {
        click(opener);
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker()->isVisible(); }, 2000));
        QTest::keyClicks(picker()->filterField(), search);
        QTest::keyClick(picker()->filterField(), Qt::Key_Return);
        ASSERT_FALSE(picker()->isVisible());
    }
    std::vector<std::string> ais() const {
        std::vector<std::string> out;
        for (const AiField& f : s().data.attributes) out.push_back(f.ai);
        return out;
    }
    QString undoText() const { return bridge.undoStack()->undoText(); }
    void undo() { bridge.undoStack()->undo(); }

    Workspace ws;
    StoreBridge bridge{ws};
    NoDialogs dialogs;
    std::unique_ptr<InputsPanel> panel;
};

TEST_F(DataAttributesTest, AddedAiIsTypedCheckedAndUndoneStepByStep) {
    EXPECT_TRUE(shown("data.ai.add"));
    EXPECT_FALSE(shown("data.ai.0.row"));

    pick("data.ai.add", "expiry");
    EXPECT_EQ(s().data.attributes, (std::vector<AiField>{{"17", ""}}));
    EXPECT_EQ(undoText(), "Add AI 17");
    auto* value = control<PlainTextField>("data.ai.0.value");
    ASSERT_TRUE(shownInTree(value));
    EXPECT_EQ(QApplication::focusWidget(), value) << "the new row's value takes the typing";
    EXPECT_EQ(control<QPushButton>("data.ai.0.picker")->accessibleName(), "(17) Expiry date");
    EXPECT_FALSE(value->invalid()) << "an empty value asks to be filled, it is not wrong yet";

    // Typing keeps the widget, the caret and the focus; the reason shows under the field and as its tip.
    QTest::keyClicks(value, "270431");
    EXPECT_EQ(control<PlainTextField>("data.ai.0.value"), value);
    EXPECT_EQ(QApplication::focusWidget(), value);
    EXPECT_EQ(value->cursorPosition(), 6);
    EXPECT_EQ(s().data.attributes[0].value, "270431");
    const QString reason = QString::fromStdString(*gs1::aiValueProblem("17", "270431"));
    EXPECT_EQ(reason, "AI 17 (Expiry date): 270431 is not a date: April has 30 days");
    EXPECT_TRUE(value->invalid());
    EXPECT_EQ(value->toolTip(), reason);
    EXPECT_TRUE(shown("data.ai.0.message"));
    EXPECT_EQ(control<QLabel>("data.ai.0.message")->text(), reason);
    EXPECT_EQ(value->grab().toImage().pixelColor(value->width() / 2, 0), theme::error()) << "the red frame";
    EXPECT_EQ(undoText(), "Change AI 17") << "six keystrokes, one step";

    QTest::keyClick(value, Qt::Key_Backspace);
    QTest::keyClick(value, Qt::Key_0);
    EXPECT_EQ(s().data.attributes[0].value, "270430");
    EXPECT_FALSE(value->invalid());
    EXPECT_FALSE(shown("data.ai.0.message"));

    undo();
    EXPECT_EQ(s().data.attributes, (std::vector<AiField>{{"17", ""}}));
    EXPECT_EQ(value->text(), "");
    undo();
    EXPECT_TRUE(s().data.attributes.empty());
    EXPECT_FALSE(shown("data.ai.0.row"));
}

TEST_F(DataAttributesTest, PickerSearchesByNumberOrTitleAndLeavesOutTheIdentifiersOwnAis) {
    click("data.ai.add");
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker()->isVisible(); }, 2000));
    const QStringList all = picker()->shownAis();
    EXPECT_FALSE(all.contains("01"));
    EXPECT_FALSE(all.contains("21"));
    EXPECT_TRUE(all.contains("00"));
    EXPECT_TRUE(all.contains("17"));

    struct Case {
        QString typed;
        QString current;  // what Return picks
    };
    const Case cases[] = {{"10", "10"}, {"(17)", "17"}, {"17 exp", "17"}, {"EXPIRY", "17"}, {"batch or lot", "10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        picker()->filterField()->setText(c.typed);
        ASSERT_NE(picker()->list()->currentItem(), nullptr);
        EXPECT_EQ(picker()->list()->currentItem()->data(Qt::UserRole).toString(), c.current);
        for (const QString& ai : picker()->shownAis()) {
            const QString text =
                QStringLiteral("%1 %2").arg(ai, QString::fromStdString(gs1::aiTitle(ai.toStdString())));
            EXPECT_TRUE(text.contains(QString(c.typed).remove('(').remove(')'), Qt::CaseInsensitive))
                << text.toStdString();
        }
    }
    picker()->filterField()->setText("no such AI at all");
    EXPECT_TRUE(picker()->shownAis().isEmpty());
    QTest::keyClick(picker()->filterField(), Qt::Key_Return);  // nothing to pick: nothing happens
    EXPECT_TRUE(s().data.attributes.empty());
    QTest::keyClick(picker()->filterField(), Qt::Key_Escape);
    EXPECT_FALSE(picker()->isVisible());

    // An AI already in a row is not offered again; a logistic unit leaves out its own AI 00 instead.
    given([](AppSettings& s) { s.data.attributes = {{"10", "LOT42"}}; });
    click("data.ai.add");
    EXPECT_FALSE(picker()->shownAis().contains("10"));
    QTest::keyClick(picker()->filterField(), Qt::Key_Escape);
    given([](AppSettings& s) { s.data.kind = DataSourceKind::sscc; });
    click("data.ai.add");
    EXPECT_FALSE(picker()->shownAis().contains("00"));
    EXPECT_TRUE(picker()->shownAis().contains("01"));
    QTest::keyClick(picker()->filterField(), Qt::Key_Escape);
}

TEST_F(DataAttributesTest, RowsMoveChangeAiAndGoEachAsOneStep) {
    given([](AppSettings& s) { s.data.attributes = {{"17", "270331"}, {"10", "LOT42"}, {"3103", "000525"}}; });
    EXPECT_FALSE(control<QToolButton>("data.ai.0.up")->isEnabled());
    EXPECT_FALSE(control<QToolButton>("data.ai.2.down")->isEnabled());

    click("data.ai.1.up");
    EXPECT_EQ(ais(), (std::vector<std::string>{"10", "17", "3103"}));
    EXPECT_EQ(undoText(), "Move AI 10");
    EXPECT_EQ(control<QLineEdit>("data.ai.0.value")->text(), "LOT42");
    click("data.ai.0.down");
    EXPECT_EQ(ais(), (std::vector<std::string>{"17", "10", "3103"}));
    EXPECT_EQ(bridge.undoStack()->count(), 2) << "two presses, two steps";

    pick("data.ai.2.picker", "3102");  // another decimal place: the value stays
    EXPECT_EQ(s().data.attributes[2], (AiField{"3102", "000525"}));
    EXPECT_EQ(undoText(), "Choose AI 3102");

    click("data.ai.0.remove");
    EXPECT_EQ(ais(), (std::vector<std::string>{"10", "3102"}));
    EXPECT_EQ(undoText(), "Remove AI 17");
    EXPECT_FALSE(shown("data.ai.2.row"));

    for (int i = 0; i < 4; ++i) undo();
    EXPECT_EQ(s().data.attributes, (std::vector<AiField>{{"17", "270331"}, {"10", "LOT42"}, {"3103", "000525"}}));
    EXPECT_EQ(control<QLineEdit>("data.ai.2.value")->text(), "000525");
}

TEST_F(DataAttributesTest, DateAisOfferACalendarThatWritesYymmdd) {
    given([](AppSettings& s) { s.data.attributes = {{"17", "270331"}, {"10", "LOT42"}, {"11", ""}}; });
    EXPECT_TRUE(shown("data.ai.0.date"));
    EXPECT_FALSE(shown("data.ai.1.date"));
    EXPECT_TRUE(shown("data.ai.2.date"));

    click("data.ai.0.date");
    auto* popup = panel->findChild<inputs::AiDatePopup*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
    QCalendarWidget* calendar = popup->calendar();
    EXPECT_EQ(calendar->selectedDate(), QDate(2027, 3, 31)) << "opens at the stored date";
    calendar->setSelectedDate(QDate(2028, 2, 29));
    QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(s().data.attributes[0].value, "280229");
    EXPECT_EQ(undoText(), "Change AI 17");

    click("data.ai.2.date");
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate()) << "an empty date opens at today";
    QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Return);
    EXPECT_EQ(s().data.attributes[2].value, QDate::currentDate().toString("yyMMdd").toStdString());

    // AIs 11 to 17 may name a month's end as day 00; it opens on that month and writes it back.
    given([](AppSettings& s) { s.data.attributes[0].value = "270200"; });
    click("data.ai.0.date");
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
    EXPECT_EQ(calendar->selectedDate(), QDate(2027, 2, 28));
    ASSERT_TRUE(shownInTree(popup->endOfMonth()));
    calendar->setCurrentPage(2027, 4);
    QTest::mouseClick(popup->endOfMonth(), Qt::LeftButton);
    EXPECT_EQ(s().data.attributes[0].value, "270400");
    EXPECT_FALSE(popup->isVisible());

    // A date without day 00 (first freeze date) gets the calendar alone.
    given([](AppSettings& s) { s.data.attributes = {{"7006", "270115"}}; });
    click("data.ai.0.date");
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
    EXPECT_FALSE(shownInTree(popup->endOfMonth()));
    QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(s().data.attributes[0].value, "270115");
}

TEST_F(DataAttributesTest, RulesOfTheWholeSetShowUnderTheRows) {
    given([](AppSettings& s) { s.data.attributes = {{"10", "A"}, {"10", "B"}}; });
    ASSERT_TRUE(shown("data.ai.problems"));
    const QString text = control<QLabel>("data.ai.problems")->text();
    EXPECT_TRUE(text.contains("10")) << text.toStdString();
    given([](AppSettings& s) { s.data.attributes = {{"10", "A"}}; });
    EXPECT_FALSE(shown("data.ai.problems"));
}

TEST_F(DataAttributesTest, LogisticUnitShowsItsSsccAndOffersTheCheckDigitFix) {
    choose("data.kind", "Logistic unit (SSCC)");
    EXPECT_EQ(s().data.kind, DataSourceKind::sscc);
    EXPECT_TRUE(shown("data.sscc"));
    EXPECT_TRUE(shown("data.companyPrefixLength"));
    EXPECT_TRUE(shown("data.ai.add"));
    for (const char* hidden : {"data.gtin", "data.gtinLength", "data.serial", "data.rawText", "data.epcFilter"})
        EXPECT_FALSE(shown(hidden)) << hidden;

    auto* sscc = control<PlainTextField>("data.sscc");
    retype("data.sscc", "106141412345678909");
    EXPECT_TRUE(sscc->invalid());
    EXPECT_TRUE(sscc->toolTip().contains("check digit")) << sscc->toolTip().toStdString();
    ASSERT_TRUE(shown("data.sscc.fix"));
    click("data.sscc.fix");
    EXPECT_EQ(s().data.sscc, "106141412345678908");
    EXPECT_FALSE(sscc->invalid());
    EXPECT_EQ(control<QLabel>("data.sscc.hint")->text(), "\u2713 check digit valid");
    EXPECT_FALSE(shown("data.sscc.fix"));
    EXPECT_EQ(undoText(), "Fix check digit");

    retype("data.sscc", "10614141234567890");
    EXPECT_FALSE(sscc->invalid()) << "17 digits: the check digit is added";
    EXPECT_EQ(control<QLabel>("data.sscc.hint")->text(), "check digit 8 added");
    retype("data.sscc", "1061414123");
    EXPECT_TRUE(sscc->invalid());
    EXPECT_FALSE(shown("data.sscc.fix"));

    // A logistic unit has no EPC format for a single symbol to offer.
    auto* format = control<QComboBox>("data.sgtinFormat");
    for (int i = 0; i < format->count(); ++i) EXPECT_FALSE(format->itemText(i).startsWith("SGTIN"));
}

TEST_F(DataAttributesTest, EpcFilterIsChosenByName) {
    given([](AppSettings& s) { s.data.sgtinFormat = SgtinFormat::sgtin96; });
    ASSERT_TRUE(shown("data.epcFilter"));
    EXPECT_EQ(control<QComboBox>("data.epcFilter")->currentText(), "1 \u00b7 Point-of-sale trade item");
    choose("data.epcFilter", "4 \u00b7 Inner pack");
    EXPECT_EQ(s().data.epcFilter, 4);
    EXPECT_EQ(undoText(), "Change EPC filter");
    given([](AppSettings& s) { s.data.sgtinFormat = SgtinFormat::digitalLink; });
    EXPECT_FALSE(shown("data.epcFilter"));
}

TEST_F(DataAttributesTest, PresetSetsWhatItSaysInOneStepAndLeavesEverythingEditable) {
    given([](AppSettings& s) { s.data.attributes = {{"10", "LOT42"}}; });
    const AppSettings before = s();
    choose("data.preset", "EU pharma pack");
    EXPECT_EQ(s().twoDSymbology, Symbology::dataMatrix);
    EXPECT_EQ(s().data.sgtinFormat, SgtinFormat::elementString);
    EXPECT_EQ(s().data.attributes, (std::vector<AiField>{{"17", ""}, {"10", "LOT42"}}));
    EXPECT_EQ(s().application, Gs1Application::healthcareRetail);
    EXPECT_DOUBLE_EQ(s().xDimensionMm, 0.396);
    ASSERT_TRUE(shown("data.preset.line"));
    EXPECT_TRUE(
        control<QLabel>("data.preset.line")
            ->text()
            .startsWith("Set: GS1 DataMatrix \u00b7 (01)(17)(10)(21) \u00b7 Healthcare table 10 \u00b7 X 0.396 mm"));
    EXPECT_EQ(undoText(), "Apply preset");
    EXPECT_EQ(bridge.undoStack()->count(), 1);
    // The rows to fill are there, the first empty one has the focus, and nothing is locked.
    EXPECT_EQ(QApplication::focusWidget(), control<QWidget>("data.ai.0.value"));
    for (const char* key : {"data.gtin", "data.serial", "data.sgtinFormat", "data.ai.add", "data.ai.0.remove"})
        EXPECT_TRUE(shown(key) && control<QWidget>(key)->isEnabled()) << key;

    undo();
    EXPECT_EQ(s().data.attributes, before.data.attributes);
    EXPECT_EQ(s().twoDSymbology, before.twoDSymbology);
    EXPECT_EQ(s().application, before.application);
    EXPECT_EQ(s().xDimensionMm, before.xDimensionMm);
    EXPECT_FALSE(shown("data.preset.line")) << "the line says what is set, and after undo it is not";
    EXPECT_EQ(control<QComboBox>("data.preset")->currentIndex(), 0);

    choose("data.preset", "GS1 logistic label");
    EXPECT_EQ(s().data.kind, DataSourceKind::sscc);
    EXPECT_EQ(s().mode, AppMode::oneD);
    EXPECT_EQ(s().oneDSymbology, Symbology::gs1_128);
    EXPECT_TRUE(shown("data.sscc"));
    EXPECT_TRUE(control<QLabel>("data.preset.line")->text().contains("General distribution table 2"));
}

TEST_F(DataAttributesTest, PayloadBoxShowsTheElementStringWithFnc1TheDigitalLinkAndTheHri) {
    given([](AppSettings& s) {
        s.twoDSymbology = Symbology::dataMatrix;
        s.data.sgtinFormat = SgtinFormat::elementString;
        s.data.gtin = "09506000134352";
        s.data.serial = "ABC123";
        s.data.attributes = {{"10", "LOT42"}, {"17", "270331"}};
    });
    auto* box = panel->findChild<inputs::PayloadBox*>("data.resolved");
    ASSERT_NE(box, nullptr);
    const QString link = "https://id.gs1.org/01/09506000134352/10/LOT42/21/ABC123?17=270331";
    const QString hri = "HRI (01) 09506000134352 (17) 270331 (10) LOT42 (21) ABC123";
    // The symbol carries no marker: Copy gives the element string as encoded.
    EXPECT_EQ(box->text(), "(01)09506000134352(17)270331(10)LOT42(21)ABC123");
    EXPECT_EQ(box->shownText(), "(01)09506000134352(17)270331(10)LOT42\u2039FNC1\u203a(21)ABC123");
    EXPECT_EQ(box->details(), (QStringList{link, hri}));

    given([](AppSettings& s) { s.data.sgtinFormat = SgtinFormat::digitalLink; });
    EXPECT_EQ(box->text(), link);
    EXPECT_EQ(box->shownText(), link);
    EXPECT_EQ(box->details(), (QStringList{"(01)09506000134352(17)270331(10)LOT42\u2039FNC1\u203a(21)ABC123", hri}));
    EXPECT_GT(box->heightForWidth(300), box->heightForWidth(3000)) << "the lines wrap in a narrow sidebar";

    // A value the rules refuse leaves only the reason.
    given([](AppSettings& s) { s.data.attributes = {{"17", "270431"}}; });
    EXPECT_EQ(box->kind(), inputs::PayloadBox::Kind::error);
    EXPECT_TRUE(box->details().isEmpty());
    EXPECT_TRUE(box->text().contains("270431 is not a date: April has 30 days")) << box->text().toStdString();
}

TEST_F(DataAttributesTest, RowsAreTabbedThroughInPlaceBeforeAddAi) {
    given([](AppSettings& s) { s.data.attributes = {{"17", "270331"}, {"10", "LOT42"}}; });
    QStringList order;
    QWidget* w = control<QWidget>("data.serial");
    for (int i = 0; i < 60 && w && !order.contains("data.sgtinFormat"); ++i) {
        w = w->nextInFocusChain();
        if (shownInTree(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) order << w->objectName();
    }
    EXPECT_EQ(order, (QStringList{"data.ai.0.picker", "data.ai.0.down", "data.ai.0.remove", "data.ai.0.value",
                                  "data.ai.0.date", "data.ai.1.picker", "data.ai.1.up", "data.ai.1.remove",
                                  "data.ai.1.value", "data.ai.add", "data.sgtinFormat"}));
}

}  // namespace
}  // namespace kavelo::ui
