#pragma once
#include <QApplication>

namespace kv {

// Catches what a handler let escape, so no exception crosses the event loop: the
// operator sees its text under "系统信息" and the program goes on.
class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace kv
