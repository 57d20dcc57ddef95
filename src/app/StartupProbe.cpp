#include "app/StartupProbe.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace kv::app {

namespace {
class Probe : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show) {
            auto *w = qobject_cast<QWidget *>(o);
            if (w && w->isWindow()) {
                std::printf("first window %s\n", qPrintable(w->objectName()));
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        return false;
    }
};
} // namespace

void armStartupProbe()
{
    if (!qEnvironmentVariableIsSet("KV_STARTUP_PROBE"))
        return;
    QCoreApplication::instance()->installEventFilter(new Probe);
}

} // namespace kv::app
