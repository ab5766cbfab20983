// Layout rules checked on hand-made module patterns, without an encoder.
#include <gtest/gtest.h>

#include <cmath>

#include "core/symbols/layout.h"

namespace kavelo {
namespace {

Symbol linear(Symbology s, const std::string& pattern, const std::string& hrt) {
    Symbol sym;
    sym.symbology = s;
    sym.columns = static_cast<int>(pattern.size());
    sym.rows = 1;
    for (char c : pattern) sym.modules.push_back(c == '1');
    sym.humanReadable = hrt;
    return sym;
}

// A 95-module EAN-13/UPC-A shape: guards 101, 01010, 101 around alternating digit modules.
std::string ean95() {
    std::string p = "101";
    for (int i = 0; i < 42; ++i) p += (i % 3 == 0) ? '0' : '1';
    p += "01010";
    for (int i = 0; i < 42; ++i) p += (i % 3 == 0) ? '1' : '0';
    p += "101";
    return p;
}

std::vector<BarElement> bars(const std::vector<LayoutElement>& els) {
    std::vector<BarElement> out;
    for (const auto& e : els)
        if (auto* b = std::get_if<BarElement>(&e)) out.push_back(*b);
    return out;
}
std::vector<TextElement> texts(const std::vector<LayoutElement>& els) {
    std::vector<TextElement> out;
    for (const auto& e : els)
        if (auto* t = std::get_if<TextElement>(&e)) out.push_back(*t);
    return out;
}

TEST(Layout, LinearRunsAreMergedAndEveryModuleKeepsTheBoxShare) {
    const Symbol sym = linear(Symbology::code128, "1101100011", "AB");
    const auto els = layout(sym, 60, 40);  // 6 units per module
    const auto b = bars(els);
    ASSERT_EQ(b.size(), 5u);
    const double expect[][3] = {{0, 12, 1}, {12, 6, 0}, {18, 12, 1}, {30, 18, 0}, {48, 12, 1}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(b[i].left, expect[i][0]);
        EXPECT_DOUBLE_EQ(b[i].width, expect[i][1]);
        EXPECT_EQ(b[i].black, expect[i][2] == 1);
        EXPECT_DOUBLE_EQ(b[i].height, 40);  // no text: full box height
    }
    EXPECT_TRUE(texts(els).empty());
}

TEST(Layout, Ean13KeepsWholeModulesAndSetsTheLeadingDigitInTheQuietZone) {
    const Symbol sym = linear(Symbology::ean13, ean95(), "4006381333931");
    const double w = 6, box = 95 * w, th = 32, gap = 7, height = 216;
    const auto els = layout(sym, box, height, {true, th, gap});
    for (const BarElement& b : bars(els)) {
        // Bars never shrink for the digits: every edge is on the module grid.
        EXPECT_NEAR(std::fmod(b.left, w), 0, 1e-9);
        EXPECT_NEAR(std::fmod(b.width, w), 0, 1e-9);
        const int first = static_cast<int>(std::lround(b.left / w));
        const bool guard = first < 3 || (first >= 45 && first < 50) || first >= 92;
        if (b.black) {
            EXPECT_DOUBLE_EQ(b.height, guard ? height - th - gap + gap + th / 2 : height - th - gap) << first;
        }
    }
    const auto t = texts(els);
    ASSERT_EQ(t.size(), 13u);
    EXPECT_EQ(t[0].text, "4");
    EXPECT_EQ(t[0].align, TextAlign::right);
    EXPECT_DOUBLE_EQ(t[0].left + t[0].width, -w);  // one module clear of the bars, left of them
    EXPECT_LT(t[0].left, 0);
    EXPECT_DOUBLE_EQ(t[1].left, 3 * w);
    EXPECT_DOUBLE_EQ(t[7].left, 50 * w);
    EXPECT_EQ(t[12].text, "1");
    for (const auto& e : t) {
        EXPECT_DOUBLE_EQ(e.top, height - th);
        EXPECT_DOUBLE_EQ(e.height, th);
    }
}

TEST(Layout, UpcAOuterDigitsSitOutsideTheBarsAndTheirBarsReachDown) {
    const Symbol sym = linear(Symbology::upcA, ean95(), "036000291452");
    const double w = 4, th = 20, gap = 4, height = 150;
    const auto els = layout(sym, 95 * w, height, {true, th, gap});
    const auto t = texts(els);
    ASSERT_EQ(t.size(), 12u);
    EXPECT_DOUBLE_EQ(t[0].left + t[0].width, -w);
    EXPECT_EQ(t[11].align, TextAlign::left);
    EXPECT_DOUBLE_EQ(t[11].left, 96 * w);
    EXPECT_DOUBLE_EQ(t[1].left, 10 * w);
    EXPECT_DOUBLE_EQ(t[6].left, 50 * w);
    // The first digit's bars (modules 3..9) are long, the second digit's are not.
    for (const BarElement& b : bars(els)) {
        if (!b.black) continue;
        const int first = static_cast<int>(std::lround(b.left / w));
        if (first >= 3 && first < 10) {
            EXPECT_GT(b.height, height - th - gap);
        }
        if (first >= 10 && first < 17) {
            EXPECT_DOUBLE_EQ(b.height, height - th - gap);
        }
    }
}

TEST(Layout, HumanReadableLines) {
    // GS1-128's text comes with its AIs in parentheses; the line keeps them, brackets in a serial too.
    EXPECT_EQ(humanReadableLine(Symbology::gs1_128, "(01) 08614141123458 (21) AB(C)1"),
              "(01) 08614141123458 (21) AB(C)1");
    EXPECT_EQ(humanReadableLine(Symbology::code128,
                                "\tA\x01"
                                "B "),
              "A B");
    EXPECT_EQ(humanReadableLine(Symbology::code39, "ABC"), "*ABC*");
    EXPECT_EQ(humanReadableLine(Symbology::code39, "*ABC*"), "*ABC*");
    const Symbol sym = linear(Symbology::code39, std::string(3 * 13 - 1, '1'), "*A*");
    const auto t = texts(layout(sym, 38 * 2, 60, {true, 10, 2}));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].text, "A");
    EXPECT_DOUBLE_EQ(t[1].left, 13 * 2);
}

TEST(Layout, MatrixIsScaledToFitAndCentred) {
    Symbol sym;
    sym.symbology = Symbology::dataMatrix;
    sym.columns = sym.rows = 4;
    sym.modules = {1, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1};
    const auto b = bars(layout(sym, 80, 40));  // 10 units per module, centred horizontally
    ASSERT_EQ(b.size(), 9u);
    EXPECT_DOUBLE_EQ(b[0].left, 20);
    EXPECT_DOUBLE_EQ(b[0].width, 10);
    EXPECT_DOUBLE_EQ(b[4].left, 20);  // row 1: one dark run of four
    EXPECT_DOUBLE_EQ(b[4].width, 40);
    EXPECT_DOUBLE_EQ(b[4].top, 10);
    EXPECT_TRUE(b[4].black);
    EXPECT_FALSE(b[5].black);  // row 2: one light run
    EXPECT_DOUBLE_EQ(b[5].width, 40);
}

}  // namespace
}  // namespace kavelo
