#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <QWheelEvent>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/gs1/gtin.h"
#include "core/state/workspace.h"
#include "ui/controls/labeled_field.h"
#include "ui/controls/number_field.h"
#include "ui/controls/plain_text_field.h"
#include "ui/dialogs.h"
#include "ui/inputs_panel.h"
#include "ui/inputs_widgets.h"
#include "ui/store_bridge.h"
#include "ui/support/ui_test_support.h"
#include "ui/theme.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kavelo::ui {
namespace {

using kavelo::test::findByAccessibleName;
using kavelo::test::shownInTree;

// Answers open dialogs from a script (none = the user cancelled) and records what was asked.
class ScriptedDialogs : public Dialogs {
public:
    std::deque<std::optional<QString>> openAnswers;
    QString lastTitle;
    FileTypes lastTypes;
    int openCalls = 0;

    std::optional<QString> openFile(QWidget*, const QString& title, const FileTypes& types) override {
        ++openCalls;
        lastTitle = title;
        lastTypes = types;
        if (openAnswers.empty()) return std::nullopt;
        auto answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const FileTypes&) override {
        return std::nullopt;
    }
    UnsavedAnswer askUnsaved(QWidget*, const QString&) override { return UnsavedAnswer::cancel; }
};

class InputsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel = std::make_unique<InputsPanel>(bridge, dialogs);
        panel->resize(360, 1400);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    const AppSettings& s() const { return ws.settings(); }
    // Sets up a case directly in the store, as opening a project would.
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

