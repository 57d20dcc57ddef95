#pragma once
#include <QApplication>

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

// Loads Qt's Chinese translations into the application (the system's Qt translations,
// else a "translations" folder beside the program); null when none was found.
QTranslator *installChineseTranslations(QCoreApplication &app);

} // namespace kv
