#include "util/Application.h"
#include "util/Dialogs.h"
#include <exception>

namespace kv {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ui::message(QString::fromUtf8(e.what()), QStringLiteral("系统信息"), ui::Icon::Critical);
    } catch (...) {
        ui::message(QStringLiteral("未知错误"), QStringLiteral("系统信息"), ui::Icon::Critical);
    }
    return false;
}

} // namespace kv
