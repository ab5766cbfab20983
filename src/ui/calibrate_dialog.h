#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QScreen;
class QSlider;
class QSpinBox;

namespace kavelo::ui {

// "Calibrate screen…": the person matches an on-screen bar to a credit card's width (85.60 mm) or to
// 100 mm on a ruler; the bar's length in pixels over that length is the screen's scale. Accepting
// stores it for the screen (ScreenScale); "Use the screen's own value" forgets a stored calibration.
class CalibrateDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalibrateDialog(const QScreen* screen, QWidget* parent = nullptr);

    double pxPerMm() const;
    void setPxPerMm(double pxPerMm);
    // The reference the bar is matched to, in millimetres.
    double referenceMm() const;
    void setReference(int index);  // 0: credit card, 1: ruler

    static constexpr double kCardMm = 85.60;
    static constexpr double kRulerMm = 100;

    // Shows the dialog and stores what the person accepted. True when a calibration was stored or forgotten.
    static bool run(const QScreen* screen, QWidget* parent);

private:
    void updateBar();

    const QScreen* screen_;
    QComboBox* reference_;
    QSlider* slider_;
    QSpinBox* length_;
    QLabel* readout_;
    QWidget* bar_;
    bool forget_ = false;
};

}  // namespace kavelo::ui
