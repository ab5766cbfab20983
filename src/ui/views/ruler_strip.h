#pragma once
#include <QImage>
#include <QWidget>

namespace kavelo::ui {

// An on-screen ruler beside a preview: millimetres on one edge, sixteenths of an inch on the other,
// drawn in screen pixels at `pxPerMm`. The strip is `length` × 30 pixels when horizontal and
// 30 × `length` when vertical. The scale is cached and only redrawn when the scale or the orientation
// changes; a new length alone only resizes the strip.
class RulerStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThickness = 30;

    explicit RulerStrip(double pxPerMm, double lengthPx, bool horizontal, QWidget* parent = nullptr);

    void setPxPerMm(double pxPerMm);
    void setLength(double lengthPx);
    void setHorizontal(bool horizontal);
    // All three at once, with a single repaint at most.
    void setGeometryMm(double pxPerMm, double lengthPx, bool horizontal);

    double pxPerMm() const { return pxPerMm_; }
    double length() const { return length_; }
    bool horizontal() const { return horizontal_; }
    // How many times the scale has been drawn; for tests of the repaint rule.
    int paintCount() const { return paintCount_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The strip's picture for a given scale, extent (pixels along the strip) and orientation, as the
    // widget paints it. Exposed so other views can draw the same scale.
    static void paintScale(QPainter& painter, double pxPerMm, double extent, bool horizontal);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();

    double pxPerMm_;
    double length_;
    bool horizontal_;
    QImage cache_;              // the scale drawn at cachedExtent_ along the strip
    double cachedExtent_ = -1;  // the extent the cache covers; a longer strip needs a redraw
    qreal cachedRatio_ = 0;
    int paintCount_ = 0;
};

}  // namespace kavelo::ui
