// What verify rasterises stays bounded whatever size a file claims: the canvas it decides on, white
// margin included, never holds more than kMaxReadPixels (4 bytes each, one more for the grey copy).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/verify.h"

namespace kavelo {
namespace {

constexpr int kPad = 40;  // the white verify puts around a drawing

TEST(VerifyBounds, TheCanvasOfAnySvgDrawingStaysUnderTheCapMarginIncluded) {
    // A drawing a few units high once became a canvas of 83 rows, 9.4 M px wide: the cap was applied
    // before the margin.
    for (const QSizeF drawing : {QSizeF(3000000, 1), QSizeF(1, 3000000), QSizeF(100000, 100000), QSizeF(1e9, 1e9),
                                 QSizeF(40000, 3), QSizeF(5000, 5000)}) {
        const QSize canvas = svgCanvasSize(drawing, kPad);
        EXPECT_LE(static_cast<double>(canvas.width()) * canvas.height(), kMaxReadPixels)
            << drawing.width() << " x " << drawing.height() << " -> " << canvas.width() << " x " << canvas.height();
        EXPECT_GE(canvas.width(), 2 * kPad);
        EXPECT_GE(canvas.height(), 2 * kPad);
        // What is left is used: the drawing is not shrunk further than the cap needs.
        if (drawing.width() * drawing.height() * 300 / 96 * 300 / 96 > kMaxReadPixels) {
            EXPECT_GT(static_cast<double>(canvas.width()) * canvas.height(), 0.99 * kMaxReadPixels);
        }
    }
    // A drawing of an ordinary size is read at about 300 per inch (CSS pixels are 96 per inch).
    EXPECT_EQ(svgCanvasSize(QSizeF(96, 48), kPad), QSize(300 + 2 * kPad, 150 + 2 * kPad));
    EXPECT_DOUBLE_EQ(svgReadScale(QSizeF(96, 48), kPad), 300.0 / 96.0);
}

TEST(VerifyBounds, APdfPageIsReadAtTheProjectsResolutionUnlessItWouldPassTheCap) {
    EXPECT_EQ(pdfReadDpi(QSizeF(595, 842), 300), 300);
    // The largest page PDF allows (200 inches square), a long roll, a page one point high.
    for (const QSizeF points : {QSizeF(14400, 14400), QSizeF(283, 14400), QSizeF(14400, 1)}) {
        const double dpi = pdfReadDpi(points, 600);
        const double pixels = std::ceil(points.width() * dpi / 72) * std::ceil(points.height() * dpi / 72);
        EXPECT_LE(pixels, kMaxReadPixels) << points.width() << " x " << points.height();
        EXPECT_GT(dpi, 0);
    }
}

// A run's PDF is read whole without a flag, however long the run; without a project the cap still stops
// a file that claims more pages than any run prints at ten labels to a page.
TEST(VerifyBounds, ThePageLimitFollowsTheRunWithAMarginAndStaysFiniteWithout) {
    EXPECT_EQ(kDefaultMaxPages, 10000);
    EXPECT_EQ(defaultMaxPages(0), kDefaultMaxPages);
    EXPECT_EQ(defaultMaxPages(84), kDefaultMaxPages);
    for (const int pages : {4167, 9999, 20000, 100000}) {
        EXPECT_GT(defaultMaxPages(pages), pages);
        EXPECT_LE(defaultMaxPages(pages), std::max(kDefaultMaxPages, pages + pages / 10 + 10));
    }
    EXPECT_EQ(defaultMaxPages(std::numeric_limits<int>::max()), std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace kavelo
