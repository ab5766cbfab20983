// Widget tests run inside one QApplication (the offscreen platform unless the caller chose another).
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include "support/test_support.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // User settings (the screen calibration) go to a folder of this process's own: tests running side
    // by side never see each other's, nor the settings of the person running them.
    const QString settings = QString::fromStdString(kavelo::test::tempDir()) + QStringLiteral("/settings");
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, settings);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
