/*
 * Finds, starts and inspects the program folder's private database server, and tests logins to it.
 * PrivateServer's static calls resolve the launcher and log paths, start the launcher detached
 * with its error output appended to the log, and read that log back for the newest complaint.
 * StartWatch notes the log's size when made, so that failure() passes only what was written since
 * to startFailureIn. probeConnection makes one blocking libpq attempt; ConnectProbe runs it on a
 * thread of its own and reports through a shared block that its destructor clears, so a thread
 * finishing late reports to nobody.
 */
#include "data/PrivateServer.h"
#include <vector>
#include "data/DbError.h"
#include "data/TDM.h"
#include "util/AppPaths.h"
#include "util/Process.h"
#include "server/PgTools.h"
#include <QFileInfo>
#include <algorithm>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <libpq-fe.h>

namespace kv::data {

QString PrivateServer::programPath() { return TDM::serverProgramPath(); }
QString PrivateServer::logFilePath() { return paths::programFile(QStringLiteral("MSDE/VeskSQLServer.log")); }
bool PrivateServer::installed() { return QFile::exists(programPath()); }
// By full path: another program folder on this machine may run a server of its own.
bool PrivateServer::running() { return FindProcess(programPath()); }

bool PrivateServer::alive()
{
    if (running())
        return true;
    // canonicalFilePath is empty when the data folder does not exist, so a missing cluster is
    // never looked up for a postmaster.
    const QString data = QFileInfo(paths::programFile(QStringLiteral("MSDE/Data"))).canonicalFilePath();
    return !data.isEmpty() && pg::runningPid(data) != 0;
}

bool PrivateServer::start()
{
    // Detached and with no handles of ours: it outlives this process.
    QProcess server;
    server.setProgram(programPath());
    server.setStandardInputFile(QProcess::nullDevice());
    server.setStandardOutputFile(QProcess::nullDevice());
    // Appended, not truncated: earlier complaints stay, and the offset a StartWatch took before
    // this start still points into the same file.
    server.setStandardErrorFile(logFilePath(), QIODevice::Append);
    // Nothing waits on the child here, so the QProcess may go out of scope at once; false when the
    // program could not be launched.
    return server.startDetached();
}

QString PrivateServer::lastLogLine()
{
    QFile f(logFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Only the last 64 KiB is read; a line cut by the seek is scanned like any other.
    if (f.size() > 64 * 1024)
        f.seek(f.size() - 64 * 1024);
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // A failed bind says more than the FATAL that follows it.
    static const char *const marks[] = {"could not bind", "FATAL:", "PANIC:", "VeskSQLServer:"};
    // From the newest line back, so the latest complaint wins; within one line the marks are tried
    // in the order of the table.
    for (int i = lines.size() - 1; i >= 0; --i) {
        const QString &l = lines[i];
        for (const char *m : marks) {
            const int at = l.indexOf(QLatin1String(m));
            if (at < 0)
                continue;
            QString text = l.mid(at);
            // A match that begins with a level word loses it: "FATAL:  could not load" becomes
            // "could not load" after the trim.
            for (const char *level : {"FATAL:", "PANIC:", "LOG:", "VeskSQLServer:"}) {
                const int p = text.indexOf(QLatin1String(level));
                if (p == 0)
                    text = text.mid(int(qstrlen(level)));
            }
            // Skip a bare FATAL that only follows a bind failure further up.
            if (text.contains(QLatin1String("could not create any TCP/IP sockets"))) {
                // Looks at most five lines further up for the bind failure; none found, the FATAL
                // text itself is returned.
                for (int j = i - 1; j >= 0 && j >= i - 5; --j)
                    if (lines[j].contains(QLatin1String("could not bind"))) {
                        const int b = lines[j].indexOf(QLatin1String("could not bind"));
                        return lines[j].mid(b).trimmed();
                    }
            }
            return text.trimmed();
        }
    }
    return {};
}

namespace {
// "2026-01-02 10:00:00.123 UTC [4711] FATAL:  …": the process id in brackets, or 0.
qint64 linePid(const QString &line)
{
    // "[4711] FATAL: …" gives 4711; a line without a bracket pair or with no number between them
    // gives 0.
    const int open = line.indexOf(u'[');
    const int close = open >= 0 ? line.indexOf(u']', open) : -1;
    if (close < 0)
        return 0;
    bool ok = false;
    const qint64 pid = line.mid(open + 1, close - open - 1).toLongLong(&ok);
    return ok ? pid : 0;
}
} // namespace

QString startFailureIn(const QString &logText)
{
    const QStringList lines = logText.split(u'\n', Qt::SkipEmptyParts);
    // Stays 0 until a "starting PostgreSQL" line is seen, and while it is 0 every FATAL or PANIC
    // counts; a later start line replaces the id.
    qint64 postmaster = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &l = lines[i];
        if (l.contains(QLatin1String("starting PostgreSQL"))) {
            postmaster = linePid(l);
            continue;
        }
        if (l.startsWith(QLatin1String("VeskSQLServer:")))
            return l.mid(int(qstrlen("VeskSQLServer:"))).trimmed();
        int at = l.indexOf(QLatin1String("FATAL:"));
        if (at < 0)
            at = l.indexOf(QLatin1String("PANIC:"));
        if (at < 0)
            continue;
        // A client the starting server turned away logs its own FATAL under its own id.
        if (postmaster != 0 && linePid(l) != postmaster)
            continue;
        // A failed bind says more than the FATAL that follows it.
        for (int j = i - 1; j >= 0 && j >= i - 5; --j) {
            const int b = lines[j].indexOf(QLatin1String("could not bind"));
            if (b >= 0)
                return lines[j].mid(b).trimmed();
        }
        // Both "FATAL:" and "PANIC:" are six characters long, so the same offset skips either.
        return l.mid(at + 6).trimmed();
    }
    return {};
}

StartWatch::StartWatch()
{
    // A missing log reads as size 0, so failure() later reads it from its start.
    m_from = QFileInfo(PrivateServer::logFilePath()).size();
}

QString StartWatch::failure() const
{
    QFile f(PrivateServer::logFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A log begun again (removed meanwhile) is read from its start.
    const qint64 from = f.size() < m_from ? 0 : m_from;
    // Never more than the last 256 KiB: a log grown from 10 KiB at the start to 400 KiB is read
    // from 144 KiB.
    f.seek(std::max(from, f.size() - 256 * 1024));
    return startFailureIn(QString::fromUtf8(f.readAll()));
}

QString installFailureText(int exitCode, const QString &output)
{
    namespace ie = pg::install_exit;
    // Codes come from pg::install_exit; -1 reads as the launcher not running at all.
    switch (exitCode) {
    case ie::NoServerPrograms:
        return QStringLiteral("安装数据服务失败：本机没有安装数据库服务器程序。请先安装 PostgreSQL 15 服务器程序"
                              "（软件包 postgresql-15：以管理员身份运行 apt-get install postgresql-15，"
                              "或运行本程序源代码中的 scripts/setup.sh），然后重新启动本程序。");
    case ie::NoSpace:
        return QStringLiteral("安装数据服务失败：磁盘空间不足，数据服务至少需要 %1 MB 可用空间。")
            .arg(pg::InstallSpaceBytes / (1024 * 1024));
    case ie::NotWritable: {
        QString path = paths::programFile(QStringLiteral("MSDE"));
        static const QLatin1String mark("VeskSQLServer: cannot write ");
        const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
        // The newest "cannot write" line in the launcher's output names the path; without one the
        // MSDE folder stands.
        for (int i = lines.size() - 1; i >= 0; --i)
            if (lines[i].startsWith(mark)) {
                path = lines[i].mid(mark.size()).trimmed();
                break;
            }
        return QStringLiteral("安装数据服务失败：不能写入“%1”。").arg(path);
    }
    case -1:
        return QStringLiteral("安装数据服务失败：数据服务程序不能运行。");
    default:
        return QStringLiteral("安装数据服务失败。");
    }
}

ProbeResult probeConnection(const ConnectionSettings &s)
{
    // Kept in locals because keys and vals hold raw pointers into these arrays until
    // PQconnectdbParams returns.
    const QByteArray host = s.host().toUtf8(), port = QByteArray::number(s.port()), user = s.user.toUtf8(),
                     pass = s.password.toUtf8(), db = s.database.toUtf8();
    std::vector<const char *> keys{"host", "port", "user", "password", "dbname", "connect_timeout"};
    std::vector<const char *> vals{host.constData(), port.constData(), user.constData(), pass.constData(),
                                   db.constData(), "2"};
    // Held in a local for the same reason: its keys and values are pointed to below.
    const auto tls = s.tlsParameters(); // a remote server: inside TLS only
    for (const auto &[key, value] : tls) {
        keys.push_back(key.constData());
        vals.push_back(value.constData());
    }
    // libpq reads both arrays up to a null entry.
    keys.push_back(nullptr);
    vals.push_back(nullptr);
    ProbeResult r;
    // Asked first: a server still starting up refuses logins for a moment, which is no
    // refusal of this one.
    const char *pingKeys[] = {"host", "port", "dbname", "connect_timeout", nullptr};
    const char *pingVals[] = {host.constData(), port.constData(), db.constData(), "2", nullptr};
    // Asked without user or password: PQPING_OK means the server takes connections, so a login
    // failing afterwards is counted as a refusal of these credentials; a server still starting up
    // gives another answer and refused stays false.
    const bool accepting = PQpingParams(pingKeys, pingVals, 0) == PQPING_OK;
    PGconn *conn = PQconnectdbParams(keys.data(), vals.data(), 0);
    // A null conn is only possible when libpq could not allocate; PQfinish then has nothing to
    // free.
    r.ok = conn && PQstatus(conn) == CONNECTION_OK;
    if (!r.ok) {
        r.error = serverText(QString::fromUtf8(conn ? PQerrorMessage(conn) : "out of memory"));
        r.refused = accepting;
    }
    PQfinish(conn);
    return r;
}

// Outlives the probe whenever a thread still holds a copy; owner is a QPointer, so it reads null
// once the probe is gone.
struct ConnectProbe::Shared {
    QPointer<ConnectProbe> owner;
};

ConnectProbe::ConnectProbe(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
}

ConnectProbe::~ConnectProbe()
{
    m_shared->owner = nullptr; // a thread still under way reports to no one
}

void ConnectProbe::start(const ConnectionSettings &s)
{
    // One attempt at a time; m_busy is cleared only by the finished handler below.
    if (m_busy)
        return;
    m_busy = true;
    auto result = std::make_shared<ProbeResult>();
    // Settings are captured by value so the thread works on its own copy; result is shared between
    // the thread and the handler that reads it.
    QThread *t = QThread::create([s, result] { *result = probeConnection(s); });
    std::shared_ptr<Shared> shared = m_shared;
    // Queued to the GUI thread: the owner may be gone by then.
    connect(t, &QThread::finished, t, [t, shared, result] {
        t->deleteLater();
        if (ConnectProbe *p = shared->owner) {
            p->m_busy = false;
            emit p->finished(*result);
        }
    });
    t->start();
}

} // namespace kv::data