    // Opens the popup with the keyboard, walks to the item and presses Return, as a person would.
    void choose(const QString& key, const QString& item) {
        auto* box = control<QComboBox>(key);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(shownInTree(box)) << key.toStdString();
        const int row = box->findText(item);
        ASSERT_GE(row, 0) << key.toStdString() << ": no item " << item.toStdString();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F4);
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 2000)) << key.toStdString();
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < row; ++i) QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 2000));
    }
    QStringList items(const QString& key) const {
        QStringList out;
        if (auto* box = control<QComboBox>(key))
            for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    QString shownChoice(const QString& key) const {
        auto* box = control<QComboBox>(key);
        return box ? box->currentText() : QString();
    }

    // Replaces the text of a field the way a person does: select all, then type.
    void retype(const QString& key, const QString& text) {
        auto* field = control<QLineEdit>(key);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(shownInTree(field)) << key.toStdString();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text) {
            // Characters without a key of their own arrive as text, as from an input method.
            if (c.unicode() < 0x80)
                QTest::keyClick(field, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    QString fieldText(const QString& key) const {
        auto* field = control<QLineEdit>(key);
        return field ? field->text() : QString();
    }
    void click(const QString& key) {
        auto* w = control<QAbstractButton>(key);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(shownInTree(w)) << key.toStdString();
        // A check row reacts on its box and label, not on the empty rest of the row.
        const QPoint at = qobject_cast<QCheckBox*>(w) ? QPoint(8, w->height() / 2) : w->rect().center();
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
    }
    QString caption(const QString& key) const {
        auto* field = panel->findChild<LabeledField*>(key + ".field");
        return field ? field->label() : QString();
    }
    int undoSteps() const { return bridge.undoStack()->count(); }

    Workspace ws;
    StoreBridge bridge{ws};
    ScriptedDialogs dialogs;
    std::unique_ptr<InputsPanel> panel;
};

const QString kW = QStringLiteral("Workspace"), kD = QStringLiteral("Data"), kS = QStringLiteral("Symbology");
const QString kLayout = QStringLiteral("Label layout"), kLabel = QStringLiteral("Label");
const QString kCopies = QStringLiteral("Sheet of numbered copies"), kSerial = QStringLiteral("Serialization");
const QString kPrint = QStringLiteral("Print"), kRulers = QStringLiteral("Rulers"), kLogo = QStringLiteral("Logo");

// --- Which sections and fields are present -----------------------------------------------------------

struct PresenceCase {
    AppMode mode;
    bool labelOn;
    QStringList sections;
    bool barHeight;
    bool format;
    bool resolver;  // with the GS1-128 format, only the combined label and the designer need a domain
};

TEST_F(InputsPanelTest, SectionsAndModeDependentFieldsFollowModeAndLabelDesigner) {
    const std::vector<PresenceCase> cases{
        {AppMode::twoD, false, {kW, kD, kS, kPrint, kRulers, kLogo}, false, true, false},
        {AppMode::oneD, false, {kW, kD, kS, kPrint, kRulers}, true, true, false},
        {AppMode::combo, false, {kW, kD, kS, kLayout, kPrint, kRulers, kLogo}, true, false, true},
        {AppMode::twoDSheet, false, {kW, kD, kS, kCopies, kPrint, kRulers, kLogo}, false, true, false},
        {AppMode::oneDSheet, false, {kW, kD, kS, kCopies, kPrint, kRulers}, true, true, false},
        {AppMode::twoDSerial, false, {kW, kD, kS, kSerial, kPrint, kRulers, kLogo}, false, true, false},
        {AppMode::oneDSerial, false, {kW, kD, kS, kSerial, kPrint, kRulers}, true, true, false},
        {AppMode::comboSerial, false, {kW, kD, kS, kLayout, kSerial, kPrint, kRulers, kLogo}, true, false, true},
        {AppMode::twoD, true, {kW, kD, kS, kLabel, kPrint, kRulers, kLogo}, false, false, true},
        {AppMode::oneD, true, {kW, kD, kS, kLabel, kPrint, kRulers}, true, false, true},
        {AppMode::combo, true, {kW, kD, kS, kLabel, kPrint, kRulers, kLogo}, true, false, true},
        {AppMode::twoDSheet, true, {kW, kD, kS, kLabel, kCopies, kPrint, kRulers, kLogo}, false, false, true},
        {AppMode::oneDSheet, true, {kW, kD, kS, kLabel, kCopies, kPrint, kRulers}, true, false, true},
        {AppMode::twoDSerial, true, {kW, kD, kS, kLabel, kSerial, kPrint, kRulers, kLogo}, false, false, true},
        {AppMode::oneDSerial, true, {kW, kD, kS, kLabel, kSerial, kPrint, kRulers}, true, false, true},
        {AppMode::comboSerial, true, {kW, kD, kS, kLabel, kSerial, kPrint, kRulers, kLogo}, true, false, true},
    };
    for (const PresenceCase& c : cases) {
        given([&](AppSettings& s) {
            s.mode = c.mode;
            s.labelOn = c.labelOn;
            s.data.sgtinFormat = SgtinFormat::elementString;
        });
        SCOPED_TRACE(std::string(name(c.mode)) + (c.labelOn ? " with label designer" : ""));
        EXPECT_EQ(panel->shownSections(), c.sections);
        EXPECT_EQ(shown("barHeightMm"), c.barHeight);
        EXPECT_EQ(shown("data.sgtinFormat"), c.format);
        EXPECT_EQ(shown("data.resolver"), c.resolver);
        EXPECT_EQ(shown("data.digitalLinkDomain"), c.resolver);
        EXPECT_EQ(shown("twoDSymbology"), use2D(c.mode));
        EXPECT_EQ(shown("oneDSymbology"), use1D(c.mode));
        // In a serialized run the serial is its start and is edited with the run.
        EXPECT_EQ(shown("data.serial"), !isSerialized(c.mode));
        EXPECT_EQ(shown("batch.serial"), isSerialized(c.mode));
        EXPECT_EQ(shown("batchCopies"), isSheetOfCopies(c.mode));
        EXPECT_EQ(shown("batchCount"), isSerialized(c.mode) && !isSheetOfCopies(c.mode));
        if (!c.labelOn && isCombo(c.mode)) {
            EXPECT_EQ(shown("arrangement"), c.mode == AppMode::combo);
            EXPECT_EQ(shown("labelPaddingMm"), c.mode == AppMode::combo);
            EXPECT_TRUE(shown("labelGapMm"));
        }
    }
}

TEST_F(InputsPanelTest, FreeTextListsEveryModeAndNamesTheAppendedSerial) {
    given([](AppSettings& s) {
        s.data.kind = DataSourceKind::rawText;
        s.data.serialize = false;
    });
    EXPECT_FALSE(shown("data.serialize"));
    EXPECT_FALSE(shown("data.gtin"));
    EXPECT_FALSE(shown("data.sgtinFormat"));
    EXPECT_EQ(items("mode").size(), 8);
    for (const AppModeInfo& m : kAppModes) {
        choose("mode", QString::fromUtf8(m.label.data(), m.label.size()));
        SCOPED_TRACE(std::string(m.name));
        EXPECT_EQ(s().mode, m.value);
        EXPECT_TRUE(shown("data.rawText"));
        EXPECT_EQ(caption("data.rawText"), m.isSerialized ? "Text (serial appended)" : "Text");
        EXPECT_EQ(control<QLineEdit>("data.rawText")->accessibleName(), caption("data.rawText"));
    }
    // The GS1 settings wait unchanged behind the free text, and the text behind the GS1 data.
    retype("data.rawText", "hello");
    choose("data.kind", "GS1");
    EXPECT_EQ(s().data.gtin, "80614141123458");
    choose("data.kind", "Free text");
    EXPECT_EQ(fieldText("data.rawText"), "hello");
}

TEST_F(InputsPanelTest, SerialModesAreListedOnlyWhileSerializingGs1Data) {
    const QStringList serialModes{"2D \u2014 Serialized sheet", "1D \u2014 Serialized sheet",
                                  "1D + 2D \u2014 Serialized sheet"};
    for (const QString& m : serialModes) EXPECT_TRUE(items("mode").contains(m));
    click("data.serialize");
    EXPECT_FALSE(s().data.serialize);
    EXPECT_EQ(items("mode").size(), 5);
    for (const QString& m : serialModes) EXPECT_FALSE(items("mode").contains(m));
    EXPECT_EQ(items("data.sgtinFormat"), (QStringList{"GS1-128", "GS1 Digital Link"}));
    EXPECT_FALSE(shown("data.serial"));

    // A serial mode from a project file that no longer fits the list shows no choice.
    given([](AppSettings& s) { s.mode = AppMode::twoDSerial; });
    EXPECT_EQ(control<QComboBox>("mode")->currentIndex(), -1);
    choose("mode", "1D");
    EXPECT_EQ(s().mode, AppMode::oneD);
}

TEST_F(InputsPanelTest, ContinuousPageFormatsHideTheOrientationButKeepIt) {
    given([](AppSettings& s) {
        s.mode = AppMode::twoDSheet;
        s.pageOrientation = PageOrientation::landscape;
    });
    EXPECT_EQ(items("pageFormat"), (QStringList{"A4", "US Letter", "A3", "US Legal", "Flexo 12 in \u00d7 continuous",
                                                "Flexo 24 in \u00d7 continuous", "Flexo 36 in \u00d7 continuous",
                                                "Flexo 12 cm \u00d7 continuous", "Flexo 24 cm \u00d7 continuous",
                                                "Flexo 36 cm \u00d7 continuous"}));
    EXPECT_TRUE(shown("pageOrientation"));
    choose("pageFormat", "Flexo 24 cm \u00d7 continuous");
    EXPECT_EQ(s().pageFormat, PageFormat::flexo24cm);
    EXPECT_FALSE(shown("pageOrientation"));
    choose("pageFormat", "A3");
    ASSERT_TRUE(shown("pageOrientation"));
    EXPECT_EQ(shownChoice("pageOrientation"), "Landscape");
    choose("pageOrientation", "Portrait");
    EXPECT_EQ(s().pageOrientation, PageOrientation::portrait);
}

// --- Edits reach the workspace -----------------------------------------------------------------------

struct PopupCase {
    std::function<void(AppSettings&)> setup;
    QString key;
    QString item;
    std::function<bool(const AppSettings&)> stored;
};

TEST_F(InputsPanelTest, ChoosingPopupItemsStoresTheirValues) {
    const std::vector<PopupCase> cases{
        {{}, "mode", "1D + 2D label", [](auto& s) { return s.mode == AppMode::combo; }},
        {{}, "mode", "2D \u2014 Sheet of numbered copies", [](auto& s) { return s.mode == AppMode::twoDSheet; }},
        {{}, "data.kind", "Free text", [](auto& s) { return s.data.kind == DataSourceKind::rawText; }},
        {{}, "data.gtinLength", "GTIN-8 \u00b7 e.g. 96385074", [](auto& s) { return s.data.gtinLength == 8; }},
        {{}, "data.gtinLength", "GTIN-12 \u00b7 e.g. 036000291452", [](auto& s) { return s.data.gtinLength == 12; }},
        {{}, "data.sgtinFormat", "SGTIN-198", [](auto& s) { return s.data.sgtinFormat == SgtinFormat::sgtin198; }},
        {{}, "data.sgtinFormat", "GS1-128", [](auto& s) { return s.data.sgtinFormat == SgtinFormat::elementString; }},
        {{}, "ecLevel", "H \u00b7 30%", [](auto& s) { return s.ecLevel == QrEcLevel::high; }},
        {{}, "ecLevel", "L \u00b7 7%", [](auto& s) { return s.ecLevel == QrEcLevel::low; }},
        {{}, "twoDSymbology", "Data Matrix", [](auto& s) { return s.twoDSymbology == Symbology::dataMatrix; }},
        {[](AppSettings& s) { s.mode = AppMode::oneD; }, "oneDSymbology", "UPC-A",
         [](auto& s) { return s.oneDSymbology == Symbology::upcA; }},
        {[](AppSettings& s) { s.mode = AppMode::combo; }, "arrangement", "Side by side",
         [](auto& s) { return s.arrangement == LabelArrangement::sideBySide; }},
        {{},
         "application",
         "Healthcare, non-retail",
         [](auto& s) { return s.application == Gs1Application::healthcare; }},
        {[](AppSettings& s) { s.application = Gs1Application::retailPos; }, "application", "None",
         [](auto& s) { return s.application == Gs1Application::none; }},
    };
    for (const PopupCase& c : cases) {
        ws.appController.replace(AppSettings{});
        if (c.setup) given(c.setup);
        bridge.undoStack()->clear();
        SCOPED_TRACE(c.key.toStdString() + " = " + c.item.toStdString());
        choose(c.key, c.item);
        EXPECT_TRUE(c.stored(s()));
        EXPECT_EQ(shownChoice(c.key), c.item);
        EXPECT_EQ(undoSteps(), 1);
    }
}

TEST_F(InputsPanelTest, PopupItemsReadAsTheirLabels) {
    given([](AppSettings& s) { s.mode = AppMode::oneD; });
    EXPECT_EQ(items("data.gtinLength"),
              (QStringList{"GTIN-8 \u00b7 e.g. 96385074", "GTIN-12 \u00b7 e.g. 036000291452",
                           "GTIN-13 \u00b7 e.g. 4006381333931", "GTIN-14 \u00b7 e.g. 12345678901231"}));
    EXPECT_EQ(items("oneDSymbology"), (QStringList{"GS1-128", "Code 128", "Code 39", "EAN-13", "EAN-8", "UPC-A"}));
    EXPECT_EQ(items("data.sgtinFormat"), (QStringList{"GS1-128"}));  // all a GS1-128 carries
    EXPECT_EQ(items("data.resolver"), (QStringList{"GS1 Resolver \u00b7 id.gs1.org",
                                                   "Kavelo Resolver \u00b7 resolver.kavelo.example", "Custom\u2026"}));
    given([](AppSettings& s) { s.mode = AppMode::twoD; });
    EXPECT_EQ(items("ecLevel"), (QStringList{"L \u00b7 7%", "M \u00b7 15%", "Q \u00b7 25%", "H \u00b7 30%"}));
    EXPECT_EQ(control<QComboBox>("mode")->accessibleName(), "Mode");
    EXPECT_EQ(control<QComboBox>("ecLevel")->accessibleName(), "Error correction");
    EXPECT_EQ(items("application"),
              (QStringList{"None", "Retail point of sale", "General distribution", "Healthcare, non-retail",
                           "Healthcare retail", "Pharmacy and general distribution"}));
    EXPECT_EQ(control<QComboBox>("application")->accessibleName(), "Application");
}

TEST_F(InputsPanelTest, DataMatrixHidesErrorCorrectionWhichComesBackWithTheStoredLevel) {
    choose("ecLevel", "Q \u00b7 25%");
    choose("twoDSymbology", "Data Matrix");
    EXPECT_FALSE(shown("ecLevel"));
    EXPECT_EQ(s().ecLevel, QrEcLevel::quartile);
    choose("twoDSymbology", "QR Code");
    ASSERT_TRUE(shown("ecLevel"));
    EXPECT_EQ(shownChoice("ecLevel"), "Q \u00b7 25%");
}

TEST_F(InputsPanelTest, TextFieldsStoreWhatIsTyped) {
    retype("data.gtin", " 0961234 ");
    EXPECT_EQ(s().data.gtin, " 0961234 ");
    retype("data.serial", "AB-0001");
    EXPECT_EQ(s().data.serial, "AB-0001");
    retype("data.digitalLinkDomain", "https://example.com/x");
    EXPECT_EQ(s().data.digitalLinkDomain, "https://example.com/x");

    given([](AppSettings& s) { s.mode = AppMode::oneDSerial; });
    EXPECT_EQ(fieldText("batch.serial"), "AB-0001");
    retype("batch.serial", "X100");
    EXPECT_EQ(s().data.serial, "X100");
}

TEST_F(InputsPanelTest, CheckRowsStoreTheirState) {
    const std::vector<std::pair<QString, std::function<bool(const AppSettings&)>>> rows{
        {"rulersOnScreen", [](auto& s) { return s.rulersOnScreen; }},
        {"rulersInExports", [](auto& s) { return s.rulersInExports; }},
    };
    for (const auto& [key, value] : rows) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(value(s()));
        EXPECT_EQ(control<QCheckBox>(key)->accessibleName(), control<QCheckBox>(key)->text());
        click(key);
        EXPECT_FALSE(value(s()));
        EXPECT_FALSE(control<QCheckBox>(key)->isChecked());
        click(key);
        EXPECT_TRUE(value(s()));
    }
}

struct NumberCase {
    std::function<void(AppSettings&)> setup;
    QString key;
    QString typed;
    std::function<double(const Workspace&)> stored;
    double expected;
    QString shownAfter;
};

TEST_F(InputsPanelTest, NumberFieldsClampAndRoundWhereStatedAndShowTheStoredValue) {
    auto serialRun = [](AppSettings& s) { s.mode = AppMode::twoDSerial; };
    auto epc = [](AppSettings& s) { s.data.sgtinFormat = SgtinFormat::sgtin96; };
    auto manualLogo = [](AppSettings& s) {
        s.logoSideMm = 8;
        s.logoManual = true;
    };
    auto prefix = [](const Workspace& w) { return double(w.settings().data.companyPrefixLength); };
    auto count = [](const Workspace& w) { return double(w.settings().batchCount); };
    auto columns = [](const Workspace& w) { return double(w.settings().batchColumns); };
    auto side = [](const Workspace& w) { return w.settings().logoSideMm; };
    const std::vector<NumberCase> cases{
        {epc, "data.companyPrefixLength", "5", prefix, 6, "6"},
        {epc, "data.companyPrefixLength", "13", prefix, 12, "12"},
        {epc, "data.companyPrefixLength", "7.5", prefix, 8, "8"},
        {serialRun, "batchCount", "0", count, 1, "1"},
        {serialRun, "batchCount", "2500", count, 2000, "2000"},
        {serialRun, "batchCount", "12.5", count, 13, "13"},
        {[](AppSettings& s) { s.mode = AppMode::oneDSheet; }, "batchCopies", "2.5",
         [](const Workspace& w) { return double(w.settings().batchCopies); }, 3, "3"},
        {serialRun, "batchColumns", "-3", columns, 0, "0"},
        {serialRun, "batchColumns", "80", columns, 50, "50"},
        {manualLogo, "logo.sideMm", "0", side, 1, "1"},
        {manualLogo, "logo.sideMm", "250", side, 100, "100"},
        // No clamp: stored as typed, the safe getters decide what is used.
        {{}, "dpi", "5", [](const Workspace& w) { return w.settings().dpi; }, 5, "5"},
        {{}, "xDimensionMm", "0.33", [](const Workspace& w) { return w.settings().xDimensionMm; }, 0.33, "0.33"},
        {[](AppSettings& s) { s.mode = AppMode::combo; }, "labelGapMm", "-2",
         [](const Workspace& w) { return w.settings().labelGapMm; }, -2, "-2"},
    };
    for (const NumberCase& c : cases) {
        ws.appController.replace(AppSettings{});
        if (c.setup) given(c.setup);
        SCOPED_TRACE(c.key.toStdString() + " typed " + c.typed.toStdString());
        retype(c.key, c.typed);
        EXPECT_EQ(c.stored(ws), c.expected);
        EXPECT_EQ(fieldText(c.key), c.shownAfter);
    }
}

TEST_F(InputsPanelTest, UnclampedFieldsSayWhichValueIsUsed) {
    retype("dpi", "5");
    auto* dpi = control<NumberField>("dpi");
    ASSERT_TRUE(dpi->usedValue().has_value());
    EXPECT_EQ(*dpi->usedValue(), 36);
    EXPECT_EQ(dpi->toolTip(), "Used as 36 DPI: the resolution is kept between 36 and 1200.");
    retype("dpi", "600");
    EXPECT_FALSE(dpi->usedValue().has_value());

    given([](AppSettings& s) {
        s.mode = AppMode::oneD;
        s.barHeightMm = 400;
        s.xDimensionMm = std::numeric_limits<double>::infinity();
    });
    EXPECT_EQ(control<NumberField>("barHeightMm")->usedValue(), std::optional<double>(300));
    EXPECT_EQ(control<NumberField>("xDimensionMm")->usedValue(), std::optional<double>(0.5));
    EXPECT_EQ(control<NumberField>("dpi")->suffix(), "DPI");
    EXPECT_EQ(control<NumberField>("barHeightMm")->suffix(), "mm");
}

// --- Serialization, label designer, GTIN help ----------------------------------------------------------

TEST_F(InputsPanelTest, UntickingSerializationLeavesSerialModesAndEpcFormatsInOneStep) {
    given([](AppSettings& s) {
        s.mode = AppMode::comboSerial;
        s.data.sgtinFormat = SgtinFormat::sgtin96;
    });
    const int before = undoSteps();
    click("data.serialize");
    EXPECT_FALSE(s().data.serialize);
    EXPECT_EQ(s().mode, AppMode::combo);
    EXPECT_EQ(s().data.sgtinFormat, SgtinFormat::digitalLink);
    EXPECT_EQ(undoSteps(), before + 1);
    bridge.undoStack()->undo();
    EXPECT_EQ(s().mode, AppMode::comboSerial);
    EXPECT_EQ(s().data.sgtinFormat, SgtinFormat::sgtin96);
    EXPECT_TRUE(control<QCheckBox>("data.serialize")->isChecked());

    // The sheet of copies needs no serials: the mode stays.
    given([](AppSettings& s) {
        s.mode = AppMode::twoDSheet;
        s.data.sgtinFormat = SgtinFormat::elementString;
    });
    click("data.serialize");
    EXPECT_EQ(s().mode, AppMode::twoDSheet);
    EXPECT_EQ(s().data.sgtinFormat, SgtinFormat::elementString);
    click("data.serialize");
    EXPECT_TRUE(s().data.serialize);
}

TEST_F(InputsPanelTest, LabelDesignerTickKeepsTheLayoutAndClearsTheSelection) {
    auto placeAndSelect = [&] {
        ws.labelSpec.mutate([](LabelSpec& l) { l.el.set("twoD", ElRect{1, 2, 20, 20}); });
        bridge.selectLabelElement("twoD");
    };
    placeAndSelect();
    const int before = undoSteps();
    click("labelOn");
    EXPECT_TRUE(s().labelOn);
    EXPECT_EQ(bridge.labelSpec().el.size(), 1u) << "the layout the user made stays";
    EXPECT_FALSE(ws.labelSelection.state().has_value());
    EXPECT_EQ(undoSteps(), before + 1);

    placeAndSelect();
    click("labelOn");
    EXPECT_FALSE(s().labelOn);
    EXPECT_EQ(bridge.labelSpec().el.size(), 1u);
    EXPECT_FALSE(ws.labelSelection.state().has_value());
}

TEST_F(InputsPanelTest, CheckDigitHintFollowsTheTypedGtin) {
    struct Case {
        QString typed;
        QString hint;  // empty: no hint
        bool fix;
    };
    const std::vector<Case> cases{
        {"80614141123458", "\u2713 check digit valid", false},
        {"80614141123457", "check digit should be 8", true},
        {" 80614141123457 ", "check digit should be 8", true},
        {"4006381333932", "check digit should be 1", true},  // 13 digits while GTIN-14 is chosen
        {"96385074", "\u2713 check digit valid", false},
        {"036000291459", "check digit should be 2", true},
        {"8061414112345", "check digit should be 7", true},
        {"806141411234", "check digit should be 7", true},
        {"4006381333931", "\u2713 check digit valid", false},
        {"806141411234x8", "", false},
        {"8061414112", "", false},
        {"", "", false},
        {"\u0668\u0660614141123458", "", false},  // digits of another script are not ASCII digits
    };
    auto* hint = control<QLabel>("data.gtin.hint");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        retype("data.gtin", c.typed);
        if (c.typed.isEmpty()) QTest::keyClick(control<QLineEdit>("data.gtin"), Qt::Key_Delete);
        EXPECT_EQ(shownInTree(hint), !c.hint.isEmpty());
        EXPECT_EQ(shown("data.gtin.fix"), c.fix);
        EXPECT_TRUE(shown("data.gtin.generate"));
        if (!c.hint.isEmpty()) {
            EXPECT_EQ(hint->text(), c.hint);
            EXPECT_EQ(hint->palette().color(QPalette::WindowText), c.fix ? theme::error() : theme::ok());
        }
    }
}

