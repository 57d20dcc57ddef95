#include "server/PgTools.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <cctype>
#include <cstring>
#include <algorithm>
#include <QRandomGenerator>
#include <functional>

namespace kv::pg {

QString binDir()
{
    const QByteArray env = qgetenv("KV_PG_BINDIR");
    if (!env.isEmpty())
        return QFile::decodeName(env);
    if (QFileInfo::exists(QStringLiteral("/usr/lib/postgresql/15/bin/postgres")))
        return QStringLiteral("/usr/lib/postgresql/15/bin");
    QDir base(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &v : versions)
        if (QFileInfo::exists(base.filePath(v + QStringLiteral("/bin/postgres"))))
            return base.filePath(v + QStringLiteral("/bin"));
    return QStringLiteral("/usr/bin");
}

QString tool(const QString &name)
{
    return binDir() + u'/' + name;
}

Account clusterAccount()
{
    Account a{::getuid(), ::getgid(), QString()};
    if (const passwd *me = ::getpwuid(a.uid))
        a.name = QString::fromLocal8Bit(me->pw_name);
    if (a.uid != 0)
        return a;
    for (const char *candidate : {"postgres", "nobody"}) {
        if (const passwd *pw = ::getpwnam(candidate))
            return {pw->pw_uid, pw->pw_gid, QString::fromLatin1(candidate)};
    }
    return a;
}

Account ownerOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {::getuid(), ::getgid(), QString()};
    Account a{st.st_uid, st.st_gid, QString()};
    if (const passwd *pw = ::getpwuid(st.st_uid))
        a.name = QString::fromLocal8Bit(pw->pw_name);
    return a;
}

namespace {
// In the child after fork: become the account (only when we are root and it differs).
void becomeAccount(const Account &as)
{
    if (::getuid() != 0 || as.uid == 0)
        return;
    if (!as.name.isEmpty())
        ::initgroups(as.name.toLocal8Bit().constData(), as.gid);
    if (::setgid(as.gid) != 0 || ::setuid(as.uid) != 0)
        ::_exit(126);
}

pid_t forkExec(const QString &program, const QStringList &args, const Account &as, const QString &logFile, bool detach)
{
    const QByteArray prog = QFile::encodeName(program);
    std::vector<QByteArray> store;
    store.reserve(args.size() + 1);
    store.push_back(prog);
    for (const QString &a : args)
        store.push_back(a.toUtf8());
    std::vector<char *> argv;
    argv.reserve(store.size() + 1);
    for (auto &s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const QByteArray log = QFile::encodeName(logFile);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (detach)
            ::setsid();
        int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        int out = log.isEmpty() ? ::open("/dev/null", O_WRONLY)
                                : ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            if (!log.isEmpty() && ::getuid() == 0 && as.uid != 0)
                (void)!::fchown(out, as.uid, as.gid);
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        becomeAccount(as);
        ::execv(prog.constData(), argv.data());
        ::_exit(127);
    }
    return pid;
}
} // namespace

