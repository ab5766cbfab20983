// The studio. `kavelo PROJECT` opens that project at start, as a desktop file association does.
#include <QApplication>
#include <QStyleFactory>

#include "core/state/workspace.h"
#include "ui/dialogs.h"
#include "ui/home_page.h"
#include "ui/store_bridge.h"
#include "ui/theme.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kavelo");
    QApplication::setApplicationVersion(KAVELO_VERSION);
    QApplication::setOrganizationName("Kavelo");
    // Read the platform's appearance before our own palette replaces it.
    const bool platformDark = kavelo::ui::theme::isDark(QApplication::palette());
    // Fusion honours the palettes of both themes on every platform.
    QApplication::setStyle(QStyleFactory::create("Fusion"));

    kavelo::Workspace workspace;
    kavelo::ui::StoreBridge bridge(workspace);
    kavelo::ui::NativeDialogs dialogs;
    kavelo::ui::HomePage window(bridge, dialogs, platformDark);
    window.show();

    const QStringList args = QApplication::arguments();
    if (args.size() > 1) window.commands().openPath(args.at(1));

    // KAVELO_EXIT_AFTER_PAINT: the start-up benchmark measures up to the first painted window.
    if (qEnvironmentVariableIsSet("KAVELO_EXIT_AFTER_PAINT")) {
        QMetaObject::invokeMethod(&app, [] { QApplication::quit(); }, Qt::QueuedConnection);
    }
    return QApplication::exec();
}