TEST_F(InputsPanelTest, FixCheckDigitStoresTheTrimmedCorrectedGtin) {
    for (const auto& [typed, fixed] : std::vector<std::pair<QString, std::string>>{
             {" 80614141123457", "80614141123458"}, {"4006381333932  ", "4006381333931"}}) {
        SCOPED_TRACE(typed.toStdString());
        retype("data.gtin", typed);
        click("data.gtin.fix");
        EXPECT_EQ(s().data.gtin, fixed);
        EXPECT_EQ(fieldText("data.gtin"), QString::fromStdString(fixed));
        EXPECT_EQ(control<QLabel>("data.gtin.hint")->text(), "\u2713 check digit valid");
        EXPECT_FALSE(shown("data.gtin.fix"));
    }
}

TEST_F(InputsPanelTest, GenerateMakesAValidGtinOfTheChosenLength) {
    for (const auto& [item, length] :
         std::vector<std::pair<QString, int>>{{"GTIN-8 \u00b7 e.g. 96385074", 8},
                                              {"GTIN-12 \u00b7 e.g. 036000291452", 12},
                                              {"GTIN-13 \u00b7 e.g. 4006381333931", 13},
                                              {"GTIN-14 \u00b7 e.g. 12345678901231", 14}}) {
        choose("data.gtinLength", item);
        auto* generate = control<QPushButton>("data.gtin.generate");
        EXPECT_EQ(generate->text(), QStringLiteral("Generate GTIN-%1").arg(length));
        click("data.gtin.generate");
        const std::string first = s().data.gtin;
        click("data.gtin.generate");
        const std::string gtin = s().data.gtin;
        SCOPED_TRACE(gtin);
        EXPECT_EQ(gtin.size(), std::size_t(length));
        EXPECT_TRUE(Gtin::isValid(gtin));
        EXPECT_NE(gtin.front(), '0');
        EXPECT_NE(gtin, first);
        EXPECT_EQ(fieldText("data.gtin"), QString::fromStdString(gtin));
        EXPECT_EQ(control<QLabel>("data.gtin.hint")->text(), "\u2713 check digit valid");
    }
}

