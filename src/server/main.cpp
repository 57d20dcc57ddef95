// The private database server of the program folder: a PostgreSQL cluster in MSDE/Data,
// served on the socket folder beside it (MSDE/Socket) and 127.0.0.1, on the instance's port.
//   VeskSQLServer            run the server (until it is stopped)
//   VeskSQLServer --install  create the instance when it is missing
//   VeskSQLServer --stop     stop a running server
#include "util/AppPaths.h"
#include "util/IniFile.h"
#include "server/PgTools.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString PortSection = QStringLiteral("MSSQLServer\\SuperSocketNetLib\\Tcp");
volatile pid_t g_child = 0;

void forward(int)
{
    if (g_child > 0)
        ::kill(g_child, SIGINT); // fast shutdown
}

QString msdeDir() { return QCoreApplication::applicationDirPath(); }
QString dataLink() { return msdeDir() + QStringLiteral("/Data"); }
QString dataDir() { return QFileInfo(dataLink()).canonicalFilePath(); }
QString portFile() { return msdeDir() + QStringLiteral("/VeskSQLServer.ini"); }

int fail(const QString &text)
{
    std::fprintf(stderr, "VeskSQLServer: %s\n", text.toLocal8Bit().constData());
    return 1;
}

QString randomPassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString p;
    for (int i = 0; i < 24; ++i)
        p += QChar::fromLatin1(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return p;
}

// The settings files hold the shop's database password: only their owner reads them.
void protectSettings()
{
    for (const char *name : {"SysSetup.ini", "Sys_Setup.ini"}) {
        const QString path = kv::paths::configFile(QString::fromLatin1(name));
        if (QFile::exists(path))
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

bool hasCluster(const QString &dir) { return !dir.isEmpty() && QFile::exists(dir + QStringLiteral("/PG_VERSION")); }

// An installed cluster is kept whatever else is missing. A lost port file is written
// again with the port the cluster itself records, so the shop's desks find it where it was.
int keepInstalled(const QString &dir)
{
    kv::IniFile ports(portFile());
    int port = ports.readInteger(PortSection, QStringLiteral("TcpPort"), 0);
    if (port <= 0) {
        port = kv::pg::clusterPort(dir);
        if (port <= 0)
            port = kv::pg::freePort();
        ports.writeInteger(PortSection, QStringLiteral("TcpPort"), port);
        std::printf("VeskSQLServer: the instance is installed; port %d written again\n", port);
    } else {
        std::printf("VeskSQLServer: the instance is installed\n");
    }
    kv::pg::writeClusterPort(dir, port); // an older cluster learns its port too
    kv::pg::prepareSocketFolder(kv::pg::socketFolder(dir), kv::pg::ownerOf(dir));
    protectSettings();
    return 0;
}

int failWith(int code, const QString &text)
{
    fail(text);
    return code;
}

// Whether the file can be written (made when missing, as its first write would).
bool writable(const QString &path)
{
    QFile f(path);
    const bool existed = f.exists();
    if (!f.open(QIODevice::Append))
        return false;
    f.close();
    if (!existed)
        f.remove();
    return true;
}

// Waits for the new instance while its process lives, up to the one bound.
bool waitStarted(pid_t pid, const QString &socket, int port)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kv::pg::ServerWaitLimitMs) {
        if (kv::pg::waitReady(socket, port, 250))
            return true;
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return false; // it ended: its log says why
    }
    return false;
}

