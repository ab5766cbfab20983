// The undo history's memory: a long session of large free-text edits stays within a byte budget,
// the oldest steps go first, and the saved marker never points at a record that is gone.
#include <gtest/gtest.h>

#include <QUndoStack>
#include <cstdio>
#include <string>

#include "core/state/workspace.h"
#include "ui/store_bridge.h"

namespace kavelo::ui {
namespace {

// The free text after edit `i`: every edit's record is distinct, and any can be told apart exactly.
std::string textAt(int i, std::size_t size) {
    char head[16];
    std::snprintf(head, sizeof head, "edit %07d ", i);
    std::string text(head);
    text.resize(size, 'x');
    return text;
}

struct Session {
    Workspace ws;
    StoreBridge bridge{ws};
    QUndoStack& undo = *bridge.undoStack();
    std::size_t textSize = 100 * 1024;

    // One edit of the free text as a step of its own (the field lost the focus in between).
    void edit(int i) {
        bridge.update("data.rawText", [&](const AppSettings& s) {
            AppSettings next = s;
            next.data.kind = DataSourceKind::rawText;
            next.data.rawText = textAt(i, textSize);
            return next;
        });
        bridge.closeStep();
    }
    const std::string& text() const { return ws.settings().data.rawText; }
    bool dirty() const { return ws.projectMeta.state().dirty; }
};

TEST(UndoHistory, TenThousandLargeEditsStayWithinTheBudgetAndDropTheOldestFirst) {
    Session s;
    const int edits = 10000;
    std::size_t peak = 0;
    for (int i = 1; i <= edits; ++i) {
        s.edit(i);
        peak = std::max(peak, s.bridge.historyBytes());
    }
    const std::size_t budget = StoreBridge::kDefaultHistoryBudget;
    EXPECT_LE(peak, budget);
    // About the budget's worth of 100 KB records is kept, not a token few.
    const int steps = s.undo.count();
    EXPECT_GE(static_cast<std::size_t>(steps) * s.textSize, budget / 2);
    EXPECT_LT(steps, edits);
    EXPECT_GT(s.bridge.historyBytes(), static_cast<std::size_t>(steps) * s.textSize);

    // What is kept is the newest steps, and each undo lands on its exact record.
    for (int k = 1; k <= steps; ++k) {
        s.undo.undo();
        ASSERT_EQ(s.text(), textAt(edits - k, s.textSize)) << "undo " << k;
    }
    EXPECT_FALSE(s.undo.canUndo());
    while (s.undo.canRedo()) s.undo.redo();
    EXPECT_EQ(s.text(), textAt(edits, s.textSize));
    EXPECT_EQ(s.undo.undoText(), "Change text");
}

TEST(UndoHistory, AStepCountsItsRecordsOnce) {
    Session s;
    // A burst of typing is one step: the records between its first and last keystroke are let go.
    for (int i = 1; i <= 50; ++i) {
        s.bridge.update("data.rawText", [&](const AppSettings& a) {
            AppSettings next = a;
            next.data.rawText = textAt(i, s.textSize);
            return next;
        });
    }
    ASSERT_EQ(s.undo.count(), 1);
    EXPECT_GE(s.bridge.historyBytes(), s.textSize);  // the short default text before, the last text after
    EXPECT_LT(s.bridge.historyBytes(), 2 * s.textSize);

    // A layout edit leaves the settings as they were: it adds no copy of the text.
    s.bridge.closeStep();
    const std::size_t before = s.bridge.historyBytes();
    s.bridge.mutateLabel("label.move.twoD", [](LabelSpec& l) { l.wMm += 1; });
    EXPECT_LT(s.bridge.historyBytes() - before, s.textSize / 10);

    // Undone steps that a new edit discards, and a cleared history, count for nothing.
    s.undo.undo();
    s.undo.undo();
    s.edit(99);
    EXPECT_EQ(s.undo.count(), 1);
    EXPECT_LT(s.bridge.historyBytes(), 3 * s.textSize);
    s.undo.clear();
    EXPECT_EQ(s.bridge.historyBytes(), 0u);
}

TEST(UndoHistory, TheSavedMarkerStaysTrueWhenOldStepsAreDropped) {
    // Room for about twenty 10 KB steps.
    Session s;
    s.textSize = 10 * 1024;
    s.bridge.setHistoryBudget(20 * s.textSize);
    for (int i = 1; i <= 5; ++i) s.edit(i);
    s.bridge.markSaved("/tmp/undo-history.kavelo");
    ASSERT_FALSE(s.dirty());

    // While the saved step is kept, undoing back to it shows the project saved, with its exact record.
    int edits = 5;
    for (int n = 0; n < 100 && s.undo.count() >= edits; ++n) s.edit(++edits);
    ASSERT_LT(s.undo.count(), edits);  // the first drop happened
    ASSERT_GE(s.undo.cleanIndex(), 0);
    EXPECT_LE(s.bridge.historyBytes(), s.bridge.historyBudget());
    EXPECT_TRUE(s.dirty());
    const int toSaved = s.undo.index() - s.undo.cleanIndex();
    for (int k = 0; k < toSaved; ++k) s.undo.undo();
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(s.text(), textAt(5, s.textSize));
    EXPECT_EQ(s.undo.undoText(), "Change text");
    while (s.undo.canRedo()) s.undo.redo();
    EXPECT_TRUE(s.dirty());

    // Once the saved step is dropped, no record the history can reach claims to be saved.
    for (int n = 0; n < 100 && s.undo.count() + 5 >= edits; ++n) s.edit(++edits);
    ASSERT_EQ(s.undo.cleanIndex(), -1);
    EXPECT_TRUE(s.dirty());
    EXPECT_EQ(s.ws.projectMeta.state().path, "/tmp/undo-history.kavelo");
    while (s.undo.canUndo()) {
        s.undo.undo();
        ASSERT_TRUE(s.dirty()) << s.text().substr(0, 13);
        ASSERT_NE(s.text(), textAt(5, s.textSize));
    }
    // The oldest step kept is the one right after the dropped ones.
    EXPECT_EQ(s.text(), textAt(edits - s.undo.count(), s.textSize));
}

TEST(UndoHistory, NamesSurviveTheDrop) {
    Session s;
    s.textSize = 10 * 1024;
    s.bridge.setHistoryBudget(8 * s.textSize);
    int edits = 0;
    for (int round = 0; round < 10; ++round) {
        s.edit(++edits);
        s.bridge.mutateLabel("label.move.twoD", [](LabelSpec& l) { l.wMm += 1; });
        s.bridge.closeStep();
    }
    EXPECT_LT(s.undo.count(), 20);
    EXPECT_EQ(s.undo.undoText(), "Move 2D symbol");
    s.undo.undo();
    EXPECT_EQ(s.undo.undoText(), "Change text");
    EXPECT_EQ(s.undo.redoText(), "Move 2D symbol");
    // A new edit after the drop still merges with its own burst, and only with it.
    s.undo.redo();
    const int steps = s.undo.count();
    s.bridge.update("dpi", [](const AppSettings& a) {
        AppSettings next = a;
        next.dpi = 600;
        return next;
    });
    s.bridge.update("dpi", [](const AppSettings& a) {
        AppSettings next = a;
        next.dpi = 300;
        return next;
    });
    EXPECT_LE(s.undo.count(), steps + 1);
    EXPECT_EQ(s.undo.undoText(), "Change resolution");
}

}  // namespace
}  // namespace kavelo::ui
