/*
 * Starts the application: installs the dialog and remote-client hooks, refuses a second running
 * instance, then creates the main window, attaches the debug helper, runs FormCreate and shows the
 * window maximized before the event loop.
 */
#include "util/Dialogs.h"
#include "util/PMyBaseDebug.h"
#include "app/SingleInstance.h"
#include "app/TForm1.h"
#include "util/Application.h"
#include "remote/TRmoClient.h"

int main(int argc, char **argv)
{
    kv::Application app(argc, argv);
    kv::ui::installFromEnvironment();
    // A helper made on a port gets its relay client from here.
    kv::remote::installRemoteClient();
    QString lockProblem;
    auto guard = kv::app::acquireSingleInstance(&lockProblem);
    // A non-empty lockProblem means the lock itself failed; otherwise another instance holds it.
    // Both cases exit with 0.
    if (!guard) {
        if (!lockProblem.isEmpty())
            kv::ui::message(lockProblem, kv::ui::InfoCaption, kv::ui::Icon::Critical);
        else
            kv::ui::message(QStringLiteral("程序已经运行！"), QStringLiteral("提示信息"));
        return 0;
    }
    kv::PMyBaseDebug debug;
    kv::app::TForm1 w;
    debug.attach(&w);
    w.FormCreate();
    w.showMaximized();
    return app.exec();
}