int installCluster()
{
    namespace ie = kv::pg::install_exit;
    kv::paths::setProgramDir(QFileInfo(msdeDir()).absolutePath());
    if (hasCluster(dataDir()))
        return keepInstalled(dataDir());
    // What is missing is said before anything is made.
    for (const char *name : {"initdb", "postgres"}) {
        const QString program = kv::pg::tool(QString::fromLatin1(name));
        if (!QFileInfo(program).isExecutable())
            return failWith(ie::NoServerPrograms, QStringLiteral("the database server's program is missing: ") + program);
    }
    if (::access(QFile::encodeName(msdeDir()).constData(), W_OK | X_OK) != 0)
        return failWith(ie::NotWritable, QStringLiteral("cannot write ") + msdeDir());
    for (const QString &file : {portFile(), kv::paths::configFile(QStringLiteral("SysSetup.ini"))})
        if (!writable(file))
            return failWith(ie::NotWritable, QStringLiteral("cannot write ") + file);
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(msdeDir()).constData(), &fs) == 0
        && qint64(fs.f_bavail) * qint64(fs.f_frsize) < kv::pg::InstallSpaceBytes)
        return failWith(ie::NoSpace, QStringLiteral("not enough free disk space in ") + msdeDir());

    const kv::pg::Account account = kv::pg::clusterAccount();
    // The bootstrap superuser is the server's own system account, which alone may log in
    // as it (peer, through the socket); the shop logs in as the unprivileged "sa".
    const QString superUser = account.name;
    if (superUser.isEmpty() || superUser == QStringLiteral("sa"))
        return fail(QStringLiteral("the server's account needs a name other than sa"));
    QString target = dataLink();
    QFile::remove(target); // a dangling link from an earlier try
    QDir(target).removeRecursively(); // no cluster here (PG_VERSION was tested above)
    if (!QDir().mkpath(target))
        return failWith(ie::NotWritable, QStringLiteral("cannot write ") + target);
    kv::pg::chownTo(target, account);
    if (!kv::pg::accessibleBy(account, target) || !kv::pg::socketFolderFits(kv::pg::socketFolder(target))) {
        // The server's account cannot reach the program folder (a home folder, say), or
        // its path is too long for a socket: keep the cluster where it can, and link it
        // from MSDE/Data.
        QDir().rmdir(target);
        const QByteArray id = QCryptographicHash::hash(msdeDir().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
        const QString base = QStringLiteral("/var/lib/kelvorin/") + QString::fromLatin1(id);
        if (!QDir().mkpath(base))
            return failWith(ie::NotWritable, QStringLiteral("cannot write ") + base);
        kv::pg::chownTo(base, account);
        target = base + QStringLiteral("/Data");
        if (!QFile::link(target, dataLink()))
            return failWith(ie::NotWritable, QStringLiteral("cannot write ") + dataLink());
        if (hasCluster(target))
            return keepInstalled(target);
        QDir(target).removeRecursively();
    } else {
        QDir().rmdir(target);
    }
    // The cluster is made beside its place and moved there only when the shop's login,
    // its password and its port are all written: an install cut short leaves no cluster
    // that nobody can log in to.
    const QString work = target + QStringLiteral(".new");
    QDir(work).removeRecursively();
    const QString socket = kv::pg::socketFolder(work);
    if (!kv::pg::socketFolderFits(socket))
        return fail(QStringLiteral("the path is too long for the server's socket: ") + socket);
    kv::pg::InitOptions o;
    o.dataDir = work;
    o.superUser = superUser;
    o.peerSuperuser = true;
    QString error;
    if (!kv::pg::initCluster(o, account, &error)) {
        QDir(work).removeRecursively();
        const bool full = error.contains(QLatin1String("No space left on device"));
        return failWith(full ? ie::NoSpace : ie::Failed, error);
    }
    if (!kv::pg::prepareSocketFolder(socket, account))
        return fail(QStringLiteral("cannot make the socket folder ") + socket);

    // Once, on the socket only: the shop's login with a random password.
    const int port = kv::pg::freePort();
    if (!kv::pg::writeClusterPort(work, port))
        return failWith(ie::NotWritable, QStringLiteral("cannot write ") + work + QStringLiteral("/postgresql.auto.conf"));
    const QString password = randomPassword();
    const pid_t pid = kv::pg::spawn(kv::pg::tool(QStringLiteral("postgres")),
                                    {QStringLiteral("-D"), work, QStringLiteral("-p"), QString::number(port),
                                     QStringLiteral("-c"), QStringLiteral("listen_addresses="),
                                     QStringLiteral("-c"), QStringLiteral("unix_socket_directories=") + socket},
                                    account, msdeDir() + QStringLiteral("/VeskSQLServer.log"));
    if (pid < 0 || !waitStarted(pid, socket, port)) {
        kv::pg::stopCluster(work);
        return fail(QStringLiteral("the new instance did not start; see VeskSQLServer.log"));
    }
    const bool made = kv::pg::createShopRole(socket, port, superUser, account, QStringLiteral("sa"), password, &error);
    kv::pg::stopCluster(work);
    ::waitpid(pid, nullptr, 0);
    if (!made)
        return fail(QStringLiteral("cannot create the login sa: ") + error);

    kv::IniFile(portFile()).writeInteger(PortSection, QStringLiteral("TcpPort"), port);
    kv::settings::write(kv::settings::Server_S_Pass, kv::EncipherText(password, kv::settings::cipherKey()));
    protectSettings();
    if (::rename(QFile::encodeName(work).constData(), QFile::encodeName(target).constData()) != 0)
        return failWith(ie::NotWritable, QStringLiteral("cannot write ") + target);
    std::printf("VeskSQLServer: installed on port %d\n", port);
    return 0;
}

