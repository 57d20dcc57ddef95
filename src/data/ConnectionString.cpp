#include "data/ConnectionString.h"
#include "data/Connection.h"
#include "server/PgTools.h"
#include "util/AppPaths.h"
#include "util/IniFile.h"
#include "util/Settings.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace kv::data {

namespace {
QString quoteValue(const QString &v)
{
    // Quoted only when needed: a value with ';', a quote, or spaces at either end. Example: a;b
    // becomes "a;b", and x"y becomes "x""y".
    if (!v.contains(u';') && !v.contains(u'"') && !v.contains(u'\'') && v.trimmed() == v)
        return v;
    QString q = v;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}
} // namespace

QString ConnectionSettings::host() const
{
    const QString s = server.trimmed();
    if (s.isEmpty() || s.compare(QStringLiteral("(LOCAL)"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("localhost");
    const int comma = s.indexOf(u',');
    // Only the part before a comma is the host, so "srv,5433" gives "srv".
    QString h = comma >= 0 ? s.left(comma).trimmed() : s;
    if (h.compare(QStringLiteral("(local)"), Qt::CaseInsensitive) == 0)
        h = QStringLiteral("localhost");
    if (h == QStringLiteral("127.0.0.1")) {
        const QString socket = privateServerSocket(port());
        if (!socket.isEmpty())
            return socket;
    }
    return h;
}

namespace {
QString clusterFolder()
{
    const QString data = paths::programFile(QStringLiteral("MSDE/Data"));
    const QString real = QFileInfo(data).canonicalFilePath();
    // The canonical path resolves links; for a folder that does not exist it is empty, so the
    // plain path is kept.
    return real.isEmpty() ? data : real;
}
} // namespace

bool folderHoldsCluster()
{
    const QString data = clusterFolder();
    const QFileInfo dir(data);
    if (!dir.isDir())
        return false;
    // A folder of the server's account that we may not enter holds it all the same.
    return QFileInfo::exists(data + QStringLiteral("/PG_VERSION")) || !dir.isExecutable() || !dir.isReadable();
}

int privateServerPort()
{
    const IniFile ports(paths::programFile(QStringLiteral("MSDE/VeskSQLServer.ini")));
    // A port written in the ini file comes first; after that the cluster's own port, or 0 when the
    // folder holds no cluster.
    const int port = ports.readInteger(QStringLiteral("MSSQLServer\\SuperSocketNetLib\\Tcp"), QStringLiteral("TcpPort"), 0);
    if (port > 0)
        return port;
    return folderHoldsCluster() ? pg::clusterPort(clusterFolder()) : 0;
}

QString privateServerSocket(int port)
{
    // Only a cluster of this folder that answers on that port: a folder without one
    // (a second desk's) reaches the address over TCP.
    if (port <= 0 || !folderHoldsCluster() || privateServerPort() != port)
        return {};
    // Never the TCP port: while our server is down another program may hold it.
    return pg::socketFolder(clusterFolder());
}

QString sharedCertificatePath()
{
    return paths::programFile(QStringLiteral("MSDE/share.crt"));
}

bool isRemoteServer(const QString &server)
{
    ConnectionSettings s;
    s.server = server.trimmed();
    return s.remote();
}

QString configuredRemoteServer()
{
    if (folderHoldsCluster())
        return {};
    const QString name = settings::read(settings::Server_S_Name).trimmed();
    return isRemoteServer(name) ? name : QString();
}

bool remoteDesk(const QSqlDatabase &db)
{
    // A desk counts as remote when it logs in as the desk role or when its options carry a root
    // certificate.
    return db.userName() == QLatin1String(pg::DeskRole) || db.connectOptions().contains(QLatin1String("sslrootcert"));
}

QString loginFor(const QString &server)
{
    return isRemoteServer(server) ? QString::fromLatin1(pg::DeskRole) : QStringLiteral("sa");
}

bool awaitsSharedServer()
{
    return !folderHoldsCluster() && configuredRemoteServer().isEmpty() && QFileInfo::exists(sharedCertificatePath());
}

bool ConnectionSettings::remote() const
{
    const QString s = server.trimmed();
    const int comma = s.indexOf(u',');
    if (comma <= 0 || s.startsWith(u'/'))
        return false; // "(LOCAL)", a bare host, or a socket folder of this machine
    bool ok = false;
    const int p = s.mid(comma + 1).trimmed().toInt(&ok);
    if (!ok || p <= 0 || p > 65535)
        return false;
    // The host is not looked at: any "host,port" whose port the local cluster serves counts as
    // this machine's, so "srv,5433" is not remote while the local cluster listens on 5433.
    return privateServerSocket(p).isEmpty();
}

QList<QPair<QByteArray, QByteArray>> ConnectionSettings::tlsParameters() const
{
    if (!remote())
        return {};
    // verify-ca: the shared server's certificate is its own root, so only the copy the
    // holding desk handed out passes; a missing file fails the connection, never falls
    // back to clear text.
    return {{"sslmode", "verify-ca"}, {"sslrootcert", QFile::encodeName(sharedCertificatePath())}};
}

int ConnectionSettings::port() const
{
    const int comma = server.indexOf(u',');
    bool ok = false;
    const int p = comma >= 0 ? server.mid(comma + 1).trimmed().toInt(&ok) : 0;
    // A missing, unreadable or non-positive port after the comma falls back to defaultServerPort.
    return ok && p > 0 ? p : defaultServerPort();
}

int defaultServerPort()
{
    // As the client library itself takes it.
    bool ok = false;
    const int p = qEnvironmentVariableIntValue("PGPORT", &ok);
    // A PGPORT that is not a number, or lies outside 1..65535, gives 5432.
    return ok && p > 0 && p < 65536 ? p : 5432;
}

QString ConnectionSettings::toString() const
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=%1;Persist Security Info=True;User ID=%2;Initial Catalog=%3;Data Source=%4")
        .arg(quoteValue(password), quoteValue(user), quoteValue(database), quoteValue(server));
}

ConnectionSettings ConnectionSettings::parse(const QString &text)
{
    QHash<QString, QString> values;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        int eq = text.indexOf(u'=', i);
        // Trailing text with no '=' ends the parse.
        if (eq < 0)
            break;
        // Keys are trimmed and lower-cased, so "User ID" and "user id" match; a later duplicate
        // key replaces an earlier one.
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < n && text[i] == u' ')
            ++i;
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar q = text[i++];
            while (i < n) {
                if (text[i] == q) {
                    // A doubled quote inside a quoted value stands for one quote character; the
                    // first single one closes the value.
                    if (i + 1 < n && text[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Anything between the closing quote and the next ';' is dropped.
            int semi = text.indexOf(u';', i);
            i = semi < 0 ? n : semi + 1;
        } else {
            int semi = text.indexOf(u';', i);
            value = text.mid(i, (semi < 0 ? n : semi) - i).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        values.insert(key, value);
    }
    ConnectionSettings s;
    s.password = values.value(QStringLiteral("password"));
    // A missing User ID gives "sa"; the other keys give empty strings when missing.
    s.user = values.value(QStringLiteral("user id"), QStringLiteral("sa"));
    s.database = values.value(QStringLiteral("initial catalog"));
    s.server = values.value(QStringLiteral("data source"));
    return s;
}

void ConnectionSettings::applyTo(QSqlDatabase &db) const
{
    db.setHostName(host());
    db.setPort(port());
    db.setUserName(user);
    db.setPassword(password);
    db.setDatabaseName(database);
    QString options = QStringLiteral("connect_timeout=%1").arg(connectTimeout);
    // A dead link (power cut, cable, Wi-Fi) sends no reset: without these a statement on it
    // waits for the kernel's quarter of an hour.
    for (const auto &[key, value] : deadLinkParameters())
        options += u';' + QString::fromLatin1(key) + u'=' + QString::fromLatin1(value);
    for (const auto &[key, value] : tlsParameters()) {
        QString v = QFile::decodeName(value);
        // Backslashes and single quotes are escaped because the value sits inside single quotes in
        // libpq's option text.
        v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        options += u';' + QString::fromLatin1(key) + QStringLiteral("='") + v + u'\'';
    }
    db.setConnectOptions(options);
}

QSqlDatabase makeConnection(const QString &name, const ConnectionSettings &s)
{
    // An existing connection of that name is reused without opening it; an open one is closed
    // before its settings change.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (db.isOpen())
        db.close();
    s.applyTo(db);
    return db;
}

} // namespace kv::data
