#pragma once
#include <QString>

class QScreen;

namespace kavelo::ui {

// How many logical pixels make a millimetre on a screen. Screens often report their physical size
// wrongly, so a person can calibrate it (a bar matched to a card or a ruler); the calibration is kept in
// the user's settings, per screen, never in a project.
struct ScreenScale {
    double pxPerMm = 96 / 25.4;
    bool calibrated = false;

    // The calibrated scale of that screen, or the one it reports (96 dpi when it reports nothing usable).
    static ScreenScale of(const QScreen* screen);
    static double reported(const QScreen* screen);
    // Stores a calibration (a value outside 0.5 … 40 px/mm is refused: no screen is that coarse or fine).
    static bool calibrate(const QScreen* screen, double pxPerMm);
    static void forget(const QScreen* screen);

    static constexpr double kMinPxPerMm = 0.5;
    static constexpr double kMaxPxPerMm = 40;
    // The settings key of a screen's calibration.
    static QString settingsKey(const QScreen* screen);
};

}  // namespace kavelo::ui
