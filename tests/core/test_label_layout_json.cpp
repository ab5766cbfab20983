/*
 * Checks how a LabelSpec is written to JSON and read back, and which values a read may change.
 * Specs go out through toJson, usually become text, and come back through applyJson, which merges
 * into the spec it is called on: a missing, null or wrongly typed member leaves the current value.
 * Most tests therefore start from sampleSpec, so a value that falls back to a default is noticed.
 * Sizes and the HRI font are also brought into range on each read, and a corrected size costs the
 * spec its rectangles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/model/label_spec.h"

namespace kavelo {
namespace {

using Json = nlohmann::ordered_json;

// Json is the ordered variant, so items() yields keys in the order they were written. With plain
// nlohmann::json they would come out sorted, and the order checks would prove nothing.
std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    return keys;
}

std::vector<std::string> elKeys(const LabelSpec& spec) {
    std::vector<std::string> keys;
    for (const auto& entry : spec.el.entries()) keys.push_back(entry.first);
    return keys;
}

// Compares exactly, without a tolerance: doubles written by dump and parsed again come back as the
// same value.
void expectSameRect(const ElRect& a, const ElRect& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.h, b.h);
}

// The values differ from a fresh spec, which is 90 × 50 mm with its four elements on, so a field
// lost on the way shows up. They must also stay in range (10 to 2000 mm, font 0 to 30): otherwise
// applyJson would clamp them, and a clamped size would drop the rectangles as well.
LabelSpec sampleSpec() {
    LabelSpec s;
    s.wMm = 101.5;
    s.hMm = 61.25;
    s.title = "Carton \u00e9 7";
    s.twoDOn = false;
    s.oneDOn = false;
    s.titleOn = false;
    s.hriOn = false;
    s.frameShown = false;
    s.framePrinted = true;
    s.snap = false;
    s.bgImagePath = "/tmp/bg.png";
    s.hriFontMm = 2.75;
    s.el.set("hri", {1, 2, 3, 4});
    s.el.set("custom", {5.5, 6.5, 7.5, 8.5});  // an unknown key survives the round trip in place
    s.el.set("title", {9, 10, 11, 12});
    return s;
}

TEST(LabelSpecJson, WritesKeysInOrderAndOmitsAnUnsetBackground) {
    LabelSpec spec;
    spec.el.set("twoD", {1, 2, 30, 30});
    const Json j = spec.toJson();
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{"wMm", "hMm", "title", "on", "frameShown", "framePrinted", "snap",
                                                   "hriFontMm", "el"}));
    EXPECT_EQ(keysOf(j["on"]), (std::vector<std::string>{"twoD", "oneD", "title", "hri"}));
    // Whole numbers are written as 1.0, not 1, so they stay floating-point values when read back.
    EXPECT_EQ(j["el"].dump(), R"({"twoD":{"x":1.0,"y":2.0,"w":30.0,"h":30.0}})");
    EXPECT_TRUE(j["wMm"].is_number_float());

    spec.bgImagePath = "bg.png";
    const Json withBg = spec.toJson();
    // Counting from 0, index 8 is the place "el" had without a background: the path goes in
    // between "hriFontMm" and "el".
    EXPECT_EQ(keysOf(withBg)[8], "bgImagePath");
    EXPECT_EQ(withBg["bgImagePath"], "bg.png");
}

TEST(LabelSpecJson, RoundTripKeepsEveryFieldAndRectangleOrder) {
    const LabelSpec original = sampleSpec();
    LabelSpec read;
    // Going through text rather than handing the Json over directly also covers number formatting
    // and the non-ASCII title.
    read.applyJson(Json::parse(original.toJson().dump()));
    EXPECT_EQ(read.wMm, original.wMm);
    EXPECT_EQ(read.hMm, original.hMm);
    EXPECT_EQ(read.title, original.title);
    EXPECT_EQ(read.twoDOn, original.twoDOn);
    EXPECT_EQ(read.oneDOn, original.oneDOn);
    EXPECT_EQ(read.titleOn, original.titleOn);
    EXPECT_EQ(read.hriOn, original.hriOn);
    EXPECT_EQ(read.frameShown, original.frameShown);
    EXPECT_EQ(read.framePrinted, original.framePrinted);
    EXPECT_EQ(read.snap, original.snap);
    EXPECT_EQ(read.bgImagePath, original.bgImagePath);
    EXPECT_EQ(read.hriFontMm, original.hriFontMm);
    // Has to be an ASSERT: the loop below dereferences find(), which returns null for a missing
    // key.
    ASSERT_EQ(elKeys(read), (std::vector<std::string>{"hri", "custom", "title"}));
    for (const auto& [key, rect] : original.el.entries()) expectSameRect(*read.el.find(key), rect);
}

TEST(LabelSpecJson, MissingOrNullKeepsCurrentValues) {
    const LabelSpec before = sampleSpec();
    for (const char* text : {R"({})", R"({"wMm":null,"hMm":null,"title":null,"bgImagePath":null,"snap":null,)"
                                      R"("frameShown":null,"framePrinted":null,"hriFontMm":null,"el":null,)"
                                      R"("on":{"twoD":null}})"}) {
        SCOPED_TRACE(text);
        LabelSpec spec = sampleSpec();
        spec.applyJson(Json::parse(text));
        EXPECT_EQ(spec.wMm, before.wMm);
        EXPECT_EQ(spec.title, before.title);
        EXPECT_EQ(spec.bgImagePath, before.bgImagePath);  // a file cannot remove a background
        EXPECT_EQ(spec.snap, before.snap);
        EXPECT_EQ(spec.twoDOn, before.twoDOn);
        EXPECT_EQ(elKeys(spec), elKeys(before));
    }
}

TEST(LabelSpecJson, ReadsRectanglesAndSwitches) {
    // The sample already holds "hri", "custom" and "title". None of them survives, so a given "el"
    // object replaces the whole map instead of merging into it, and the skipped "hri":7 doesn't
    // bring back the old rectangle.
    LabelSpec spec = sampleSpec();
    // Integers count as numbers; non-object entries are skipped; a non-object "on" is ignored.
    spec.applyJson(Json::parse(R"({"wMm":40,"on":[true],"el":{"oneD":{"x":1,"y":2,"w":3,"h":4},"hri":7,)"
                               R"("twoD":{"x":0.5,"y":0.25,"w":20,"h":20}}})"));
    EXPECT_EQ(spec.wMm, 40.0);
    EXPECT_FALSE(spec.twoDOn);
    EXPECT_EQ(elKeys(spec), (std::vector<std::string>{"oneD", "twoD"}));
    expectSameRect(*spec.el.find("twoD"), ElRect{0.5, 0.25, 20, 20});

    // Switches, unlike rectangles, merge one by one: "oneD" is not named and stays off.
    spec.applyJson(Json::parse(R"({"on":{"twoD":true,"hri":true}})"));
    EXPECT_TRUE(spec.twoDOn);
    EXPECT_TRUE(spec.hriOn);
    EXPECT_FALSE(spec.oneDOn);

    // An empty object clears the rectangles, whereas a null "el" keeps them.
    spec.applyJson(Json::parse(R"({"el":{}})"));
    EXPECT_TRUE(spec.el.empty());
}

TEST(LabelSpecJson, HriFontIsClampedWhetherReadOrKept) {
    struct Case {
        // The font size the spec holds before the read. With 40 and an empty object nothing is
        // read, yet the kept value still drops to 30.
        double current;
        const char* json;
        double expected;
    };
    const Case cases[] = {
        {0, R"({"hriFontMm":50})", 30},   {0, R"({"hriFontMm":-2})", 0},
        {0, R"({"hriFontMm":4.5})", 4.5}, {40, R"({})", 30},
        {-1, R"({"hriFontMm":null})", 0}, {0, R"({"hriFontMm":1e308})", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        LabelSpec spec;
        spec.hriFontMm = c.current;
        spec.applyJson(Json::parse(c.json));
        EXPECT_EQ(spec.hriFontMm, c.expected);
    }
}

// A file is held to the sizes the studio's fields take, 10 to 2000 mm, whether its size is read or kept.
// A size brought into range drops the rectangles, which were placed for the size written: the label is
// arranged afresh, as after a new size typed in the fields.
TEST(LabelSpecJson, SizeIsClampedToTheFieldsRangeAndAClampedSizeIsArrangedAfresh) {
    struct Case {
        const char* json;
        double wMm, hMm;
        bool keepsRectangles;
    };
    // Both limits are inclusive: 10 × 2000 keeps its rectangles, while 9.99 becomes 10 and loses
    // them. The text "600000" is first read as a number and then clamped to 2000. A size that
    // isn't given stays at the fresh spec's 50.
    const Case cases[] = {
        {R"({"wMm":150,"hMm":200000})", 150, 2000, false}, {R"({"wMm":1e308,"hMm":-5})", 2000, 10, false},
        {R"({"wMm":0,"hMm":"600000"})", 10, 2000, false},  {R"({"wMm":9.99})", 10, 50, false},
        {R"({"wMm":10,"hMm":2000})", 10, 2000, true},      {R"({"wMm":101.5})", 101.5, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Json j = Json::parse(c.json);
        // Each case gets the same valid rectangle, so only the size can decide whether it is kept.
        j["el"] = Json{{"twoD", {{"x", 1}, {"y", 2}, {"w", 30}, {"h", 30}}}};
        LabelSpec spec;
        spec.applyJson(j);
        EXPECT_EQ(spec.wMm, c.wMm);
        EXPECT_EQ(spec.hMm, c.hMm);
        EXPECT_EQ(spec.el.contains("twoD"), c.keepsRectangles);
    }
    // A size already out of range (set by a caller) is brought in by any read, even one without a size.
    LabelSpec kept;
    kept.hMm = 1e7;
    // NaN compares false with both limits, so an ordinary clamp would let it through. It is
    // expected to become the default width, 90, and not one of the limits.
    kept.wMm = std::nan("");
    kept.applyJson(Json::parse(R"({"title":"t"})"));
    EXPECT_EQ(kept.hMm, 2000);
    EXPECT_EQ(kept.wMm, 90);
}

TEST(LabelSpecJson, WrongTypesKeepTheCurrentValues) {
    // Comparing the whole dump also catches a bad member that disturbs some other field.
    const std::string before = sampleSpec().toJson().dump();
    const char* cases[] = {
        R"({"wMm":"wide"})",        R"({"hMm":true})", R"({"hriFontMm":[1]})",    R"({"title":5})",
        R"({"bgImagePath":false})", R"({"snap":1})",   R"({"frameShown":"yes"})", R"({"framePrinted":{}})",
        R"({"on":{"twoD":"yes"}})", R"({"on":"all"})", R"({"el":[{"x":1}]})",     R"({"el":"none"})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        LabelSpec spec = sampleSpec();
        spec.applyJson(Json::parse(text));
        EXPECT_EQ(spec.toJson().dump(), before);
    }
    // A top-level value that isn't an object is an error rather than something to skip, and the
    // spec must be unchanged after the throw.
    LabelSpec spec = sampleSpec();
    EXPECT_THROW(spec.applyJson(Json::parse("[1,2]")), ProjectError);
    EXPECT_EQ(spec.toJson().dump(), before);
}

TEST(LabelSpecJson, NumbersWrittenAsTextAreRead) {
    LabelSpec spec;
    // Spaces around the number are accepted, as in " 12.5 ".
    spec.applyJson(Json::parse(R"({"wMm":"70","hMm":" 12.5 ","hriFontMm":"50"})"));
    EXPECT_EQ(spec.wMm, 70.0);
    EXPECT_EQ(spec.hMm, 12.5);
    EXPECT_EQ(spec.hriFontMm, 30.0);  // clamped after reading, as a number would be
}

// A rectangle without four readable coordinates is left out (its element is then arranged anew),
// while the others in the same "el" are kept in order.
TEST(LabelSpecJson, RectanglesWithoutFourReadableNumbersAreLeftOut) {
    LabelSpec spec = sampleSpec();
    // Only "twoD", whose x is the text "1", and the unknown key "legacy" have four readable
    // numbers. "title" has no h, "oneD" has a null x, "hri" has an object for h and "custom" a
    // boolean. The sample's own rectangles for "title", "hri" and "custom" don't step in for the
    // rejected ones.
    spec.applyJson(Json::parse(R"({"el":{"title":{"x":1,"y":2,"w":3},"twoD":{"x":"1","y":2,"w":3,"h":4},)"
                               R"("oneD":{"x":null,"y":2,"w":3,"h":4},"hri":{"x":1,"y":2,"w":3,"h":{}},)"
                               R"("custom":{"x":0,"y":0,"w":1,"h":true},"legacy":{"x":0,"y":0,"w":5,"h":6}}})"));
    EXPECT_EQ(elKeys(spec), (std::vector<std::string>{"twoD", "legacy"}));
    expectSameRect(*spec.el.find("twoD"), ElRect{1, 2, 3, 4});

    // Members are found by name, so their order doesn't matter and extra ones are ignored. An
    // array of four numbers is not taken as x, y, w, h.
    const auto rect = ElRect::fromJson(Json::parse(R"({"h":4,"w":3,"y":2,"x":1,"extra":"ignored"})"));
    ASSERT_TRUE(rect.has_value());
    expectSameRect(*rect, ElRect{1, 2, 3, 4});
    EXPECT_FALSE(ElRect::fromJson(Json::parse("[1,2,3,4]")).has_value());
    EXPECT_FALSE(ElRect::fromJson(Json::parse(R"({"x":1,"y":2,"w":3,"h":true})")).has_value());
}

}  // namespace
}  // namespace kavelo
