#include <gtest/gtest.h>

#include <QImage>

#include "ui/views/ruler_strip.h"

namespace kavelo::ui {
namespace {

// How dark a column (horizontal strip) or row (vertical strip) of the picture is between two depths.
double ink(const QImage& image, bool horizontal, int along, int from, int to) {
    double sum = 0;
    for (int d = from; d < to; ++d) {
        const QColor c = horizontal ? image.pixelColor(along, d) : image.pixelColor(d, along);
        sum += 1.0 - c.lightnessF();
    }
    return sum;
}

TEST(RulerStripTest, IsThirtyPixelsThickAndAsLongAsAsked) {
    RulerStrip horizontal(4, 200, true);
    EXPECT_EQ(horizontal.size(), QSize(200, 30));
    RulerStrip vertical(4, 150.4, false);
    EXPECT_EQ(vertical.size(), QSize(30, 151));
    vertical.setHorizontal(true);
    EXPECT_EQ(vertical.size(), QSize(151, 30));
}

TEST(RulerStripTest, DrawsMillimetresOnOneEdgeAndSixteenthsOnTheOther) {
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        // 5 px per mm: 10 mm ticks at 0, 50, 100 px; sixteenths every 7.9375 px, whole inches at 127 px.
        RulerStrip strip(5, 200, horizontal);
        const QImage image = strip.grab().toImage();
        // The 10-mm tick reaches 11 px in from the millimetre edge, the 5-mm tick only 7.
        EXPECT_GT(ink(image, horizontal, 50, 8, 11), 1.0);
        EXPECT_LT(ink(image, horizontal, 25, 8, 11), 0.2);
        EXPECT_GT(ink(image, horizontal, 25, 0, 6), 1.0);
        // Between ticks the millimetre edge is bare.
        EXPECT_LT(ink(image, horizontal, 52, 0, 3), 0.2);
        // The whole inch on the other edge: 11 px long, while a sixteenth is 3.
        EXPECT_GT(ink(image, horizontal, 127, 21, 26), 1.0);
        EXPECT_GT(ink(image, horizontal, 8, 27, 30), 0.5);
        EXPECT_LT(ink(image, horizontal, 8, 21, 26), 0.2);
    }
}

TEST(RulerStripTest, RedrawsItsScaleOnlyWhenScaleOrOrientationChange) {
    RulerStrip strip(4, 200, true);
    strip.grab();
    const int first = strip.paintCount();
    EXPECT_EQ(first, 1);
    strip.grab();
    strip.setLength(210);  // a little longer: the drawn scale still covers it
    strip.grab();
    EXPECT_EQ(strip.paintCount(), first);
    strip.setPxPerMm(5);
    strip.grab();
    EXPECT_EQ(strip.paintCount(), first + 1);
    strip.setHorizontal(false);
    strip.grab();
    EXPECT_EQ(strip.paintCount(), first + 2);
    strip.setGeometryMm(5, 210, false);
    strip.grab();
    EXPECT_EQ(strip.paintCount(), first + 2);
}

TEST(RulerStripTest, NoScaleIsDrawnWithoutAScale) {
    RulerStrip strip(0, 100, true);
    const QImage image = strip.grab().toImage();
    for (int x = 0; x < 100; x += 7) EXPECT_LT(ink(image, true, x, 0, 30), 0.01);
}

}  // namespace
}  // namespace kavelo::ui
