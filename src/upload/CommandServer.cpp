#include "upload/CommandServer.h"
#include <QCoreApplication>
#include <QLocalSocket>

namespace kv::upload {

CommandServer::CommandServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &CommandServer::onConnection);
}

bool CommandServer::listen(const QString &name)
{
    if (name.isEmpty())
        return false;
    // A live copy keeps its socket; a file left by a copy that died is taken over.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(300)) {
        probe.disconnectFromServer();
        return false;
    }
    QLocalServer::removeServer(name);
    // Only this account may connect.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(name);
}

void CommandServer::onConnection()
{
    while (QLocalSocket *s = m_server.nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            if (!s->canReadLine())
                return;
            const QByteArray line = s->readLine().trimmed();
            s->write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
            s->flush();
            if (line == "show")
                emit showRequested();
            else if (line == "quit")
                emit quitRequested();
        });
    }
}

} // namespace kv::upload
