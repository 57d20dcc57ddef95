/*
 * Installs an application-wide event filter that watches windows being shown, to time and check
 * start-up. At the chosen window it prints one line to stdout and ends the process. The probe
 * keeps two flags: whether to go on to the main window, and whether the login has already been
 * answered. In that mode it presses Enter in the login's password box once.
 */
#include "app/StartupProbe.h"
#include "app/TF_Login.h"
#include "app/TForm1.h"
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kv::app {

namespace {
long long realtimeNs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // Wall-clock nanoseconds, e.g. 2 s and 5 ns give 2000000005, so the value can be set against a
    // time taken outside the process.
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// stdout is flushed by hand because _Exit skips stdio flushing. _Exit also skips destructors and
// atexit handlers, so no part of the application shuts down.
[[noreturn]] void end(int code)
{
    std::fflush(stdout);
    std::_Exit(code);
}

class Probe : public QObject {
public:
    explicit Probe(bool toMainWindow) : m_toMain(toMainWindow) {}

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Show)
            return false;
        auto *w = qobject_cast<QWidget *>(o);
        // Child widgets being shown are ignored; only top-level windows count.
        if (!w || !w->isWindow())
            return false;
        const QByteArray name = w->objectName().toUtf8();
        if (!m_toMain) {
            std::printf("first window %s\n", name.constData());
            end(0);
        }
        // The flag stops a second showing of the login window. That showing falls to the last
        // branch, as does a message box shown after a refused login, and both exit with status 1.
        if (qobject_cast<TF_Login *>(w) && !m_loggedIn) {
            std::printf("login window %s %lld\n", name.constData(), realtimeNs());
            m_loggedIn = true;
            // Queued: the window's own exec() must be running to take the keys (the timer
            // goes with the window).
            QTimer::singleShot(0, w, [w] { pressEnter(w); });
        } else if (qobject_cast<TForm1 *>(w)) {
            std::printf("main window %s %lld\n", name.constData(), realtimeNs());
            end(0);
        } else {
            std::printf("other window %s %s\n", name.constData(), w->windowTitle().toUtf8().constData());
            end(1);
        }
        return false;
    }

private:
    // Enter in the password box, as the operator presses it, runs the real check.
    static void pressEnter(QWidget *login)
    {
        auto *password = login->findChild<QLineEdit *>(QStringLiteral("AdvEdit1"));
        if (!password) {
            std::printf("login window without its password box\n");
            end(1);
        }
        password->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Sent synchronously to the box, so the login window's own Enter handling runs the login.
        QApplication::sendEvent(password, &press);
    }

    bool m_toMain;
    bool m_loggedIn = false;
};
} // namespace

void armStartupProbe()
{
    if (!qEnvironmentVariableIsSet("KV_STARTUP_PROBE"))
        return;
    // Any value other than "main" stops at the first window shown.
    QCoreApplication::instance()->installEventFilter(new Probe(qgetenv("KV_STARTUP_PROBE") == "main"));
}

} // namespace kv::app