int install()
{
    try {
        return installCluster();
    } catch (const kv::IniWriteError &e) {
        return failWith(kv::pg::install_exit::NotWritable, QStringLiteral("cannot write ") + e.path());
    }
}

int stop()
{
    const QString dir = dataDir();
    if (dir.isEmpty())
        return 0;
    return kv::pg::stopCluster(dir) ? 0 : fail(QStringLiteral("the server did not stop"));
}

int serve()
{
    const QString dir = dataDir();
    if (dir.isEmpty() || !QFile::exists(dir + QStringLiteral("/PG_VERSION")))
        return fail(QStringLiteral("the instance is not installed (run VeskSQLServer --install)"));
    if (kv::pg::runningPid(dir) != 0)
        return 0;
    int port = kv::IniFile(portFile()).readInteger(PortSection, QStringLiteral("TcpPort"), 0);
    if (port <= 0) {
        // The port file was lost: the cluster records its port.
        port = kv::pg::clusterPort(dir);
        if (port <= 0)
            return fail(QStringLiteral("no TcpPort in ") + portFile());
        try {
            kv::IniFile(portFile()).writeInteger(PortSection, QStringLiteral("TcpPort"), port);
        } catch (const kv::IniWriteError &) {
            // It serves all the same; the desks read the port from the cluster too.
        }
    }
    const kv::pg::Account owner = kv::pg::ownerOf(dir);
    if (::getuid() == 0 && owner.uid == 0)
        return fail(QStringLiteral("the cluster folder belongs to root; the server cannot run as root"));

    // The program connects only here: a folder of the server's account alone.
    const QString socket = kv::pg::socketFolder(dir);
    if (!kv::pg::prepareSocketFolder(socket, owner))
        return fail(QStringLiteral("cannot make the socket folder ") + socket);

    struct sigaction sa {};
    sa.sa_handler = forward;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
    const pid_t pid = kv::pg::spawn(kv::pg::tool(QStringLiteral("postgres")),
                                    {QStringLiteral("-D"), dir, QStringLiteral("-p"), QString::number(port),
                                     QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
                                     QStringLiteral("-c"), QStringLiteral("unix_socket_directories=") + socket},
                                    owner, msdeDir() + QStringLiteral("/VeskSQLServer.log"));
    if (pid < 0)
        return fail(QStringLiteral("cannot start postgres"));
    g_child = pid;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--install")))
        return install();
    if (args.contains(QStringLiteral("--stop")))
        return stop();
    return serve();
}
