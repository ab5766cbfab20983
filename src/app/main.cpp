// The studio. `kavelo PROJECT` opens that project at start, as a desktop file association does.
#include <QApplication>
#include <QEvent>
#include <QStyleFactory>

#include "core/state/workspace.h"
#include "ui/dialogs.h"
#include "ui/home_page.h"
#include "ui/store_bridge.h"
#include "ui/theme.h"

namespace {

// Quits once the window has painted for the first time.
class FirstPaintExit : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QMetaObject::invokeMethod(
                qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

}  // namespace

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
    FirstPaintExit exitAfterPaint;
    if (qEnvironmentVariableIsSet("KAVELO_EXIT_AFTER_PAINT")) window.installEventFilter(&exitAfterPaint);
    return QApplication::exec();
}
