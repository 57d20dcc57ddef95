#include "util/Fernhop.h"
#include "util/AppPaths.h"
#include <QLocalSocket>

namespace kv::fernhop {

QString socketName()
{
    // In a folder only this account can enter, so no one else can hold the name first.
    const QString dir = paths::privateRuntimeDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/Fernhop.socket");
}

qint64 request(const QString &name, const QByteArray &line)
{
    if (name.isEmpty())
        return 0;
    QLocalSocket s;
    s.connectToServer(name);
    if (!s.waitForConnected(500))
        return 0;
    s.write(line + '\n');
    s.waitForBytesWritten(500);
    qint64 pid = 0;
    if (s.canReadLine() || s.waitForReadyRead(1000) || s.canReadLine())
        pid = s.readLine().trimmed().toLongLong();
    s.disconnectFromServer();
    return pid;
}

} // namespace kv::fernhop