TEST_F(InputsPanelTest, ResolverPresetsFollowTheDomain) {
    EXPECT_EQ(shownChoice("data.resolver"), "GS1 Resolver \u00b7 id.gs1.org");
    choose("data.resolver", "Kavelo Resolver \u00b7 resolver.kavelo.example");
    EXPECT_EQ(s().data.digitalLinkDomain, "https://resolver.kavelo.example");
    EXPECT_EQ(fieldText("data.digitalLinkDomain"), "https://resolver.kavelo.example");

    // "Custom…" stores nothing and keeps naming the preset until the domain is edited.
    const int before = undoSteps();
    choose("data.resolver", "Custom\u2026");
    EXPECT_EQ(undoSteps(), before);
    EXPECT_EQ(s().data.digitalLinkDomain, "https://resolver.kavelo.example");
    EXPECT_EQ(shownChoice("data.resolver"), "Kavelo Resolver \u00b7 resolver.kavelo.example");
    QTest::keyClicks(control<QLineEdit>("data.digitalLinkDomain"), "https://id.example.com");
    EXPECT_EQ(s().data.digitalLinkDomain, "https://id.example.com");
    EXPECT_EQ(shownChoice("data.resolver"), "Custom\u2026");
    choose("data.resolver", "GS1 Resolver \u00b7 id.gs1.org");
    EXPECT_EQ(s().data.digitalLinkDomain, "https://id.gs1.org");
}

