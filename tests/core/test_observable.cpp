#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/state/observable.h"
#include "core/state/workspace.h"

namespace kavelo {
namespace {

TEST(Store, AListenerRemovedDuringANotificationIsNotCalledAnyMore) {
    Holder<int> holder(0);
    std::vector<std::string> calls;
    Subscription second;
    auto first = holder.listen([&](int, int) {
        calls.push_back("first");
        second.reset();  // e.g. a view closed by the first listener
    });
    second = holder.listen([&](int, int) { calls.push_back("second"); });
    holder.replace(1);
    holder.replace(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first"}));

    // A subscription that goes out of scope stops listening; one that outlives its holder is harmless.
    {
        auto scoped = holder.listen([&](int, int) { calls.push_back("scoped"); });
    }
    holder.replace(3);
    EXPECT_EQ(calls.size(), 3u);
    auto orphan = std::make_unique<Holder<int>>(0);
    Subscription late = orphan->listen([](int, int) {});
    orphan.reset();
    late.reset();
}

TEST(Store, AChangeMadeInsideAListenerIsDeliveredAfterTheOneUnderWayToEveryListener) {
    Holder<int> holder(0);
    std::vector<std::pair<int, int>> seenByFirst, seenBySecond;
    auto first = holder.listen([&](int prev, int next) {
        seenByFirst.emplace_back(prev, next);
        if (next == 1) holder.replace(2);  // e.g. a control that corrects the value it was given
    });
    auto second = holder.listen([&](int prev, int next) { seenBySecond.emplace_back(prev, next); });
    holder.replace(1);
    const std::vector<std::pair<int, int>> inOrder{{0, 1}, {1, 2}};
    EXPECT_EQ(seenByFirst, inOrder);
    EXPECT_EQ(seenBySecond, inOrder);
    EXPECT_EQ(holder.state(), 2);
}

TEST(Store, ADerivedSnapshotOutlivesInvalidationAndListenersHearOfItOnceTheChangeIsComplete) {
    Workspace ws;
    const auto before = ws.readout.get();
    const std::string mmBefore = before->mmLine();

    std::vector<std::string> readInListener;
    auto sub = ws.readout.listen([&] { readInListener.push_back(ws.readout.get()->mmLine()); });
    ws.appController.update([](AppSettings s) {
        s.xDimensionMm = 1.0;
        return s;
    });

    // The view's old snapshot is still whole; the listener, told after the change, read the new value.
    EXPECT_EQ(before->mmLine(), mmBefore);
    ASSERT_EQ(readInListener.size(), 1u);
    EXPECT_NE(readInListener[0], mmBefore);
    EXPECT_EQ(readInListener[0], ws.readout.get()->mmLine());
}

TEST(Store, OpenIsOneChangeThatEndsSaved) {
    Workspace ws;
    AppSettings settings;
    settings.dpi = 600;
    LabelSpec label;
    label.wMm = 120;

    int appCalls = 0, labelCalls = 0;
    std::vector<ProjectMeta> metaSeen;
    std::optional<double> labelWidthSeenByApp;
    std::optional<bool> dirtySeenByApp;
    auto a = ws.appController.listen([&](const AppSettings&, const AppSettings& next) {
        ++appCalls;
        EXPECT_EQ(next.dpi, 600);
        labelWidthSeenByApp = ws.labelSpec.state().wMm;
        dirtySeenByApp = ws.projectMeta.state().dirty;
    });
    auto l = ws.labelSpec.listen([&](const LabelSpec&, const LabelSpec&) { ++labelCalls; });
    auto m = ws.projectMeta.listen([&](const ProjectMeta&, const ProjectMeta& next) { metaSeen.push_back(next); });

    ws.openProject(OpenedProject{settings, label, "/tmp/crate.kavelo", {}});

    EXPECT_EQ(appCalls, 1);
    EXPECT_EQ(labelCalls, 1);
    EXPECT_EQ(labelWidthSeenByApp, 120);  // never a half-opened workspace
    EXPECT_EQ(dirtySeenByApp, false);
    ASSERT_EQ(metaSeen.size(), 1u);
    EXPECT_EQ(metaSeen[0].path, "/tmp/crate.kavelo");
    EXPECT_FALSE(metaSeen[0].dirty);

    // The next edit marks it edited; view state never does.
    ws.batchZoom.set(2);
    ws.labelSelection.select("twoD");
    ws.themeMode.replace(ThemeMode::dark);
    EXPECT_FALSE(ws.projectMeta.state().dirty);
    ws.appController.update([](AppSettings s) { return s; });
    EXPECT_TRUE(ws.projectMeta.state().dirty);
}

}  // namespace
}  // namespace kavelo
