/*
 * Starts and stops a throwaway PostgreSQL cluster for the tests, under a temporary directory named
 * from a hash of the cluster info path. startCluster clears what an interrupted run left and
 * initialises a data directory. It runs the server on a socket directory only, creates the role sa
 * and builds two templates: the base from the shipped script, and the default copied from it and
 * handed to the optional finisher. It then writes host, port and data directory to the info file
 * that readClusterInfo reads. stopCluster kills the server at once and discards the directory.
 * setTemplateFinisher takes effect only if called before startCluster.
 */
#include "TestCluster.h"
#include "data/ConnectionString.h"
#include "util/IniFile.h"
#include "server/PgTools.h"
#include "data/TMyADOQuery.h"
#include <QCryptographicHash>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv::test {

namespace {
// A function-local static, so the finisher exists whenever it is first used; it stays empty until
// setTemplateFinisher sets it.
std::function<bool(const QString &, QString *)> &finisher()
{
    static std::function<bool(const QString &, QString *)> f;
    return f;
}
QString baseDir()
{
    // Ten hex digits of a SHA-1 of the info path: the same path always maps to the same directory,
    // so a later start finds and clears it.
    const QByteArray id = QCryptographicHash::hash(clusterInfoPath().toUtf8(), QCryptographicHash::Sha1).toHex().left(10);
    return QDir::tempPath() + QStringLiteral("/kv-test-") + QString::fromLatin1(id);
}
// A cluster of hundreds of copied databases takes minutes to delete: move it aside and
// let a detached process remove it, so neither start nor stop waits for the disk.
void discard(const QString &dir)
{
    if (!QFileInfo::exists(dir))
        return;
    // The pid and millisecond suffix keep two discards of the same directory from picking the same
    // name.
    const QString gone = dir + QStringLiteral(".gone-") + QString::number(::getpid()) + u'-'
                         + QString::number(QDateTime::currentMSecsSinceEpoch());
    // When the rename fails, the tree is removed in place, and the caller waits for the disk.
    if (!QDir().rename(dir, gone)) {
        QDir(dir).removeRecursively();
        return;
    }
    const QByteArray path = QFile::encodeName(gone);
    // A double fork: the middle child starts a new session and exits at once, and the waitpid
    // below reaps only it. The grandchild running rm is then not a child of the test process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
            // rm gets /dev/null as its standard streams and closes descriptors 3 to 1023, so it
            // keeps none of the test process's files open.
            const int null = ::open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; ++fd)
                ::dup2(null, fd);
            for (int fd = 3; fd < 1024; ++fd)
                ::close(fd);
            ::execlp("rm", "rm", "-rf", path.constData(), static_cast<char *>(nullptr));
        }
        ::_exit(0);
    }
    // When fork fails (-1), the removal runs here synchronously.
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    else
        QDir(gone).removeRecursively();
}

// The test cluster is thrown away: an immediate stop skips the shutdown checkpoint.
void stopNow(const QString &data)
{
    // 0 means no running server was found for this data directory.
    const pid_t pid = pg::runningPid(data);
    if (pid == 0)
        return;
    ::kill(pid, SIGQUIT);
    // Up to 500 checks 20 ms apart, about 10 s. The WNOHANG waitpid reaps the server if it is a
    // child of this process, so a zombie does not keep kill(pid, 0) succeeding.
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i) {
        ::waitpid(pid, nullptr, WNOHANG);
        ::usleep(20000);
    }
    if (::kill(pid, 0) == 0)
        ::kill(pid, SIGKILL);
}

bool shopSettings()
{
    // Only the exact value "shop" selects the shop's server settings.
    return qgetenv("KV_TEST_CLUSTER_SETTINGS") == "shop";
}

int fail(const QString &text)
{
    std::fprintf(stderr, "test cluster: %s\n", text.toLocal8Bit().constData());
    // Returns 1, the failure status of startCluster.
    return 1;
}
} // namespace

void setTemplateFinisher(std::function<bool(const QString &, QString *)> f) { finisher() = std::move(f); }

QString clusterInfoPath()
{
    const QByteArray env = qgetenv("KV_TEST_CLUSTER");
    // KV_TEST_CLUSTER, when set, overrides the built-in path.
    return env.isEmpty() ? QStringLiteral(KV_TEST_CLUSTER_DEFAULT) : QFile::decodeName(env);
}

bool readClusterInfo(ClusterInfo *out)
{
    if (!QFile::exists(clusterInfoPath()))
        return false;
    const IniFile ini(clusterInfoPath());
    out->host = ini.readString(QStringLiteral("Cluster"), QStringLiteral("Host"));
    out->port = ini.readInteger(QStringLiteral("Cluster"), QStringLiteral("Port"), 0);
    out->dataDir = ini.readString(QStringLiteral("Cluster"), QStringLiteral("Data"));
    // The data directory may be empty; only a host and a positive port count. A missing file
    // returns false without touching out.
    return !out->host.isEmpty() && out->port > 0;
}

