#include "upload/CommandServer.h"
#include "util/Fernhop.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <sys/un.h>

namespace kv::upload {

CommandServer::CommandServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &CommandServer::onConnection);
}

CommandServer::Listen CommandServer::listen(const QString &name)
{
    m_failure.clear();
    if (name.isEmpty()) {
        m_failure = QStringLiteral("没有只属于本用户的运行目录");
        return Listen::Failed;
    }
    // Two copies starting together must not both find the name free: the probe and the
    // listen happen under one lock.
    QLockFile lock(name + QStringLiteral(".lock"));
    if (!lock.lock()) {
        m_failure = QStringLiteral("无法锁定运行目录中的锁文件");
        return Listen::Failed;
    }
    return tryListen(name);
}

CommandServer::Listen CommandServer::tryListen(const QString &name)
{
    // The path must fit a socket address with its terminating zero.
    const qsizetype length = QFile::encodeName(name).size();
    if (length + 1 >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        m_failure = QStringLiteral("运行目录的路径太长（套接字路径 %1 个字符，最多 %2 个）")
                        .arg(length)
                        .arg(sizeof(sockaddr_un::sun_path) - 2);
        return Listen::Failed;
    }
    // A live copy keeps its socket; a file left by a copy that died is taken over.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(300)) {
        probe.disconnectFromServer();
        return Listen::Taken;
    }
    QLocalServer::removeServer(name);
    // Only this account may connect.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(name))
        return Listen::Listening;
    m_failure = QStringLiteral("系统拒绝建立套接字（") + m_server.errorString() + QStringLiteral("）");
    return Listen::Failed;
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
