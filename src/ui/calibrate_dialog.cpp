#include "ui/calibrate_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "ui/screen_scale.h"

namespace kavelo::ui {

namespace {

// The bar to match: black, with end marks, as long as its owner says.
class CalibrationBar : public QWidget {
public:
    explicit CalibrationBar(QWidget* parent) : QWidget(parent) { setMinimumHeight(44); }
    void setLength(int px) {
        length_ = px;
        setMinimumWidth(px + 24);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const int left = 12, top = 10, height = 24;
        p.fillRect(QRect(left, top, length_, height), Qt::black);
        p.setPen(QPen(QColor(0xC6, 0x28, 0x28), 1));
        p.drawLine(left, 0, left, this->height());
        p.drawLine(left + length_ - 1, 0, left + length_ - 1, this->height());
    }

private:
    int length_ = 0;
};

constexpr int kMinLength = 40;
constexpr int kMaxLength = 3000;

}  // namespace

CalibrateDialog::CalibrateDialog(const QScreen* screen, QWidget* parent) : QDialog(parent), screen_(screen) {
    setWindowTitle(QStringLiteral("Calibrate screen"));
    auto* column = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Hold a credit card (85.60 mm wide) or a ruler against the screen and change the bar's "
                       "length until it matches exactly. \u201CActual size\u201D then shows symbols at the size "
                       "they print. The calibration is kept for this screen on this computer."),
        this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* row = new QHBoxLayout;
    reference_ = new QComboBox(this);
    reference_->addItem(QStringLiteral("Credit card width (85.60 mm)"));
    reference_->addItem(QStringLiteral("Ruler (100 mm)"));
    reference_->setAccessibleName(QStringLiteral("Reference"));
    auto* referenceLabel = new QLabel(QStringLiteral("&Match to:"), this);
    referenceLabel->setBuddy(reference_);
    row->addWidget(referenceLabel);
    row->addWidget(reference_);
    row->addStretch(1);
    column->addLayout(row);

    bar_ = new CalibrationBar(this);
    bar_->setAccessibleName(QStringLiteral("Calibration bar"));
    column->addWidget(bar_);

    auto* lengthRow = new QHBoxLayout;
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(kMinLength, kMaxLength);
    slider_->setAccessibleName(QStringLiteral("Bar length"));
    length_ = new QSpinBox(this);
    length_->setRange(kMinLength, kMaxLength);
    length_->setSuffix(QStringLiteral(" px"));
    length_->setAccessibleName(QStringLiteral("Bar length in pixels"));
    auto* lengthLabel = new QLabel(QStringLiteral("Bar &length:"), this);
    lengthLabel->setBuddy(length_);
    lengthRow->addWidget(lengthLabel);
    lengthRow->addWidget(slider_, 1);
    lengthRow->addWidget(length_);
    column->addLayout(lengthRow);

    readout_ = new QLabel(this);
    readout_->setAccessibleName(QStringLiteral("Calibrated scale"));
    column->addWidget(readout_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Save calibration"));
    auto* reset = buttons->addButton(QStringLiteral("Use the screen's own &value"), QDialogButtonBox::ResetRole);
    column->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, [this] {
        forget_ = true;
        accept();
    });
    connect(slider_, &QSlider::valueChanged, length_, &QSpinBox::setValue);
    connect(length_, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        const QSignalBlocker block(slider_);
        slider_->setValue(v);
        updateBar();
    });
    connect(reference_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        // Keep the scale while the reference changes: the bar becomes the new length at the same scale.
        const double scale =
            static_cast<double>(length_->value()) / (reference_->currentIndex() == 0 ? kRulerMm : kCardMm);
        setPxPerMm(scale);
    });
    setPxPerMm(ScreenScale::of(screen).pxPerMm);
}

double CalibrateDialog::referenceMm() const {
    return reference_->currentIndex() == 0 ? kCardMm : kRulerMm;
}

void CalibrateDialog::setReference(int index) {
    reference_->setCurrentIndex(index);
}

double CalibrateDialog::pxPerMm() const {
    return length_->value() / referenceMm();
}

void CalibrateDialog::setPxPerMm(double pxPerMm) {
    length_->setValue(static_cast<int>(std::lround(pxPerMm * referenceMm())));
    updateBar();
}

void CalibrateDialog::updateBar() {
    static_cast<CalibrationBar*>(bar_)->setLength(length_->value());
    readout_->setText(QStringLiteral("%1 px per mm \u00B7 %2 dpi")
                          .arg(pxPerMm(), 0, 'f', 2)
                          .arg(static_cast<long>(std::lround(pxPerMm() * 25.4))));
}

bool CalibrateDialog::run(const QScreen* screen, QWidget* parent) {
    CalibrateDialog dialog(screen, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (dialog.forget_) {
        ScreenScale::forget(screen);
        return true;
    }
    return ScreenScale::calibrate(screen, dialog.pxPerMm());
}

}  // namespace kavelo::ui
