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
    if (m_server.listen(name))
        return true;
    // A socket file left by a copy that died is taken over; a live one is left alone.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(300)) {
        probe.disconnectFromServer();
        return false;
    }
    QLocalServer::removeServer(name);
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