TEST_F(InputsPanelTest, PayloadBoxShowsThePayloadOrTheProblem) {
    auto* box = panel->findChild<inputs::PayloadBox*>("data.resolved");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->kind(), inputs::PayloadBox::Kind::payload);
    EXPECT_EQ(box->text(), QString::fromStdString(*s().data.resolve().payload));

    // An SGTIN-96 tag URI comes with its EPC binary on a line of its own.
    choose("data.sgtinFormat", "SGTIN-96");
    EXPECT_EQ(box->kind(), inputs::PayloadBox::Kind::payload);
    EXPECT_EQ(box->text(), QStringLiteral("urn:epc:tag:sgtin-96:1.0614141.812345.6789") + QChar(QChar::LineSeparator) +
                               QStringLiteral("EPC 3034257BF7194E4000001A85"));
    choose("data.sgtinFormat", "SGTIN-198");
    EXPECT_EQ(box->text(), QString::fromStdString(*s().data.resolve().payload));

    retype("data.gtin", "123");
    EXPECT_EQ(box->kind(), inputs::PayloadBox::Kind::error);
    EXPECT_EQ(box->text(), QString::fromStdString(*s().data.resolve().error));

    choose("data.kind", "Free text");
    control<QLineEdit>("data.rawText")->setFocus();
    QTest::keyClick(control<QLineEdit>("data.rawText"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(control<QLineEdit>("data.rawText"), Qt::Key_Delete);
    EXPECT_EQ(box->kind(), inputs::PayloadBox::Kind::error);
    EXPECT_EQ(box->text(), "Enter some text to encode");

    // A long unbroken payload wraps inside a narrow sidebar instead of widening it.
    retype("data.rawText", QString(120, u'x'));
    EXPECT_EQ(box->text(), QString(120, u'x'));
    EXPECT_LE(box->minimumSizeHint().width(), 100);
    EXPECT_GT(box->heightForWidth(300), box->heightForWidth(3000));
}

// --- Logo ----------------------------------------------------------------------------------------------

TEST_F(InputsPanelTest, LogoSwitchStoresTheShareAsBudgetAndTheAutomaticSide) {
    given([](AppSettings& s) { s.logoEcBudget = 0.7; });
    EXPECT_FALSE(shown("logo.size"));
    const int before = undoSteps();
    click("logo.on");
    EXPECT_EQ(s().logoEcBudget, 0.15);
    EXPECT_FALSE(s().logoManual);
    EXPECT_GT(s().logoSideMm, 0);
    EXPECT_EQ(s().logoSideMm, *ws.autoLogoSide.get());
    EXPECT_EQ(undoSteps(), before + 1);
    ASSERT_TRUE(shown("logo.size"));
    EXPECT_EQ(shownChoice("logo.size"), "15% of error correction");
    EXPECT_FALSE(shown("logo.sideMm"));

    const auto used = *ws.logoShareUsed.get();
    ASSERT_TRUE(used.has_value());
    ASSERT_TRUE(shown("logo.share"));
    EXPECT_EQ(control<QLabel>("logo.share")->text(),
              QStringLiteral("Dead-space \u2248 %1 mm \u00b7 uses \u2248 %2% of the symbol\u2019s error-correction "
                             "capacity.")
                  .arg(s().logoSideMm, 0, 'f', 1)
                  .arg(std::llround(*used * 100)));

    choose("logo.size", "50% of error correction");
    EXPECT_EQ(s().logoEcShare, 0.5);
    EXPECT_EQ(s().logoEcBudget, 0.5);
    EXPECT_EQ(s().logoSideMm, *ws.autoLogoSide.get());
    EXPECT_EQ(undoSteps(), before + 2);

    choose("logo.size", "Manual\u2026");
    EXPECT_TRUE(s().logoManual);
    const double side = s().logoSideMm;
    ASSERT_TRUE(shown("logo.sideMm"));
    EXPECT_EQ(control<NumberField>("logo.sideMm")->value(), side);
    EXPECT_EQ(shownChoice("logo.size"), "Manual\u2026");

    click("logo.on");
    EXPECT_EQ(s().logoSideMm, 0);
    EXPECT_EQ(s().logoEcBudget, 0.5);
    EXPECT_FALSE(s().logoManual);
    EXPECT_FALSE(shown("logo.size"));
    EXPECT_FALSE(shown("logo.share"));
    EXPECT_TRUE(findByAccessibleName<QCheckBox>(panel.get(), "Logo"));
}

TEST_F(InputsPanelTest, LogoVerdictFollowsTheShareOfErrorCorrectionUsed) {
    given([](AppSettings& s) {
        s.logoManual = true;
        s.logoSideMm = 1;
        s.ecLevel = QrEcLevel::low;
    });
    auto* verdict = control<QLabel>("logo.verdict");
    QSet<QString> seen;
    for (const char* side : {"1", "3", "5", "7", "9", "12", "16", "20", "30"}) {
        retype("logo.sideMm", side);
        const auto b = *ws.logoShareUsed.get();
        SCOPED_TRACE(std::string(side) + " mm");
        ASSERT_TRUE(b.has_value());
        ASSERT_TRUE(shown("logo.verdict"));
        QColor colour = theme::ok();
        QString start = "At least half";
        if (*b >= 1) {
            colour = theme::error();
            start = "The dead-space destroys more data";
        } else if (*b > 0.5) {
            colour = theme::warning();
            start = "Over half the error correction";
        }
        EXPECT_TRUE(verdict->text().startsWith(start)) << *b;
        EXPECT_EQ(verdict->palette().color(QPalette::WindowText), colour);
        seen.insert(start);
    }
    EXPECT_TRUE(seen.contains("At least half"));
    EXPECT_TRUE(seen.contains("The dead-space destroys more data"));

    // Without a valid payload there is no share to speak of.
    retype("data.gtin", "1");
    EXPECT_FALSE(shown("logo.share"));
}

// --- Label section ---------------------------------------------------------------------------------------

TEST_F(InputsPanelTest, LabelSectionEditsTheLayout) {
    given([](AppSettings& s) { s.labelOn = true; });
    auto place = [&] { ws.labelSpec.mutate([](LabelSpec& l) { l.el.set("title", ElRect{0, 0, 10, 5}); }); };

    place();
    retype("label.wMm", "5");
    EXPECT_EQ(bridge.labelSpec().wMm, 10);
    EXPECT_EQ(fieldText("label.wMm"), "10");
    EXPECT_TRUE(bridge.labelSpec().el.empty());

    place();
    retype("label.hMm", "3000");
    EXPECT_EQ(bridge.labelSpec().hMm, 2000);
    EXPECT_TRUE(bridge.labelSpec().el.empty());

    place();
    retype("label.title", "Batch 7");
    EXPECT_EQ(bridge.labelSpec().title, "Batch 7");
    EXPECT_EQ(bridge.labelSpec().el.size(), 1u);

    retype("label.hriFontMm", "45");
    EXPECT_EQ(bridge.labelSpec().hriFontMm, 30);
    EXPECT_EQ(fieldText("label.hriFontMm"), "30");
    click("label.hriOn");
    EXPECT_FALSE(bridge.labelSpec().hriOn);
    EXPECT_TRUE(bridge.labelSpec().el.empty());
    EXPECT_FALSE(shown("label.hriFontMm"));

    place();
    click("label.frameShown");
    click("label.framePrinted");
    click("label.snap");
    EXPECT_FALSE(bridge.labelSpec().frameShown);
    EXPECT_TRUE(bridge.labelSpec().framePrinted);
    EXPECT_FALSE(bridge.labelSpec().snap);
    EXPECT_EQ(bridge.labelSpec().el.size(), 1u);
    click("label.titleOn");
    EXPECT_FALSE(bridge.labelSpec().titleOn);
    EXPECT_TRUE(bridge.labelSpec().el.empty());

    place();
    click("label.autoArrange");
    EXPECT_TRUE(bridge.labelSpec().el.empty());
}

TEST_F(InputsPanelTest, BackgroundIsPickedFromImagesAndCanBeRemoved) {
    given([](AppSettings& s) { s.labelOn = true; });
    EXPECT_FALSE(shown("label.removeBg"));
    click("label.background");  // cancelled
    EXPECT_EQ(dialogs.openCalls, 1);
    EXPECT_EQ(dialogs.lastTypes.label, "Image");
    EXPECT_EQ(dialogs.lastTypes.extensions, (QStringList{"png", "jpg", "jpeg"}));
    EXPECT_FALSE(bridge.labelSpec().bgImagePath.has_value());

    dialogs.openAnswers.push_back(QStringLiteral("/tmp/paper.png"));
    click("label.background");
    EXPECT_EQ(bridge.labelSpec().bgImagePath, std::optional<std::string>("/tmp/paper.png"));
    ASSERT_TRUE(shown("label.removeBg"));
    click("label.removeBg");
    EXPECT_FALSE(bridge.labelSpec().bgImagePath.has_value());
    EXPECT_FALSE(shown("label.removeBg"));
}

// --- Typing, focus and the cost of a keystroke -----------------------------------------------------------

TEST_F(InputsPanelTest, TypingKeepsTheCaretFocusAndWidget) {
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    auto* gtin = control<QLineEdit>("data.gtin");
    gtin->setFocus();
    gtin->setCursorPosition(3);  // typing in the middle: a write-back would jump to the end
    const QString typed = "90210";
    for (int i = 0; i < typed.size(); ++i) {
        QTest::keyClick(gtin, typed[i].toLatin1());
        EXPECT_EQ(gtin->cursorPosition(), 4 + i);
        EXPECT_EQ(QApplication::focusWidget(), gtin);
        EXPECT_EQ(control<QLineEdit>("data.gtin"), gtin);
    }
    EXPECT_EQ(s().data.gtin, "806" + typed.toStdString() + "14141123458");
    QTest::keyClick(gtin, Qt::Key_Backspace);
    EXPECT_EQ(gtin->cursorPosition(), 7);
    EXPECT_EQ(QApplication::focusWidget(), gtin);
}

TEST_F(InputsPanelTest, AKeystrokeComputesNoSizingAndRebuildsNoPopup) {
    auto* gtin = control<QLineEdit>("data.gtin");
    (void)*ws.readout.get();
    const auto sized = ws.singleSize.computations() + ws.logoShareUsed.computations() + ws.autoLogoSide.computations() +
                       ws.batch.computations() + ws.combinedLabel.computations();
    QSignalSpy modeReset(control<QComboBox>("mode")->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy formatReset(control<QComboBox>("data.sgtinFormat")->model(), &QAbstractItemModel::rowsRemoved);
    gtin->setFocus();
    QTest::keyClicks(gtin, "12");
    EXPECT_EQ(ws.singleSize.computations() + ws.logoShareUsed.computations() + ws.autoLogoSide.computations() +
                  ws.batch.computations() + ws.combinedLabel.computations(),
              sized);
    EXPECT_EQ(modeReset.count(), 0);
    EXPECT_EQ(formatReset.count(), 0);
}

TEST_F(InputsPanelTest, TabOrderFollowsThePanelFromTopToBottom) {
    given([](AppSettings& s) {
        s.mode = AppMode::comboSerial;
        s.labelOn = true;
        s.logoSideMm = 5;
        s.logoManual = true;
    });
    QWidget* column = panel->widget();
    auto* first = control<QWidget>("labelOn");
    QPoint last(-1, -1);
    int visited = 0;
    QWidget* w = first;
    do {
        if (shownInTree(w) && column->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            const QPoint at = w->mapTo(column, QPoint(0, 0));
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(at.y() > last.y() || (at.y() == last.y() && at.x() > last.x()))
                << "at " << at.x() << "," << at.y() << " after " << last.x() << "," << last.y();
            last = at;
            ++visited;
        }
        w = w->nextInFocusChain();
    } while (w != first && column->isAncestorOf(w));
    EXPECT_GT(visited, 25);
}

TEST_F(InputsPanelTest, ScrollingPastAPopupLeavesItsChoiceAlone) {
    auto* mode = control<QComboBox>("mode");
    auto wheel = [&] {
        const QPointF at = mode->rect().center();
        QWheelEvent down(at, mode->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(mode, &down);
    };
    control<QLineEdit>("data.gtin")->setFocus();
    wheel();
    EXPECT_EQ(s().mode, AppMode::twoD);
    EXPECT_EQ(undoSteps(), 0);
    // With the focus on it, the wheel steps through the items like the arrow keys.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    mode->setFocus();
    wheel();
    EXPECT_EQ(s().mode, AppMode::oneD);
}

TEST_F(InputsPanelTest, ThemeSwitchRecoloursTheHintsWhileThePanelLives) {
    const QPalette original = QApplication::palette();
    given([](AppSettings& s) { s.logoSideMm = 9; });
    auto* hint = control<QLabel>("data.gtin.hint");
    auto* share = control<QLabel>("logo.share");
    for (const QPalette& palette : {theme::darkPalette(), theme::lightPalette()}) {
        QApplication::setPalette(palette);
        QApplication::processEvents();
        EXPECT_EQ(hint->palette().color(QPalette::WindowText), theme::ok());
        EXPECT_EQ(share->palette().color(QPalette::WindowText), theme::secondaryText());
        EXPECT_EQ(control<QLabel>("footer")->palette().color(QPalette::WindowText), theme::secondaryText());
    }
    QApplication::setPalette(original);
}

// --- The default workspace -------------------------------------------------------------------------------

TEST_F(InputsPanelTest, DefaultWorkspaceShowsGs1DigitalLinkWithAValidGtin) {
    EXPECT_EQ(panel->shownSections(), (QStringList{kW, kD, kS, kPrint, kRulers, kLogo}));
    EXPECT_FALSE(control<QCheckBox>("labelOn")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("data.serialize")->isChecked());
    EXPECT_EQ(shownChoice("mode"), "2D");
    EXPECT_EQ(shownChoice("data.kind"), "GS1");
    EXPECT_EQ(shownChoice("data.gtinLength"), "GTIN-14 \u00b7 e.g. 12345678901231");
    EXPECT_EQ(fieldText("data.gtin"), "80614141123458");
    EXPECT_EQ(control<QLabel>("data.gtin.hint")->text(), "\u2713 check digit valid");
    EXPECT_FALSE(shown("data.gtin.fix"));
    EXPECT_EQ(control<QPushButton>("data.gtin.generate")->text(), "Generate GTIN-14");
    EXPECT_TRUE(shown("data.serial"));
    EXPECT_EQ(shownChoice("data.sgtinFormat"), "GS1 Digital Link");
    EXPECT_FALSE(shown("data.companyPrefixLength"));
    EXPECT_EQ(shownChoice("data.resolver"), "GS1 Resolver \u00b7 id.gs1.org");
    EXPECT_EQ(fieldText("data.digitalLinkDomain"), "https://id.gs1.org");
    auto* box = panel->findChild<inputs::PayloadBox*>("data.resolved");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->kind(), inputs::PayloadBox::Kind::payload);
    EXPECT_TRUE(box->text().startsWith("https://id.gs1.org/01/80614141123458")) << box->text().toStdString();
    EXPECT_EQ(shownChoice("ecLevel"), "M \u00b7 15%");
    EXPECT_EQ(fieldText("dpi"), "300");
    EXPECT_EQ(fieldText("xDimensionMm"), "0.5");
    EXPECT_FALSE(control<QCheckBox>("logo.on")->isChecked());
    EXPECT_TRUE(shown("logo.help"));
    auto* footer = control<QLabel>("footer");
    EXPECT_EQ(footer->text(), "Kavelo \u00b7 Made for people who print real labels");
    EXPECT_TRUE(footer->alignment() & Qt::AlignHCenter);
    // Every control can be found by the caption a person reads.
    for (const char* name : {"Data source", "GTIN length", "GTIN", "Serial", "Format", "Resolver",
                             "Digital Link domain", "2D symbology", "Error correction", "Resolution",
                             "X-dimension (module / narrow bar)", "Label designer", "Include serial (AI 21)", "Mode",
                             "Show rulers around the preview", "Include rulers in PNG / PDF exports", "Logo"})
        EXPECT_NE(findByAccessibleName(panel.get(), name), nullptr) << name;
}

// A single symbol offers the formats it carries as written: any of them in a 2D symbol, only the element
// string in a GS1-128, and none (no Format field) in a symbol that carries the bare GTIN.
TEST_F(InputsPanelTest, FormatOffersOnlyWhatTheChosenSymbolCarries) {
    struct Case {
        AppMode mode;
        Symbology symbology;
        QStringList formats;
        bool resolver;
        const char* carried;  // what the payload box shows: what the symbol carries
    };
    const QStringList all{"GS1-128", "GS1 Digital Link", "SGTIN-96", "SGTIN-198"};
    const Case cases[] = {
        {AppMode::twoD, Symbology::qrCode, all, true, "https://id.gs1.org/01/04006381333931/21/6789"},
        {AppMode::twoDSerial, Symbology::dataMatrix, all, true, "https://id.gs1.org/01/04006381333931/21/6789"},
        {AppMode::oneD, Symbology::gs1_128, {"GS1-128"}, false, "(01)04006381333931(21)6789"},
        {AppMode::oneDSheet, Symbology::gs1_128, {"GS1-128"}, false, "(01)04006381333931(21)6789"},
        {AppMode::oneD, Symbology::ean13, {}, false, "4006381333931"},
        {AppMode::oneD, Symbology::code128, {}, false, "04006381333931"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.mode)) + " " + std::string(name(c.symbology)));
        given([&](AppSettings& s) {
            s.mode = c.mode;
            (is2D(c.symbology) ? s.twoDSymbology : s.oneDSymbology) = c.symbology;
            s.data.gtin = "04006381333931";  // a GTIN an EAN-13 can carry
            s.data.sgtinFormat = SgtinFormat::digitalLink;
        });
        EXPECT_EQ(shown("data.sgtinFormat"), !c.formats.isEmpty());
        if (!c.formats.isEmpty()) {
            EXPECT_EQ(items("data.sgtinFormat"), c.formats);
            // The choice shown is what the symbol carries, even where another is stored.
            EXPECT_EQ(shownChoice("data.sgtinFormat"), c.formats.size() == 1 ? c.formats[0] : "GS1 Digital Link");
        }
        EXPECT_EQ(shown("data.resolver"), c.resolver);
        EXPECT_EQ(panel->findChild<inputs::PayloadBox*>("data.resolved")->text(), c.carried);
        EXPECT_EQ(s().data.sgtinFormat, SgtinFormat::digitalLink);  // showing never stores
    }
}