bool accessibleBy(const Account &a, const QString &dir)
{
    if (::getuid() != 0 || a.uid == 0)
        return ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
    const QByteArray path = QFile::encodeName(dir);
    const pid_t pid = ::fork();
    if (pid == 0) {
        becomeAccount(a);
        ::_exit(::access(path.constData(), W_OK | X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool chownTo(const QString &path, const Account &a)
{
    if (::getuid() != 0)
        return true;
    return ::chown(QFile::encodeName(path).constData(), a.uid, a.gid) == 0;
}

int run(const QString &program, const QStringList &args, const Account &as, const QString &logFile)
{
    const pid_t pid = forkExec(program, args, as, logFile, false);
    if (pid < 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t spawn(const QString &program, const QStringList &args, const Account &as, const QString &logFile)
{
    return forkExec(program, args, as, logFile, false);
}

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

bool initCluster(const InitOptions &o, const Account &as, QString *error)
{
    QDir().mkpath(o.dataDir);
    ::chmod(QFile::encodeName(o.dataDir).constData(), 0700);
    chownTo(o.dataDir, as);
    QStringList args{QStringLiteral("-D"), o.dataDir, QStringLiteral("-U"), o.superUser,
                     QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                     QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")};
    // The password goes through a file only the account can read, never the command line.
    QTemporaryDir pwDir;
    QString pwPath;
    if (o.peerSuperuser) {
        args << QStringLiteral("--auth-local=peer") << QStringLiteral("--auth-host=scram-sha-256");
    } else if (!o.password.isEmpty()) {
        pwPath = pwDir.path() + QStringLiteral("/pw");
        QFile f(pwPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(o.password.toUtf8()) < 0) {
            if (error) *error = QStringLiteral("cannot write the password file");
            return false;
        }
        f.close();
        ::chmod(QFile::encodeName(pwPath).constData(), 0600);
        chownTo(pwPath, as);
        chownTo(pwDir.path(), as);
        args << QStringLiteral("--pwfile=") + pwPath << QStringLiteral("--auth-host=scram-sha-256")
             << QStringLiteral("--auth-local=scram-sha-256");
    } else {
        args << QStringLiteral("--auth=trust");
    }
    const QString log = QDir(o.dataDir).absolutePath() + QStringLiteral(".initdb.log");
    QFile::remove(log);
    const int rc = run(tool(QStringLiteral("initdb")), args, as, log);
    if (rc != 0) {
        if (error) {
            QFile f(log);
            f.open(QIODevice::ReadOnly);
            *error = QStringLiteral("initdb failed (%1): %2").arg(rc).arg(QString::fromLocal8Bit(f.readAll()).trimmed());
        }
        return false;
    }
    QFile::remove(log);
    if (o.peerSuperuser && !writeHba(o.dataDir, o.superUser, false, error))
        return false;
    return true;
}

bool writeHba(const QString &dataDir, const QString &superUser, bool shared, QString *error)
{
    // Only the superuser's own account reaches it, through the socket; the rest log in by
    // password.
    QString hba = QStringLiteral("# TYPE  DATABASE  USER  ADDRESS  METHOD\n"
                                 "local   all   \"%1\"   peer\n").arg(superUser);
    // Shared, the connection front (a process of the server's account, which has checked
    // the desk's password itself) logs in on the socket as the desk login, to the shop's
    // database alone.
    if (shared)
        hba += QStringLiteral("local   \"Drassel_Car_Beauty\"   %1   peer map=front\n").arg(QString::fromLatin1(DeskRole));
    hba += QStringLiteral("local   all   all   scram-sha-256\n");
    if (!shared)
        hba += QStringLiteral("host    all   all   127.0.0.1/32   scram-sha-256\n"
                              "host    all   all   ::1/128   scram-sha-256\n");
    const QString ident = !shared
        ? QString()
        : QStringLiteral("front   \"%1\"   %2\n").arg(superUser, QString::fromLatin1(DeskRole));
    const Account owner = ownerOf(dataDir);
    const auto writeFile = [&](const QString &path, const QByteArray &text) {
        const bool ok = writeOwnedFile(path, text, owner);
        if (!ok && error)
            *error = QStringLiteral("cannot write ") + path;
        return ok;
    };
    return writeFile(dataDir + QStringLiteral("/pg_ident.conf"), ident.toUtf8())
        && writeFile(dataDir + QStringLiteral("/pg_hba.conf"), hba.toUtf8());
}

QList<InterfaceAddress> machineAddresses()
{
    QList<InterfaceAddress> out;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (ifaddrs *i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || !i->ifa_netmask)
            continue;
        InterfaceAddress a;
        a.name = QString::fromLocal8Bit(i->ifa_name);
        a.flags = i->ifa_flags;
        if (i->ifa_addr->sa_family == AF_INET) {
            a.address = QByteArray(reinterpret_cast<const char *>(&reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr), 4);
            a.netmask = QByteArray(reinterpret_cast<const char *>(&reinterpret_cast<sockaddr_in *>(i->ifa_netmask)->sin_addr), 4);
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            a.address = QByteArray(reinterpret_cast<const char *>(&reinterpret_cast<sockaddr_in6 *>(i->ifa_addr)->sin6_addr), 16);
            a.netmask = QByteArray(reinterpret_cast<const char *>(&reinterpret_cast<sockaddr_in6 *>(i->ifa_netmask)->sin6_addr), 16);
        } else {
            continue;
        }
        out << a;
    }
    ::freeifaddrs(list);
    return out;
}

namespace {
// The network of an address under a prefix length, as text; "" when it is no address.
QString networkText(QByteArray addr, int prefix)
{
    for (int b = 0; b < addr.size(); ++b) {
        const int keep = std::clamp(prefix - 8 * b, 0, 8);
        addr[b] = char(uchar(addr[b]) & uchar(0xFF << (8 - keep)));
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(addr.size() == 4 ? AF_INET : AF_INET6, addr.constData(), text, sizeof text))
        return {};
    return QString::fromLatin1(text) + u'/' + QString::number(prefix);
}

bool loopbackOrLinkLocal(const QByteArray &a)
{
    const auto b = [&](int i) { return uchar(a[i]); };
    if (a.size() == 4)
        return b(0) == 127 || (b(0) == 169 && b(1) == 254);
    if (b(0) == 0xFE && (b(1) & 0xC0) == 0x80)
        return true; // fe80::/10
    static const char loop[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (a == QByteArray(loop, 16))
        return true;
    // An IPv4 loopback or link-local address written as IPv6 (::ffff:a.b.c.d).
    static const char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(0xFF), char(0xFF)};
    return a.startsWith(QByteArray(mapped, 12)) && loopbackOrLinkLocal(a.mid(12));
}

// Bridges and links that containers, virtual machines and VPNs make, by name: only where
// the system does not say what a link is.
bool virtualByName(const QString &name)
{
    static const char *const prefixes[] = {"docker", "br-", "virbr", "veth", "vnet", "cni", "flannel", "cali",
                                           "lxc", "lxd", "podman", "tun", "tap", "wg", "tailscale", "zt", "ppp"};
    for (const char *p : prefixes)
        if (name.startsWith(QLatin1String(p)))
            return true;
    return false;
}

QByteArray devType(const QString &link)
{
    QFile f(link + QStringLiteral("/uevent"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.read(4096).split('\n'))
        if (line.startsWith("DEVTYPE="))
            return line.mid(8).trimmed();
    return {};
}

// A link with a shop's desks behind it: a network card (it has a device), or a link over
// one (a bridge with a card among its ports, a VLAN or bond of cards). A veth, tun/tap,
// wireguard or dummy link, or a bridge of those alone, is not.
bool physicalLink(const QString &sysNet, const QString &name, int depth = 0)
{
    const QString link = sysNet + u'/' + name;
    if (depth > 8 || !QFileInfo::exists(link))
        return false;
    if (QFileInfo::exists(link + QStringLiteral("/device")))
        return true;
    if (QFileInfo::exists(link + QStringLiteral("/tun_flags")) || devType(link) == "wireguard")
        return false;
    QStringList below = QDir(link).entryList({QStringLiteral("lower_*")}, QDir::AllEntries | QDir::System);
    for (QString &l : below)
        l = l.mid(6);
    below << QDir(link + QStringLiteral("/brif")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &l : below)
        if (physicalLink(sysNet, l, depth + 1))
            return true;
    return false;
}
} // namespace

QStringList sharedSubnetsOf(const QList<InterfaceAddress> &addresses, const QString &sysNet)
{
    const bool known = QFileInfo(sysNet).isDir();
    QStringList out;
    for (const InterfaceAddress &a : addresses) {
        if (!(a.flags & IFF_UP) || !(a.flags & IFF_RUNNING) || (a.flags & (IFF_LOOPBACK | IFF_POINTOPOINT)))
            continue;
        if ((a.address.size() != 4 && a.address.size() != 16) || a.netmask.size() != a.address.size())
            continue;
        if (loopbackOrLinkLocal(a.address) || (known ? !physicalLink(sysNet, a.name) : virtualByName(a.name)))
            continue;
        int prefix = 0;
        for (const char byte : a.netmask)
            for (int bit = 7; bit >= 0 && (uchar(byte) >> bit & 1); --bit)
                ++prefix;
        const QString net = networkText(a.address, prefix);
        if (!net.isEmpty() && !out.contains(net))
            out << net;
    }
    return out;
}

QStringList machineSubnets()
{
    return sharedSubnetsOf(machineAddresses());
}

QString normalSubnet(const QString &text)
{
    const QString t = text.trimmed();
    const int slash = t.indexOf(u'/');
    if (slash <= 0)
        return {};
    const QByteArray host = t.left(slash).toLatin1();
    bool ok = false;
    const QString lengthText = t.mid(slash + 1);
    const int prefix = lengthText.toInt(&ok);
    if (!ok || lengthText.isEmpty() || !lengthText.front().isDigit())
        return {};
    unsigned char buf[16] = {};
    if (::inet_pton(AF_INET, host.constData(), buf) == 1)
        return prefix >= 8 && prefix <= 32 ? networkText(QByteArray(reinterpret_cast<char *>(buf), 4), prefix) : QString();
    if (::inet_pton(AF_INET6, host.constData(), buf) == 1)
        return prefix >= 16 && prefix <= 128 ? networkText(QByteArray(reinterpret_cast<char *>(buf), 16), prefix) : QString();
    return {};
}

QString socketFolder(const QString &dataDir)
{
    return QFileInfo(dataDir).absolutePath() + QStringLiteral("/Socket");
}

bool socketFolderFits(const QString &dir)
{
    return QFile::encodeName(dir).size() + int(sizeof "/.s.PGSQL.65535") <= 100;
}

bool prepareSocketFolder(const QString &dir, const Account &as)
{
    const QByteArray path = QFile::encodeName(dir);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (::mkdir(path.constData(), 0700) != 0)
            return false;
    } else if (!S_ISDIR(st.st_mode)) {
        return false;
    }
    if (!chownTo(dir, as))
        return false;
    return ::chmod(path.constData(), 0700) == 0;
}

namespace {
// In this process: connects as the superuser through the socket and runs the statements.
QString superuserStatements(const QString &socketDir, int port, const QString &superUser,
                            const std::function<QStringList(PGconn *)> &make, const char *database)
{
    const QByteArray h = QFile::encodeName(socketDir), p = QByteArray::number(port), u = superUser.toUtf8();
    const char *keys[] = {"host", "port", "user", "dbname", "connect_timeout", nullptr};
    const char *vals[] = {h.constData(), p.constData(), u.constData(), database, "10", nullptr};
    PGconn *conn = PQconnectdbParams(keys, vals, 0);
    // The server's notices are not ours to print: the launcher says what it did itself.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    QString error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    } else {
        for (const QString &sql : make(conn)) {
            PGresult *r = PQexec(conn, sql.toUtf8().constData());
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
            PQclear(r);
            if (!ok) {
                error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
                break;
            }
        }
    }
    PQfinish(conn);
    return error;
}

// The same in a child process of the account when we are root; the error comes back
// through a pipe.
bool superuserAs(const QString &socketDir, int port, const QString &superUser, const Account &as,
                 const std::function<QStringList(PGconn *)> &make, QString *error, const char *database = "postgres")
{
    if (::getuid() != 0 || as.uid == 0) {
        const QString e = superuserStatements(socketDir, port, superUser, make, database);
        if (error) *error = e;
        return e.isEmpty();
    }
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::close(fds[0]);
        becomeAccount(as);
        const QByteArray e = superuserStatements(socketDir, port, superUser, make, database).toUtf8();
        (void)!::write(fds[1], e.constData(), static_cast<size_t>(e.size()));
        ::_exit(e.isEmpty() ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray text;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (error) *error = ok ? QString() : (text.isEmpty() ? QStringLiteral("superuser login failed") : QString::fromUtf8(text));
    return ok;
}
} // namespace

bool runAsSuperuser(const QString &socketDir, int port, const QString &superUser, const Account &as,
                    const QStringList &statements, QString *error)
{
    return superuserAs(socketDir, port, superUser, as, [&](PGconn *) { return statements; }, error);
}

namespace {
// The statements that give a role its password, the password sent only as its scram
// verifier: make(quoted role name, quoted verifier) words them.
QStringList withVerifier(PGconn *conn, const QString &role, const QString &password,
                         const std::function<QStringList(const QString &name, const QString &verifier)> &make)
{
    const QByteArray r = role.toUtf8(), pw = password.toUtf8();
    char *verifier = PQencryptPasswordConn(conn, pw.constData(), r.constData(), "scram-sha-256");
    if (!verifier)
        return {QStringLiteral("select 1/0")};
    char *literal = PQescapeLiteral(conn, verifier, std::strlen(verifier));
    char *ident = PQescapeIdentifier(conn, r.constData(), static_cast<size_t>(r.size()));
    const QStringList out = make(QString::fromUtf8(ident), QString::fromUtf8(literal));
    PQfreemem(ident);
    PQfreemem(literal);
    PQfreemem(verifier);
    return out;
}
} // namespace

QString deskConnectionLimitStatement()
{
    // The desks' share of the server's connections, however they reach it; the role itself
    // cannot raise it (that takes CREATEROLE).
    return QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT %2").arg(QString::fromLatin1(DeskRole)).arg(DeskConnectionLimit);
}

QString scramVerifier(const QString &role, const QString &password)
{
    // libpq words the verifier on the client's side; the connection object only carries its
    // errors, so one that never reached a server does.
    PGconn *conn = PQconnectStart("host=/nonexistent dbname=none connect_timeout=1");
    if (!conn)
        return {};
    const QByteArray r = role.toUtf8(), pw = password.toUtf8();
    char *verifier = PQencryptPasswordConn(conn, pw.constData(), r.constData(), "scram-sha-256");
    const QString out = verifier ? QString::fromUtf8(verifier) : QString();
    PQfreemem(verifier);
    PQfinish(conn);
    return out;
}

namespace {
// A login may give itself session defaults (ALTER ROLE … SET), and the desk login is every
// other desk's too: whatever a desk set there is undone, in every database. The program
// sets what it relies on at each connection as well.
QStringList deskDefaultsReset(PGconn *conn)
{
    QStringList sql{QStringLiteral("ALTER ROLE %1 RESET ALL").arg(QString::fromLatin1(DeskRole))};
    PGresult *r = PQexec(conn, "select d.datname from pg_db_role_setting s join pg_database d on d.oid = s.setdatabase "
                               "join pg_roles o on o.oid = s.setrole where o.rolname = 'desk'");
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        for (int i = 0; i < PQntuples(r); ++i) {
            const QByteArray name = PQgetvalue(r, i, 0);
            char *ident = PQescapeIdentifier(conn, name.constData(), size_t(name.size()));
            sql << QStringLiteral("ALTER ROLE %1 IN DATABASE %2 RESET ALL")
                       .arg(QString::fromLatin1(DeskRole), QString::fromUtf8(ident));
            PQfreemem(ident);
        }
    } else {
        sql << QStringLiteral("select 1/0"); // not read: nothing changes
    }
    PQclear(r);
    return sql;
}
} // namespace

QStringList deskGrantStatements()
{
    const QString desk = QString::fromLatin1(DeskRole);
    return {QStringLiteral("GRANT CONNECT ON DATABASE \"Drassel_Car_Beauty\" TO %1").arg(desk),
            QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(desk),
            QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(desk),
            QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(desk),
            QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE sa IN SCHEMA public "
                           "GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO %1").arg(desk),
            QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE sa IN SCHEMA public "
                           "GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO %1").arg(desk)};
}

bool shareWithDesks(const QString &socketDir, int port, const QString &superUser, const Account &as,
                    const QString &password, QString *error)
{
    const QString desk = QString::fromLatin1(DeskRole);
    const bool made = superuserAs(socketDir, port, superUser, as, [&](PGconn *conn) {
        QStringList sql;
        PGresult *r = PQexec(conn, "select count(*) from pg_roles where rolname = 'desk'");
        const bool read = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        const bool exists = read && QByteArray(PQgetvalue(r, 0, 0)) != "0";
        PQclear(r);
        if (!read)
            return QStringList{QStringLiteral("select 1/0")};
        // Granted by nobody, but a role made by hand may hold it.
        r = PQexec(conn, "select count(*) from pg_auth_members m join pg_roles g on g.oid = m.roleid "
                         "join pg_roles u on u.oid = m.member where g.rolname = 'pg_signal_backend' and u.rolname = 'desk'");
        const bool signalling = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && QByteArray(PQgetvalue(r, 0, 0)) != "0";
        PQclear(r);
        sql << withVerifier(conn, desk, password, [&](const QString &name, const QString &verifier) {
            QStringList out{
                exists ? QStringLiteral("ALTER ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION "
                                        "NOBYPASSRLS PASSWORD %2").arg(name, verifier)
                       : QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION "
                                        "NOBYPASSRLS PASSWORD %2").arg(name, verifier)};
            out << deskConnectionLimitStatement();
            if (signalling)
                out << QStringLiteral("REVOKE pg_signal_backend FROM %1").arg(name);
            return out;
        });
        sql << deskDefaultsReset(conn);
        // Every other database is closed to it; sa keeps its maintenance database.
        r = PQexec(conn, "select datname from pg_database where datallowconn and datname <> 'Drassel_Car_Beauty'");
        if (PQresultStatus(r) == PGRES_TUPLES_OK) {
            for (int i = 0; i < PQntuples(r); ++i) {
                const QByteArray name = PQgetvalue(r, i, 0);
                char *ident = PQescapeIdentifier(conn, name.constData(), size_t(name.size()));
                const QString db = QString::fromUtf8(ident);
                PQfreemem(ident);
                sql << QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(db)
                    << QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO sa").arg(db);
            }
        }
        PQclear(r);
        return sql;
    }, error);
    if (!made)
        return false;
    // (It runs in a process of the server's account when we are root: the answer is whether
    // the statement failed.)
    const bool shopThere = superuserAs(socketDir, port, superUser, as, [](PGconn *) {
        return QStringList{QStringLiteral("select 1/count(*) from pg_database where datname = 'Drassel_Car_Beauty'")};
    }, nullptr);
    if (!shopThere)
        return true;
    return superuserAs(socketDir, port, superUser, as, [](PGconn *) { return deskGrantStatements(); }, error,
                       "Drassel_Car_Beauty");
}

QString weakPasswordReason(const QString &password)
{
    if (password.size() < 10)
        return QStringLiteral("it has fewer than 10 characters");
    const QString p = password.toLower();
    if (p.count(p.front()) == p.size())
        return QStringLiteral("it is one character repeated");
    // Each character one after (or before) the last, as "1234567890" or "abcdefghij".
    const auto next = [](QChar a, QChar b, int dir) {
        if (dir > 0 && a == u'9' && b == u'0')
            return true;
        if (dir < 0 && a == u'0' && b == u'9')
            return true;
        return b.unicode() == a.unicode() + dir;
    };
    for (const int dir : {1, -1}) {
        bool run = true;
        for (int i = 1; i < p.size() && run; ++i)
            run = next(p[i - 1], p[i], dir);
        if (run)
            return QStringLiteral("it is a run of characters");
    }
    static const char *const defaults[] = {"888888", "admin", "sa", "desk", "password", "kelvorin", "fernhop",
                                           "vesksqlserver", "drassel_car_beauty", "ffffffffffff"};
    for (const char *d : defaults)
        if (p == QLatin1String(d))
            return QStringLiteral("it is one of the program's own default passwords");
    return {};
}

QString randomPassword(int length)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString p;
    while (p.isEmpty() || !weakPasswordReason(p).isEmpty()) {
        p.clear();
        for (int i = 0; i < length; ++i)
            p += QChar::fromLatin1(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    }
    return p;
}

bool createShopRole(const QString &socketDir, int port, const QString &superUser, const Account &as,
                    const QString &role, const QString &password, QString *error)
{
    return superuserAs(socketDir, port, superUser, as, [&](PGconn *conn) {
        return withVerifier(conn, role, password, [](const QString &name, const QString &verifier) {
            return QStringList{
                QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB NOSUPERUSER NOCREATEROLE NOREPLICATION PASSWORD %2")
                    .arg(name, verifier),
                QStringLiteral("GRANT pg_signal_backend TO %1").arg(name)};
        });
    }, error);
}

namespace {
// The last "port = N" of a configuration file, or 0.
int portSetting(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 4 * 1024 * 1024)
        return 0;
    int port = 0;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        QByteArray line = raw;
        const int hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (!line.startsWith("port"))
            continue;
        QByteArray rest = line.mid(4).trimmed();
        if (rest.startsWith('='))
            rest = rest.mid(1).trimmed();
        else if (rest.isEmpty() || (!std::isdigit(static_cast<unsigned char>(rest[0])) && rest[0] != '\''))
            continue; // another setting whose name starts with "port"
        if (rest.size() >= 2 && rest.startsWith('\'') && rest.endsWith('\''))
            rest = rest.mid(1, rest.size() - 2).trimmed();
        bool ok = false;
        const int p = rest.toInt(&ok);
        if (ok && p > 0 && p < 65536)
            port = p;
    }
    return port;
}
} // namespace