int startCluster()
{
    const QString base = baseDir();
    const QString data = base + QStringLiteral("/data");
    const QString sock = base + QStringLiteral("/sock");
    // The old server is stopped before its directory is moved away, and the info file is removed,
    // so nothing reads a stale cluster while this one starts.
    stopNow(data); // left by an interrupted run
    discard(base);
    QFile::remove(clusterInfoPath());
    const pg::Account account = pg::clusterAccount();
    QDir().mkpath(sock);
    // The server runs as the cluster account, so it must own the base and socket directories.
    pg::chownTo(base, account);
    pg::chownTo(sock, account);
    pg::InitOptions o;
    o.dataDir = data;
    o.superUser = QStringLiteral("kv_cluster"); // the tests run as the unprivileged "sa", as a shop does
    QString error;
    if (!pg::initCluster(o, account, &error))
        return fail(error);
    const int port = pg::freePort();
    // An empty listen_addresses turns off TCP: clients reach the server only through the socket in
    // sock, whose name still uses the port.
    QStringList args{QStringLiteral("-D"), data, QStringLiteral("-p"), QString::number(port),
                     QStringLiteral("-k"), sock, QStringLiteral("-c"), QStringLiteral("listen_addresses=")};
    // Tests throw the cluster away, so they skip the flushes; the write benchmarks can ask
    // for the shop's private server as it runs (its launcher sets nothing else).
    if (!shopSettings())
        args << QStringLiteral("-c") << QStringLiteral("fsync=off") << QStringLiteral("-c")
             << QStringLiteral("synchronous_commit=off") << QStringLiteral("-c") << QStringLiteral("full_page_writes=off")
             << QStringLiteral("-c") << QStringLiteral("max_connections=300");
    const pid_t pid = pg::spawn(pg::tool(QStringLiteral("postgres")), args, account, base + QStringLiteral("/server.log"));
    // Waits up to 30000 ms for the server to accept connections.
    if (pid < 0 || !pg::waitReady(sock, port, 30000))
        return fail(QStringLiteral("the server did not start; see ") + base + QStringLiteral("/server.log"));

    // The template every test database is copied from.
    QFile tpl(QStringLiteral(KV_STAGE_DIR "/Drassel_Car_Beauty"));
    if (!tpl.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("no template at ") + tpl.fileName());
    const QString script = QString::fromUtf8(tpl.readAll());
    {
        data::ConnectionSettings su;
        // The server is given as "socket directory,port", the form makeConnection takes here.
        su.server = sock + u',' + QString::number(port);
        su.user = o.superUser;
        su.database = QStringLiteral("postgres");
        QSqlDatabase root = data::makeConnection(QStringLiteral("cluster_root"), su);
        if (!root.open())
            return fail(root.lastError().text());
        try {
            // A race test decides which side of a deadlock the server ends by putting off the
            // other side's check.
            data::execScript(root, QStringLiteral("CREATE ROLE sa LOGIN CREATEDB NOSUPERUSER; GRANT pg_signal_backend TO sa; "
                                                  "GRANT SET ON PARAMETER deadlock_timeout TO sa"));
        } catch (const std::exception &e) {
            return fail(QString::fromUtf8(e.what()));
        }
        root.close();
    }
    // Removed only after the block has ended, so no QSqlDatabase handle to the connection is left,
    // as Qt requires.
    QSqlDatabase::removeDatabase(QStringLiteral("cluster_root"));
    {
        data::ConnectionSettings s;
        s.server = sock + u',' + QString::number(port);
        s.database = QStringLiteral("postgres");
        QSqlDatabase admin = data::makeConnection(QStringLiteral("cluster_admin"), s);
        if (!admin.open())
            return fail(admin.lastError().text());
        auto createDb = [&](const char *name, const char *from) {
            // C.UTF-8 collation keeps sort order independent of the host's locale.
            data::execScript(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 ENCODING 'UTF8' "
                                                   "LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'")
                                        .arg(QString::fromLatin1(name), QString::fromLatin1(from)));
        };
        try {
            // The base template comes from template0, so it holds only what the script creates.
            createDb(BaseTemplateDatabase, "template0");
        } catch (const std::exception &e) {
            return fail(QString::fromUtf8(e.what()));
        }
        // The base template: the shipped script only, as a fresh install restores it.
        s.database = QString::fromLatin1(BaseTemplateDatabase);
        {
            QSqlDatabase db = data::makeConnection(QStringLiteral("cluster_base"), s);
            if (!db.open())
                return fail(db.lastError().text());
            try {
                data::execScript(db, script);
            } catch (const std::exception &e) {
                return fail(QStringLiteral("template: ") + QString::fromUtf8(e.what()));
            }
            db.close();
        }
        // The base connection must be closed before the copy below, because PostgreSQL refuses to
        // copy a template that has open sessions.
        QSqlDatabase::removeDatabase(QStringLiteral("cluster_base"));
        // The default template: a copy brought up to date.
        try {
            createDb(TemplateDatabase, BaseTemplateDatabase);
        } catch (const std::exception &e) {
            return fail(QString::fromUtf8(e.what()));
        }
        admin.close();
        s.database = QString::fromLatin1(TemplateDatabase);
        QSqlDatabase db = data::makeConnection(QStringLiteral("cluster_template"), s);
        if (!db.open())
            return fail(db.lastError().text());
        // The finisher gets the connection name and an error slot; false fails the start with that
        // error.
        if (finisher() && !finisher()(QStringLiteral("cluster_template"), &error))
            return fail(QStringLiteral("upgrade of the template: ") + error);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("cluster_admin"));
    QSqlDatabase::removeDatabase(QStringLiteral("cluster_template"));

    // The info file is written last, so it exists only once the cluster is ready.
    IniFile info(clusterInfoPath());
    info.writeString(QStringLiteral("Cluster"), QStringLiteral("Host"), sock);
    info.writeInteger(QStringLiteral("Cluster"), QStringLiteral("Port"), port);
    info.writeString(QStringLiteral("Cluster"), QStringLiteral("Data"), data);
    std::printf("test cluster on %s port %d\n", sock.toLocal8Bit().constData(), port);
    return 0;
}

int stopCluster()
{
    const QString base = baseDir();
    stopNow(base + QStringLiteral("/data"));
    // The server is stopped before its directory is discarded, as in startCluster.
    discard(base);
    QFile::remove(clusterInfoPath());
    return 0;
}

} // namespace kv::test