TEST_F(InputsPanelTest, AGtinThatCannotBeUsedIsFramedRedWithItsReason) {
    auto* gtin = control<PlainTextField>("data.gtin");
    ASSERT_NE(gtin, nullptr);
    const QColor error = theme::error();
    const auto frameRed = [&] { return gtin->grab().toImage().pixelColor(gtin->width() / 2, 0) == error; };
    EXPECT_FALSE(gtin->invalid());
    EXPECT_FALSE(frameRed());

    struct Case {
        const char* typed;
        const char* reason;  // in the tool tip; none when valid
    };
    const Case cases[] = {
        {"80614141123457", "check digit"},
        {"806141411234", "check digit"},
        {"80614", "8, 12, 13 or 14 digits"},
        {"8061414112345x", "numeric"},
        {"", "GTIN"},
        {"80614141123458", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        retype("data.gtin", c.typed);
        EXPECT_EQ(gtin->invalid(), c.reason != nullptr);
        EXPECT_EQ(frameRed(), c.reason != nullptr);
        if (c.reason) {
            EXPECT_TRUE(gtin->toolTip().contains(c.reason)) << gtin->toolTip().toStdString();
        }
    }
    EXPECT_TRUE(gtin->toolTip().isEmpty());
}

TEST_F(InputsPanelTest, WordingSaysWhatTheControlsDo) {
    // The serial check box names what it adds; switching it still takes the serial modes away.
    auto* serialize = control<QCheckBox>("data.serialize");
    EXPECT_EQ(serialize->text(), "Include serial (AI 21)");

    // Generating a GTIN is for trials: a real one starts with the company's prefix.
    const QString tip = control<QPushButton>("data.gtin.generate")->toolTip();
    EXPECT_TRUE(tip.contains("trials")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("company prefix")) << tip.toStdString();

    // A sheet of copies numbers every copy, and says so in the mode, the title and the help text.
    choose("mode", "2D \u2014 Sheet of numbered copies");
    EXPECT_EQ(s().mode, AppMode::twoDSheet);
    EXPECT_TRUE(panel->shownSections().contains("Sheet of numbered copies"));
    bool helpSaysNumbered = false;
    for (QLabel* l : panel->findChildren<QLabel*>())
        helpSaysNumbered |= shownInTree(l) && l->text().startsWith("Every copy is numbered");
    EXPECT_TRUE(helpSaysNumbered);
    given([](AppSettings& s) { s.mode = AppMode::twoDSerial; });
    EXPECT_TRUE(panel->shownSections().contains("Serialization"));
    for (QLabel* l : panel->findChildren<QLabel*>())
        EXPECT_FALSE(shownInTree(l) && l->text().startsWith("Every copy is numbered"));
    // Only the label changed: the project file still names the mode by its member.
    EXPECT_EQ(name(AppMode::twoDSheet), "twoDSheet");
}

// A caption, a check box or a button shows "&" as written; none of them turns it into a mnemonic.
TEST_F(InputsPanelTest, NoCaptionReadsAnAmpersandAsAMnemonic) {
    given([](AppSettings& s) { s.mode = AppMode::combo; });
    EXPECT_EQ(caption("labelGapMm"), "Gap between 1D & 2D (mm)");
    EXPECT_EQ(control<QLineEdit>("labelGapMm")->accessibleName(), "Gap between 1D & 2D (mm)");
    auto* field = panel->findChild<LabeledField*>("labelGapMm.field");
    ASSERT_NE(field, nullptr);
    QLabel* shownCaption = field->findChild<QLabel*>();
    ASSERT_NE(shownCaption, nullptr);
    // It draws what the same label without a buddy draws for the plain text: no underscore, no lost "&".
    const QImage shownImage = shownCaption->grab().toImage();
    QWidget* buddy = shownCaption->buddy();
    const QString shownText = shownCaption->text();
    shownCaption->setBuddy(nullptr);
    shownCaption->setText("Gap between 1D & 2D (mm)");
    EXPECT_EQ(shownImage, shownCaption->grab().toImage());
    shownCaption->setText(shownText);
    shownCaption->setBuddy(buddy);

    for (QLabel* l : panel->findChildren<QLabel*>())
        if (l->buddy()) {
            EXPECT_TRUE(QKeySequence::mnemonic(l->text()).isEmpty()) << l->text().toStdString();
        }
    for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
        EXPECT_TRUE(QKeySequence::mnemonic(b->text()).isEmpty()) << b->text().toStdString();
}

}  // namespace
}  // namespace kavelo::ui
