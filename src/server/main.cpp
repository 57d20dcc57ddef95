// The private database server of the program folder: a PostgreSQL cluster in MSDE/Data,
// served on the socket folder beside it (MSDE/Socket), on the instance's port.
//   VeskSQLServer            run the server (until it is stopped)
//   VeskSQLServer --install  create the instance when it is missing
//   VeskSQLServer --stop     stop a running server
//   VeskSQLServer --share [--subnet CIDR]...
//                            let the shop's other desks in (TLS only), as the desk login
//   VeskSQLServer --unshare  back to this machine's socket alone
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/SchemaUpgrade.h"
#include "data/TDM.h"
#include "util/AppPaths.h"
#include "util/IniFile.h"
#include "server/DeskPassword.h"
#include "server/Front.h"
#include "server/PgTools.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QString PortSection = QStringLiteral("MSSQLServer\\SuperSocketNetLib\\Tcp");
volatile pid_t g_child = 0;
volatile pid_t g_front = 0;
volatile sig_atomic_t g_stopping = 0;

void forward(int)
{
    g_stopping = 1;
    if (g_child > 0)
        ::kill(g_child, SIGINT); // fast shutdown
    if (g_front > 0)
        ::kill(g_front, SIGTERM);
}

QString msdeDir() { return QCoreApplication::applicationDirPath(); }
QString dataLink() { return msdeDir() + QStringLiteral("/Data"); }
QString dataDir() { return QFileInfo(dataLink()).canonicalFilePath(); }
QString portFile() { return msdeDir() + QStringLiteral("/VeskSQLServer.ini"); }
QString logFile() { return msdeDir() + QStringLiteral("/VeskSQLServer.log"); }

int fail(const QString &text)
{
    std::fprintf(stderr, "VeskSQLServer: %s\n", text.toLocal8Bit().constData());
    return 1;
}

