#pragma once
#include <QLocalServer>
#include <QObject>

namespace kv::upload {

// The local socket through which Kelvorin reaches the running program: one line, "show"
// or "quit", answered with the process id.
class CommandServer : public QObject {
    Q_OBJECT
public:
    explicit CommandServer(QObject *parent = nullptr);
    // False when the name is held by another running copy.
    bool listen(const QString &name);
    QString serverName() const { return m_server.serverName(); }

signals:
    void showRequested();
    void quitRequested();

private:
    void onConnection();
    QLocalServer m_server;
};

} // namespace kv::upload