int clusterPort(const QString &dataDir)
{
    if (dataDir.isEmpty())
        return 0;
    if (const int p = portSetting(dataDir + QStringLiteral("/postgresql.auto.conf")))
        return p;
    if (const int p = portSetting(dataDir + QStringLiteral("/postgresql.conf")))
        return p;
    QFile pid(dataDir + QStringLiteral("/postmaster.pid"));
    if (pid.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = pid.read(4096).split('\n');
        bool ok = false;
        const int p = lines.size() > 3 ? lines[3].trimmed().toInt(&ok) : 0;
        if (ok && p > 0 && p < 65536)
            return p;
    }
    const QStringList sockets = QDir(socketFolder(dataDir))
                                    .entryList({QStringLiteral(".s.PGSQL.*.lock")}, QDir::Files | QDir::Hidden);
    for (const QString &name : sockets) {
        bool ok = false;
        const int p = name.section(u'.', 3, 3).toInt(&ok);
        if (ok && p > 0 && p < 65536)
            return p;
    }
    return 0;
}

bool writeClusterPort(const QString &dataDir, int port)
{
    const QString path = dataDir + QStringLiteral("/postgresql.auto.conf");
    QByteArray kept;
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n')) {
                const QByteArray t = line.trimmed();
                if (t.isEmpty() || (t.startsWith("port") && t.mid(4).trimmed().startsWith('=')))
                    continue; // the port is written anew below
                kept += line + '\n';
            }
    }
    if (kept.isEmpty())
        kept = "# Do not edit this file manually!\n# It will be overwritten by the ALTER SYSTEM command.\n";
    kept += "port = '" + QByteArray::number(port) + "'\n";
    return writeOwnedFile(path, kept, ownerOf(dataDir));
}