// The settings files hold the shop's database password: only their owner reads them.
void protectSettings()
{
    for (const char *name : {"SysSetup.ini", "Sys_Setup.ini"}) {
        const QString path = kv::paths::configFile(QString::fromLatin1(name));
        // Never through a link: its target is not ours to narrow.
        const QFileInfo file(path);
        if (file.exists() && !file.isSymLink() && file.isFile())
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

// Starts the cluster in dir on its socket folder only, as account, and waits for it; the
// server's process, or -1 when it did not start (the log says why).
pid_t startSocketOnly(const QString &dir, int port, const QString &socket, const kv::pg::Account &account)
{
    const pid_t pid = kv::pg::spawn(kv::pg::tool(QStringLiteral("postgres")),
                                    {QStringLiteral("-D"), dir, QStringLiteral("-p"), QString::number(port),
                                     QStringLiteral("-c"), QStringLiteral("listen_addresses="),
                                     QStringLiteral("-c"), QStringLiteral("unix_socket_directories=") + socket},
                                    account, logFile());
    return pid >= 0 && waitStarted(pid, socket, port) ? pid : -1;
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
    const QString password = kv::pg::randomPassword(24);
    const pid_t pid = startSocketOnly(work, port, socket, account);
    if (pid < 0) {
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

bool sharedCluster(const QString &dir) { return QFile::exists(dir + QStringLiteral("/server.key")); }

// A line typed on standard input, not echoed on a terminal when secret.
QString readSecretLine(const char *prompt, bool secret = true)
{
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    termios old {};
    const bool tty = secret && ::isatty(0) && ::tcgetattr(0, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(0, TCSANOW, &quiet);
    }
    QByteArray line;
    char c = 0;
    while (::read(0, &c, 1) == 1 && c != '\n' && line.size() < 1024)
        line += c;
    if (tty) {
        ::tcsetattr(0, TCSANOW, &old);
        std::fprintf(stderr, "\n");
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Runs a temporary server on the socket only, for the statements of a change.
template <typename F>
bool withSocketServer(const QString &dir, F &&body, QString *error)
{
    const kv::pg::Account owner = kv::pg::ownerOf(dir);
    const QString socket = kv::pg::socketFolder(dir);
    if (!kv::pg::prepareSocketFolder(socket, owner)) {
        *error = QStringLiteral("cannot make the socket folder ") + socket;
        return false;
    }
    const int recorded = kv::pg::clusterPort(dir);
    const int port = recorded > 0 ? recorded : kv::pg::freePort();
    const pid_t pid = startSocketOnly(dir, port, socket, owner);
    if (pid < 0) {
        kv::pg::stopCluster(dir);
        *error = QStringLiteral("the server did not start; see VeskSQLServer.log");
        return false;
    }
    const bool ok = body(socket, port, owner);
    kv::pg::stopCluster(dir);
    ::waitpid(pid, nullptr, 0);
    return ok;
}

// Stops a running server (and its connection front) for a change of its settings; true
// when it ran.
bool stopForChange(const QString &dir)
{
    const bool ran = kv::pg::runningPid(dir) != 0;
    kv::pg::stopCluster(dir);
    kv::pg::front::stop(dir);
    return ran;
}

// The server outlives this command: it gets the log, never our standard streams (a pipe
// such as "--share | tail" would wait for it).
void startAgain()
{
    QProcess p;
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(logFile(), QIODevice::Append);
    p.setStandardErrorFile(logFile(), QIODevice::Append);
    p.startDetached();
}

QString sharedCertificate() { return msdeDir() + QStringLiteral("/share.crt"); }

// The desk login's new password: typed twice, or a random one the operator takes. A
// weak one is refused, with a random one offered instead. "" when nothing is to change.
QString chooseDeskPassword()
{
    const QString offer = kv::pg::deskPasswordOffer();
    QString password = readSecretLine("New password for the desk login (Enter alone takes a random one): ");
    if (password.isEmpty()) {
        password = offer;
    } else if (const QString why = kv::pg::deskPasswordRefusal(password); !why.isEmpty()) {
        std::fprintf(stderr, "VeskSQLServer: that password is too easy to guess: %s.\n"
                             "A random one: %s\nTake it? (y/n): ",
                     why.toLocal8Bit().constData(), offer.toLocal8Bit().constData());
        std::fflush(stderr);
        const QString answer = readSecretLine("", false).trimmed().toLower();
        if (answer != QLatin1String("y") && answer != QLatin1String("yes")) {
            fail(QStringLiteral("the password is too easy to guess (%1); nothing was changed").arg(why));
            return {};
        }
        password = offer;
    } else if (readSecretLine("Type it again: ") != password) {
        fail(QStringLiteral("the two passwords differ; nothing was changed"));
        return {};
    }
    if (password == offer)
        std::printf("VeskSQLServer: the desk login's password is %s (type it in \"选择服务器\" on each other desk)\n",
                    offer.toLocal8Bit().constData());
    return password;
}

// The subnets named with --subnet (each checked), else those of the machine's own
// networks; false when one is no subnet.
bool sharedSubnets(const QStringList &args, QStringList *out)
{
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] != QLatin1String("--subnet"))
            continue;
        const QString net = i + 1 < args.size() ? kv::pg::normalSubnet(args[i + 1]) : QString();
        if (net.isEmpty()) {
            fail(QStringLiteral("--subnet takes a network as a.b.c.d/len (at least /8) or x:y::/len (at least /16), not \"%1\"; "
                                "nothing was changed").arg(i + 1 < args.size() ? args[i + 1] : QString()));
            return false;
        }
        if (!out->contains(net))
            *out << net;
        ++i;
    }
    if (out->isEmpty())
        *out = kv::pg::machineSubnets();
    if (out->isEmpty()) {
        fail(QStringLiteral("the machine has no network address to share on (name one with --subnet); nothing was changed"));
        return false;
    }
    return true;
}

// What a shared server holds for a desk whose link died without a reset (power cut, cable,
// Wi-Fi) ends soon, so that its row locks, its held bills and its operator's lock go: the
// connection front finds the dead link and ends the desk's server session, and a
// transaction left idle ends after the bound the program also sets on its own connections
// (it never leaves one open while it waits for the operator). A desk waits for another's
// row longer than that. The keepalives (asked after 10 s idle, every 5 s, three times;
// unacknowledged data ends a link after 25 s) serve a TCP link should the server ever have
// one; on its socket they change nothing.
QStringList deadPeerSettings()
{
    return {QStringLiteral("tcp_keepalives_idle=10"), QStringLiteral("tcp_keepalives_interval=5"),
            QStringLiteral("tcp_keepalives_count=3"), QStringLiteral("tcp_user_timeout=25000"),
            QStringLiteral("idle_in_transaction_session_timeout=") + QLatin1String(kv::data::IdleTransactionBound)};
}

// The shop's database made ready for the other desks as the holding desk's first login
// would: created from the template when missing, then every upgrade step, index script
// and desk grant, as the shop's login sa on the socket. A remote desk runs none of them.
bool prepareShopDatabase(QString *error)
{
    namespace d = kv::data;
    bool ready = false;
    {
        d::TDM dm;
        try {
            QString server, password, port;
            d::TDM::GetPort(server, password, port);
            QString why;
            if (!dm.OpenMaster(server, password, &why))
                throw d::DbError(why);
            dm.OpenShopDatabase(server, password);
            const d::UpgradeResult r = d::runUpgradeLoop(dm.newLoginProc());
            ready = r.failed.isEmpty();
            if (!ready)
                *error = QStringLiteral("upgrade step %1 did not commit: %2").arg(r.failed.first()).arg(r.errors.value(0));
        } catch (const std::exception &e) {
            *error = QStringLiteral("the shop's database is not ready: ") + QString::fromUtf8(e.what());
        }
        d::sharedConnection().close();
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(d::SharedConnection));
    return ready;
}

// Lets the other desks of the shop in: on the machine's addresses, TLS only, scram, the
// shop's database alone, as the desk login, from the shop's subnets.
int share(const QStringList &args)
{
    kv::paths::setProgramDir(QFileInfo(msdeDir()).absolutePath());
    const QString dir = dataDir();
    if (!hasCluster(dir))
        return fail(QStringLiteral("the instance is not installed (run VeskSQLServer --install)"));
    QStringList subnets;
    if (!sharedSubnets(args, &subnets))
        return 1;
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return failWith(kv::pg::install_exit::NoServerPrograms, QStringLiteral("the openssl program is missing"));
    if (kv::pg::front::program().isEmpty())
        return failWith(kv::pg::install_exit::NoServerPrograms,
                        QStringLiteral("the connection front pgbouncer is missing (scripts/setup.sh installs it)"));
    std::printf("VeskSQLServer: other desks may connect from %s\n", subnets.join(QStringLiteral(", ")).toLocal8Bit().constData());
    std::fflush(stdout);
    const QString password = chooseDeskPassword();
    if (password.isEmpty())
        return 1;

    const kv::pg::Account owner = kv::pg::ownerOf(dir);
    const bool wasRunning = stopForChange(dir);
    const QString key = dir + QStringLiteral("/server.key"), crt = dir + QStringLiteral("/server.crt");
    const QString newKey = key + QStringLiteral(".new"), newCrt = crt + QStringLiteral(".new");
    QFile::remove(newKey);
    QFile::remove(newCrt);
    const int rc = kv::pg::run(openssl,
                               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-sha256"),
                                QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"),
                                QStringLiteral("/CN=Kelvorin shared database"), QStringLiteral("-keyout"), newKey,
                                QStringLiteral("-out"), newCrt},
                               owner, logFile());
    ::chmod(QFile::encodeName(newKey).constData(), 0600);
    if (rc != 0 || !QFile::exists(newKey) || !QFile::exists(newCrt)) {
        QFile::remove(newKey);
        QFile::remove(newCrt);
        if (wasRunning)
            startAgain();
        return fail(QStringLiteral("the certificate could not be made; see VeskSQLServer.log"));
    }
    QString error;
    const bool changed = withSocketServer(dir, [&](const QString &socket, int port, const kv::pg::Account &as) {
        return kv::pg::shareWithDesks(socket, port, owner.name, as, password, &error) && prepareShopDatabase(&error);
    }, &error);
    kv::pg::front::Settings front;
    front.dataDir = dir;
    front.port = kv::pg::clusterPort(dir);
    front.subnets = subnets;
    front.deskVerifier = kv::pg::scramVerifier(QString::fromLatin1(kv::pg::DeskRole), password);
    if (!changed || !kv::pg::writeHba(dir, owner.name, true, &error) || !kv::pg::front::write(front, &error)) {
        // Not shared: the server comes back on its socket.
        QFile::remove(newKey);
        QFile::remove(newCrt);
        kv::pg::writeHba(dir, owner.name, sharedCluster(dir) && kv::pg::front::configured(dir), nullptr);
        if (wasRunning)
            startAgain();
        return fail(QStringLiteral("the desk login was not set: ") + error);
    }
    QFile::remove(key);
    QFile::remove(crt);
    QFile::rename(newKey, key);
    QFile::rename(newCrt, crt);
    QFile::remove(sharedCertificate());
    if (!QFile::copy(crt, sharedCertificate()))
        return fail(QStringLiteral("cannot write ") + sharedCertificate());
    QFile::setPermissions(sharedCertificate(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (wasRunning)
        startAgain();
    std::printf("VeskSQLServer: shared on port %d for %s as the login %s; copy %s to the MSDE folder of each other desk\n",
                kv::pg::clusterPort(dir), subnets.join(QStringLiteral(", ")).toLocal8Bit().constData(), kv::pg::DeskRole,
                sharedCertificate().toLocal8Bit().constData());
    return 0;
}

// Back to the socket alone.
int unshare()
{
    kv::paths::setProgramDir(QFileInfo(msdeDir()).absolutePath());
    const QString dir = dataDir();
    if (!hasCluster(dir))
        return fail(QStringLiteral("the instance is not installed (run VeskSQLServer --install)"));
    const bool wasRunning = stopForChange(dir);
    QString error;
    if (!kv::pg::writeHba(dir, kv::pg::ownerOf(dir).name, false, &error))
        return fail(error);
    kv::pg::front::remove(dir);
    QFile::remove(dir + QStringLiteral("/server.key"));
    QFile::remove(dir + QStringLiteral("/server.crt"));
    QFile::remove(sharedCertificate());
    if (wasRunning)
        startAgain();
    std::printf("VeskSQLServer: no longer shared\n");
    return 0;
}

int stop()
{
    const QString dir = dataDir();
    if (dir.isEmpty())
        return 0;
    const bool stopped = kv::pg::stopCluster(dir);
    const bool frontStopped = kv::pg::front::stop(dir);
    return stopped && frontStopped ? 0 : fail(QStringLiteral("the server did not stop"));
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
    // Nothing of this machine needs TCP to it: the server has no TCP port at all (no one can
    // fill its connections). Shared, other desks reach it through the connection front.
    QStringList args{QStringLiteral("-D"), dir, QStringLiteral("-p"), QString::number(port),
                     QStringLiteral("-c"), QStringLiteral("unix_socket_directories=") + socket,
                     QStringLiteral("-c"), QStringLiteral("listen_addresses=")};
    const bool shared = sharedCluster(dir) && kv::pg::front::configured(dir);
    if (sharedCluster(dir) && !shared)
        std::fprintf(stderr, "the server was shared without its connection front: other desks get in again "
                             "once VeskSQLServer --share has run\n");
    if (shared) {
        args << QStringLiteral("-c") << QStringLiteral("max_connections=%1").arg(kv::pg::front::ServerConnections);
        for (const QString &setting : deadPeerSettings())
            args << QStringLiteral("-c") << setting;
    }
    const pid_t pid = kv::pg::spawn(kv::pg::tool(QStringLiteral("postgres")), args, owner, logFile());
    if (pid < 0)
        return fail(QStringLiteral("cannot start postgres"));
    g_child = pid;
    if (shared) {
        // The front holds a descriptor per client: let it reach its own client limit.
        rlimit files {};
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
            const rlim_t want = rlim_t(kv::pg::front::ClientLimit) + 2 * rlim_t(kv::pg::front::DeskServerConnections) + 64;
            if (files.rlim_cur < want) {
                files.rlim_cur = files.rlim_max == RLIM_INFINITY ? want : std::min(want, files.rlim_max);
                if (::getuid() == 0 && files.rlim_max != RLIM_INFINITY && files.rlim_max < want)
                    files.rlim_cur = files.rlim_max = want;
                ::setrlimit(RLIMIT_NOFILE, &files);
            }
        }
        kv::pg::front::stop(dir); // one left by a launcher that was killed
        g_front = kv::pg::front::start(dir, owner, logFile());
        if (g_front < 0)
            // Not a failed start of the server (the desks read "VeskSQLServer:" lines as one):
            // this machine's desk works on, the others wait for the front.
            std::fprintf(stderr, "the connection front for other desks did not start\n");
    }
    int status = 0;
    for (;;) {
        int st = 0;
        const pid_t ended = ::waitpid(-1, &st, 0);
        if (ended < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ended == pid) {
            status = st;
            break;
        }
        if (ended == g_front && !g_stopping) {
            // The front ended on its own: other desks are cut off until it is back.
            std::fprintf(stderr, "the connection front for other desks ended; starting it again\n");
            std::fflush(stderr);
            g_front = 0;
            ::sleep(2);
            if (!g_stopping)
                g_front = kv::pg::front::start(dir, owner, logFile());
        }
    }
    if (g_front > 0) {
        ::kill(g_front, SIGTERM);
        while (::waitpid(g_front, nullptr, 0) < 0 && errno == EINTR) {
        }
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
    try {
        if (args.contains(QStringLiteral("--share")))
            return share(args);
        if (args.contains(QStringLiteral("--unshare")))
            return unshare();
    } catch (const kv::IniWriteError &e) {
        return failWith(kv::pg::install_exit::NotWritable, QStringLiteral("cannot write ") + e.path());
    }
    return serve();
}
