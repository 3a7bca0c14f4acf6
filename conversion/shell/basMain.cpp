#include "conversion/shell/basMain.h"

#include "conversion/shell/frmMain.h"
#include "platform/win/instance.h"
#include "platform/win/prompter.h"

#include <QApplication>

#include <exception>
#include <memory>

namespace lirvane {

int Main(QApplication &app)
{
    win::SingleInstance instance(QStringLiteral("Lirvane"));
    // A lock that cannot be made for another reason (no configuration
    // folder to hold it) does not keep the user from working.
    if (!instance.acquire() && instance.alreadyRunning())
        return 0;

    std::unique_ptr<frmMain> window;
    win::setWaitCursor(true);
    try {
        window = std::make_unique<frmMain>();
        window->show();
    } catch (const std::exception &e) {
        win::setWaitCursor(false);
        win::messageBox(nullptr, QString::fromLocal8Bit(e.what()), QStringLiteral("Lirvane"));
    }
    win::setWaitCursor(false);
    if (!window)
        return 1;
    return app.exec();
}

} // namespace lirvane
