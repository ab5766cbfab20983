#include "ui/screen_scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <cmath>

namespace kavelo::ui {

namespace {

const QScreen* orPrimary(const QScreen* screen) {
    return screen ? screen : QGuiApplication::primaryScreen();
}

bool usable(double pxPerMm) {
    return std::isfinite(pxPerMm) && pxPerMm >= ScreenScale::kMinPxPerMm && pxPerMm <= ScreenScale::kMaxPxPerMm;
}

// The studio's own user settings, also where no application name was set (a test, a tool).
QSettings userSettings() {
    return QSettings(QStringLiteral("Kavelo"), QStringLiteral("Kavelo"));
}

}  // namespace

QString ScreenScale::settingsKey(const QScreen* screen) {
    screen = orPrimary(screen);
    // The same monitor at another resolution has another scale: the size in pixels is part of the key.
    const QString name = screen ? screen->name() + QLatin1Char('@') + QString::number(screen->size().width()) +
                                      QLatin1Char('x') + QString::number(screen->size().height())
                                : QStringLiteral("default");
    return QStringLiteral("screenCalibration/") + QString(name).replace(QLatin1Char('/'), QLatin1Char('_')) +
           QStringLiteral("/pxPerMm");
}

double ScreenScale::reported(const QScreen* screen) {
    screen = orPrimary(screen);
    // Qt gives the physical density in logical pixels already (device-independent dots).
    const double dpi = screen ? screen->physicalDotsPerInch() : 0;
    const double pxPerMm = dpi / 25.4;
    return usable(pxPerMm) ? pxPerMm : 96 / 25.4;
}

ScreenScale ScreenScale::of(const QScreen* screen) {
    const QVariant stored = userSettings().value(settingsKey(screen));
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (stored.isValid() && ok && usable(value)) return ScreenScale{value, true};
    return ScreenScale{reported(screen), false};
}

bool ScreenScale::calibrate(const QScreen* screen, double pxPerMm) {
    if (!usable(pxPerMm)) return false;
    QSettings settings(QStringLiteral("Kavelo"), QStringLiteral("Kavelo"));
    settings.setValue(settingsKey(screen), pxPerMm);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void ScreenScale::forget(const QScreen* screen) {
    QSettings settings(QStringLiteral("Kavelo"), QStringLiteral("Kavelo"));
    settings.remove(settingsKey(screen));
}

}  // namespace kavelo::ui
