#pragma once
#include <QImage>
#include <QWidget>

namespace kavelo::ui {

// What an export prints, shown on screen at a scale in pixels per millimetre. The picture is the
// export's own raster image at the print resolution, so the screen shows exactly what prints: the
// same quiet zones, caption, logo square and text band, in the same proportions. It is scaled once
// per scale change, never per paint.
class PaperView : public QWidget {
    Q_OBJECT
public:
    explicit PaperView(QWidget* parent = nullptr);

    // The print raster and the resolution it was made at. A null image shows nothing.
    void setImage(QImage image, double dpi);
    // Logical pixels per millimetre.
    void setPxPerMm(double pxPerMm);

    double pxPerMm() const { return pxPerMm_; }
    double dpi() const { return dpi_; }
    const QImage& image() const { return image_; }
    // The printed size of the picture.
    double widthMm() const;
    double heightMm() const;
    // The picture's size on screen at the current scale, in logical pixels.
    QSize pictureSize() const;

    QSize sizeHint() const override { return pictureSize(); }
    QSize minimumSizeHint() const override { return pictureSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resizeToPicture();

    QImage image_;
    double dpi_ = 300;
    double pxPerMm_ = 4;
    QImage scaled_;  // image_ at the device pixels of the current scale
};

}  // namespace kavelo::ui
