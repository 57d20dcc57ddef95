#include "server/Front.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::pg::front {

QString program()
{
    const QByteArray env = qgetenv("KV_PGBOUNCER");
    if (!env.isEmpty())
        return QFile::decodeName(env);
    for (const char *path : {"/usr/sbin/pgbouncer", "/usr/bin/pgbouncer"})
        if (QFileInfo(QString::fromLatin1(path)).isExecutable())
            return QString::fromLatin1(path);
    return QStandardPaths::findExecutable(QStringLiteral("pgbouncer"));
}

QString folder(const QString &dataDir)
{
    return QFileInfo(dataDir).absolutePath() + QStringLiteral("/Front");
}

QString configFile(const QString &dataDir)
{
    return folder(dataDir) + QStringLiteral("/pgbouncer.ini");
}

bool configured(const QString &dataDir)
{
    return !dataDir.isEmpty() && QFileInfo(configFile(dataDir)).isFile();
}

namespace {
QString pidFile(const QString &dataDir) { return folder(dataDir) + QStringLiteral("/pgbouncer.pid"); }

// A path the front's settings can carry: its values run to the end of their line.
bool plainPath(const QString &path)
{
    for (const QChar c : path)
        if (c == u'\n' || c == u'\r' || c == u'\'' || c == u'"' || c == u'\\' || c.isSpace())
            return false;
    return true;
}
} // namespace

bool write(const Settings &s, QString *error)
{
    const auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString dir = folder(s.dataDir);
    const QString socket = socketFolder(s.dataDir);
    if (!plainPath(dir) || !plainPath(socket) || !plainPath(s.dataDir))
        return failed(QStringLiteral("the connection front cannot serve a folder whose path holds spaces or quotes: ") + dir);
    if (s.deskVerifier.isEmpty() || s.deskVerifier.contains(u'"') || s.deskVerifier.contains(u'\n'))
        return failed(QStringLiteral("no verifier of the desk login's password"));
    const Account owner = ownerOf(s.dataDir);
    if (!prepareSocketFolder(dir, owner)) // a plain folder, the server's account alone
        return failed(QStringLiteral("cannot make ") + dir);

    const QString desk = QString::fromLatin1(DeskRole);
    QString hba;
    for (const QString &net : s.subnets)
        hba += QStringLiteral("hostssl Drassel_Car_Beauty %1 %2 scram-sha-256\n").arg(desk, net);
    const QString users = QStringLiteral("\"%1\" \"%2\"\n").arg(desk, s.deskVerifier);
    const QString pool = QString::number(DeskServerConnections);
    const QString ini = QStringLiteral(
        "[databases]\n"
        // The shop's database alone, through the server's socket; nothing else is served.
        "Drassel_Car_Beauty = host=%1 port=%2 dbname=Drassel_Car_Beauty pool_size=%3 max_db_connections=%3\n"
        "\n[pgbouncer]\n"
        "listen_addr = *\n"
        "listen_port = %2\n"
        "unix_socket_dir =\n"
        "pidfile = %4/pgbouncer.pid\n"
        "logfile =\n"
        "syslog = 0\n"
        // Nothing a client sends reaches the server's log (which the desks read for a
        // failed start), and a stranger's tries do not fill it.
        "log_connections = 0\n"
        "log_disconnections = 0\n"
        "log_pooler_errors = 0\n"
        "log_stats = 0\n"
        "admin_users =\n"
        "stats_users =\n"
        // Session pooling: one server connection per desk connection for its whole life,
        // so prepared statements, advisory locks and session settings work as on the socket.
        "pool_mode = session\n"
        "server_reset_query = DISCARD ALL\n"
        "auth_type = hba\n"
        "auth_hba_file = %4/hba.conf\n"
        "auth_file = %4/users.txt\n"
        "max_client_conn = %5\n"
        "default_pool_size = %3\n"
        "max_db_connections = %3\n"
        "max_user_connections = %3\n"
        "client_login_timeout = %6\n"
        "client_tls_sslmode = require\n"
        "client_tls_protocols = tlsv1.3\n"
        "client_tls_cert_file = %7/server.crt\n"
        "client_tls_key_file = %7/server.key\n"
        "server_tls_sslmode = disable\n"
        // A desk whose link died (power, cable, Wi-Fi) is found within 30 s and its session
        // ended, so its locks go with it.
        "tcp_keepalive = 1\n"
        "tcp_keepidle = 10\n"
        "tcp_keepintvl = 5\n"
        "tcp_keepcnt = 3\n"
        "tcp_user_timeout = 25000\n")
        .arg(socket, QString::number(s.port), pool, dir, QString::number(ClientLimit),
             QString::number(LoginTimeoutSeconds), s.dataDir);
    if (!writeOwnedFile(dir + QStringLiteral("/hba.conf"), hba.toUtf8(), owner)
        || !writeOwnedFile(dir + QStringLiteral("/users.txt"), users.toUtf8(), owner)
        || !writeOwnedFile(configFile(s.dataDir), ini.toUtf8(), owner))
        return failed(QStringLiteral("cannot write ") + dir);
    return true;
}

void remove(const QString &dataDir)
{
    if (!dataDir.isEmpty())
        QDir(folder(dataDir)).removeRecursively();
}

pid_t runningPid(const QString &dataDir)
{
    QFile f(pidFile(dataDir));
    if (dataDir.isEmpty() || !f.open(QIODevice::ReadOnly))
        return 0;
    const pid_t pid = f.readLine().trimmed().toInt();
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return 0;
    // Only the front's own process: a pid file left by a front that ended may name another.
    QFile exe(QStringLiteral("/proc/%1/comm").arg(pid));
    if (exe.open(QIODevice::ReadOnly) && !exe.readAll().trimmed().startsWith("pgbouncer"))
        return 0;
    return pid;
}

pid_t start(const QString &dataDir, const Account &as, const QString &logFile)
{
    const QString exe = program();
    if (exe.isEmpty() || !configured(dataDir))
        return -1;
    QFile::remove(pidFile(dataDir)); // a stale one keeps it from starting
    return spawn(exe, {configFile(dataDir)}, as, logFile);
}

bool stop(const QString &dataDir, int waitMs)
{
    // Immediate: the desks' sessions end with the server's.
    return endProcess(runningPid(dataDir), SIGTERM, waitMs, SIGKILL);
}

} // namespace kv::pg::front
