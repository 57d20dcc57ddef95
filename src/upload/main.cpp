#include "util/Application.h"
#include "upload/CommandServer.h"
#include "util/Dialogs.h"
#include "util/Fernhop.h"
#include "upload/StandardInput.h"
#include "upload/TForm1.h"
#include "upload/Tdm.h"

int main(int argc, char **argv)
{
    // Kelvorin hands over the connection on standard input; without one there is nothing to do.
    const QString input = kv::upload::readStandardInput();
    if (input.trimmed().isEmpty())
        return 0;

    kv::Application app(argc, argv);
    // The same per-user settings folder as Kelvorin, whose SysSetup.ini is shared.
    QCoreApplication::setApplicationName(QStringLiteral("Kelvorin"));
    app.setQuitOnLastWindowClosed(false); // the window hides to the tray
    kv::ui::installFromEnvironment();

    kv::upload::Tdm dm;
    kv::upload::TForm1 w(dm);
    if (!w.FormCreate(input))
        return 0;

    // A copy already running is brought forward instead: two never upload side by side.
    kv::upload::CommandServer commands;
    if (!w.openCommandSocket(commands, kv::fernhop::socketName()))
        return 0;

    w.startUp(qgetenv(kv::fernhop::HiddenEnv) == "1");
    return app.exec();
}
