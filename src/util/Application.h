#pragma once
#include <QApplication>
#include <exception>

class QCoreApplication;
class QTranslator;

namespace kv {

// Catches what a handler let escape, so no exception crosses the event loop: the
// operator sees its text under "系统信息" and the program goes on. Qt's own texts
// (message-box buttons, file dialogs, print preview) speak Chinese.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// What the operator reads of an exception no handler caught: a settings file that
// cannot be written gives the settings warning (once per action, as every settings
// write), anything else its text under "系统信息".
void showUncaught(std::exception_ptr e);

// The program's own title (what the shop knows it by). It is not Qt's display name, which
// the window systems append to every window's caption: a window's title bar reads its
// caption alone.
void setApplicationTitle(const QString &title);
QString applicationTitle();

// Loads Qt's Chinese translations into the application (the system's Qt translations,
// else a "translations" folder beside the program); null when none was found.
QTranslator *installChineseTranslations(QCoreApplication &app);

} // namespace kv
