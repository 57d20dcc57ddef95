#pragma once
#include <QLocalServer>
#include <QObject>

namespace kv::upload {

// The local socket through which Kelvorin reaches the running program: one line, "show"
// or "quit", answered with the process id.
class CommandServer : public QObject {
    Q_OBJECT
public:
    enum class Listen {
        Listening,
        Taken,  // another running copy holds the name
        Failed, // no socket could be made; failure() says why
    };
    explicit CommandServer(QObject *parent = nullptr);
    Listen listen(const QString &name);
    QString serverName() const { return m_server.serverName(); }
    // Why the last listen made no socket, for the log.
    QString failure() const { return m_failure; }

signals:
    void showRequested();
    void quitRequested();

private:
    Listen tryListen(const QString &name);
    void onConnection();
    QLocalServer m_server;
    QString m_failure;
};

} // namespace kv::upload