bool writeOwnedFile(const QString &path, const QByteArray &text, const Account &owner)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::fchmod(fd, 0600);
    if (::getuid() == 0)
        (void)!::fchown(fd, owner.uid, owner.gid);
    ::close(fd);
    return ok;
}

pid_t runningPid(const QString &dataDir)
{
    QFile f(dataDir + QStringLiteral("/postmaster.pid"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const pid_t pid = f.readLine().trimmed().toInt();
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return 0;
    return pid;
}

bool endProcess(pid_t pid, int signal, int waitMs, int lastSignal)
{
    if (pid <= 0)
        return true;
    ::kill(pid, signal);
    QElapsedTimer t;
    t.start();
    while (::kill(pid, 0) == 0) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            break; // our own child, now gone
        if (t.elapsed() > waitMs) {
            ::kill(pid, lastSignal);
            QThread::msleep(500);
            ::waitpid(pid, nullptr, WNOHANG);
            return ::kill(pid, 0) != 0;
        }
        QThread::msleep(20);
    }
    return true;
}

bool stopCluster(const QString &dataDir, int waitMs)
{
    // Fast shutdown; immediate when that takes too long.
    return endProcess(runningPid(dataDir), SIGINT, waitMs, SIGQUIT);
}

bool waitReady(const QString &host, int port, int waitMs)
{
    const QByteArray h = host.toUtf8();
    const QByteArray p = QByteArray::number(port);
    const char *keys[] = {"host", "port", "dbname", "connect_timeout", nullptr};
    const char *vals[] = {h.constData(), p.constData(), "postgres", "2", nullptr};
    QElapsedTimer t;
    t.start();
    do {
        if (PQpingParams(keys, vals, 0) == PQPING_OK)
            return true;
        QThread::msleep(25);
    } while (t.elapsed() < waitMs);
    return false;
}

PassFile::PassFile(const QString &host, int port, const QString &user, const QString &password)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kvpass-XXXXXX"));
    dir.setAutoRemove(false);
    m_dir = dir.path();
    m_path = m_dir + QStringLiteral("/pgpass");
    auto esc = [](QString s) { return s.replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:")); };
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        const QByteArray line = (esc(host) + u':' + QString::number(port) + QStringLiteral(":*:") + esc(user) + u':'
                                 + esc(password) + u'\n').toUtf8();
        (void)!::write(fd, line.constData(), static_cast<size_t>(line.size()));
        ::close(fd);
    }
}

PassFile::~PassFile()
{
    QFile::remove(m_path);
    QDir().rmdir(m_dir);
}

} // namespace kv::pg
