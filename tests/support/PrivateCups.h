#pragma once
#include "Patience.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <cups/cups.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kv::test {

// A print scheduler of the test's own: cupsd with its settings, spool, state and logs in a
// temporary folder, listening on a socket there only, no browsing and no authentication.
// Its queues are made with lpadmin, as a shop's are. Run as root, the scheduler runs its
// backends as lp, so the folder is open for reading. Its program folder is the system's, with
// one backend more: "kvtest", a printer that says the reasons the test gives its queue and
// then holds the job until it is cancelled.
class PrivateCups {
public:
    PrivateCups()
    {
        const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")};
        const auto find = [&](const QString &name) {
            const QString p = QStandardPaths::findExecutable(name);
            return p.isEmpty() ? QStandardPaths::findExecutable(name, sbin) : p;
        };
        const QString cupsd = find(QStringLiteral("cupsd"));
        m_lpadmin = find(QStringLiteral("lpadmin"));
        m_disable = find(QStringLiteral("cupsdisable"));
        m_reject = find(QStringLiteral("cupsreject"));
        QString serverBin;
        for (const char *dir : {"/usr/lib/cups", "/usr/libexec/cups", "/usr/local/lib/cups"})
            if (QFileInfo(QString::fromLatin1(dir) + QStringLiteral("/backend/socket")).isExecutable())
                serverBin = QString::fromLatin1(dir);
        if (cupsd.isEmpty() || m_lpadmin.isEmpty() || m_disable.isEmpty() || m_reject.isEmpty() || serverBin.isEmpty()) {
            m_why = QStringLiteral("cupsd, lpadmin, cupsdisable, cupsreject or the socket backend is not installed");
            return;
        }
        // A short path: the socket's name must fit a sockaddr_un.
        const QString base = QFileInfo(QStringLiteral("/tmp")).isWritable() ? QStringLiteral("/tmp") : QDir::tempPath();
        m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kv-cups-XXXXXX"));
        if (!m_dir->isValid()) {
            m_why = QStringLiteral("no temporary folder");
            return;
        }
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                 | QFileDevice::ReadOther | QFileDevice::ExeOther);
        const QDir d(m_dir->path());
        for (const char *sub : {"spool", "spool/tmp", "cache", "state", "log", "ppd", "reasons", "bin/backend"})
            d.mkpath(QString::fromLatin1(sub));
        if (!privateServerBin(serverBin, d.filePath(QStringLiteral("bin")))) {
            m_why = QStringLiteral("no program folder for the scheduler");
            return;
        }
        serverBin = d.filePath(QStringLiteral("bin"));
        m_socket = d.filePath(QStringLiteral("cups.sock"));
        const QString files = d.filePath(QStringLiteral("cups-files.conf"));
        const QString conf = d.filePath(QStringLiteral("cupsd.conf"));
        write(files, QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
                                    "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                    "PageLog %1/log/page_log\nPrintcap %1/printcap\nServerBin %2\nFileDevice No\n")
                         .arg(d.path(), serverBin));
        write(conf, QStringLiteral("Listen %1\nBrowsing No\nBrowseLocalProtocols none\nDefaultAuthType None\n"
                                   "WebInterface No\nLogLevel debug\nJobRetryInterval 1\n"
                                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                   "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n")
                        .arg(m_socket));
        m_cupsd.setProgram(cupsd);
        m_cupsd.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), conf, QStringLiteral("-s"), files});
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start();
        if (!m_cupsd.waitForStarted(PatienceMs)) {
            m_why = QStringLiteral("cupsd does not start: ") + m_cupsd.errorString();
            return;
        }
        const bool up = waitUntil([&] { return m_cupsd.state() != QProcess::Running || answers(); });
        if (!up || m_cupsd.state() != QProcess::Running) {
            m_cupsd.waitForFinished(PatienceMs);
            m_why = QStringLiteral("cupsd cannot run here: ") + QString::fromLocal8Bit(m_cupsd.readAll()) + log().right(2000);
            return;
        }
        m_ok = true;
    }
    ~PrivateCups()
    {
        if (m_cupsd.state() == QProcess::NotRunning)
            return;
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(PatienceMs))
            m_cupsd.kill();
        m_cupsd.waitForFinished(PatienceMs);
    }
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    // The scheduler's address as CUPS_SERVER and cupsSetServer take it.
    QString server() const { return m_socket; }

    // A raw queue to a socket printer on 127.0.0.1, enabled and taking jobs.
    bool addRawQueue(const QString &name, quint16 port, QString *error)
    {
        return run(m_lpadmin, {QStringLiteral("-h"), m_socket, QStringLiteral("-p"), name, QStringLiteral("-v"),
                               QStringLiteral("socket://127.0.0.1:%1").arg(port), QStringLiteral("-E")},
                   error);
    }
    // A raw queue to the test printer, which says these printer-state-reasons keywords
    // (media-low-warning, …) once it has the job, and then holds the job.
    bool addReasonsQueue(const QString &name, const QStringList &reasons, QString *error)
    {
        write(QDir(m_dir->path()).filePath(QStringLiteral("reasons/") + name), reasons.join(u'\n') + u'\n');
        return run(m_lpadmin, {QStringLiteral("-h"), m_socket, QStringLiteral("-p"), name, QStringLiteral("-v"),
                               QStringLiteral("kvtest:/") + name, QStringLiteral("-E")},
                   error);
    }
    // A queue with a driver (the PPD's text) to a socket printer on 127.0.0.1.
    bool addPpdQueue(const QString &name, quint16 port, const QString &ppd, QString *error)
    {
        const QString file = QDir(m_dir->path()).filePath(QStringLiteral("ppd/") + name + QStringLiteral(".ppd"));
        write(file, ppd);
        return run(m_lpadmin, {QStringLiteral("-h"), m_socket, QStringLiteral("-p"), name, QStringLiteral("-v"),
                               QStringLiteral("socket://127.0.0.1:%1").arg(port), QStringLiteral("-P"), file,
                               QStringLiteral("-E")},
                   error);
    }
    // Pauses a queue as the shop's "stop printer" does.
    bool pause(const QString &name, QString *error)
    {
        return run(m_disable, {QStringLiteral("-h"), m_socket, name}, error);
    }
    // Makes a queue refuse new jobs.
    bool reject(const QString &name, QString *error)
    {
        return run(m_reject, {QStringLiteral("-h"), m_socket, name}, error);
    }
    // The state of a queue's jobs and its printer-state-reasons, as the scheduler tells
    // them to anyone (this thread's scheduler: cupsSetServer or CUPS_SERVER).
    static QList<ipp_jstate_t> jobStates(const QString &queue)
    {
        QList<ipp_jstate_t> out;
        cups_job_t *jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < n; ++i)
            out << jobs[i].state;
        if (n > 0)
            cupsFreeJobs(n, jobs);
        return out;
    }
    static QString reasons(const QString &queue)
    {
        cups_dest_t *dests = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        QString out;
        if (cups_dest_t *d = cupsGetDest(queue.toUtf8().constData(), nullptr, n, dests))
            out = QString::fromUtf8(cupsGetOption("printer-state-reasons", d->num_options, d->options));
        cupsFreeDests(n, dests);
        return out;
    }
    QString log() const
    {
        QFile f(QDir(m_dir ? m_dir->path() : QString()).filePath(QStringLiteral("log/error_log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

private:
    // The system's program folder entry by entry, and a backend folder of its backends and
    // the test printer.
    bool privateServerBin(const QString &system, const QString &mine) const
    {
        const QDir sys(system);
        for (const QString &e : sys.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (e != u"backend" && !QFile::link(sys.filePath(e), QDir(mine).filePath(e)))
                return false;
        const QDir backends(sys.filePath(QStringLiteral("backend")));
        for (const QString &e : backends.entryList(QDir::Files))
            if (!QFile::link(backends.filePath(e), QDir(mine).filePath(QStringLiteral("backend/") + e)))
                return false;
        // Says its queue's reasons, then holds the job until it is cancelled (or the
        // scheduler, its parent, ends).
        const QString backend = QDir(mine).filePath(QStringLiteral("backend/kvtest"));
        write(backend, QStringLiteral("#!/bin/sh\n"
                                      "if [ $# -eq 0 ]; then echo 'direct kvtest \"Test\" \"Test printer\"'; exit 0; fi\n"
                                      "while read -r r; do [ -n \"$r\" ] && echo \"STATE: +$r\" >&2; done < '%1/'\"$PRINTER\"\n"
                                      "exec tail --pid=$PPID -f /dev/null\n")
                           .arg(QDir(m_dir->path()).filePath(QStringLiteral("reasons"))));
        return QFile::setPermissions(backend, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther);
    }
    static void write(const QString &path, const QString &text)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
    }
    bool answers() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(m_socket);
        if (size_t(p.size()) >= sizeof a.sun_path) {
            ::close(fd);
            return false;
        }
        memcpy(a.sun_path, p.constData(), size_t(p.size()));
        const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }
    static bool run(const QString &program, const QStringList &args, QString *error)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        const bool done = p.waitForFinished(PatienceMs);
        const bool ok = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok && error)
            *error = program + u' ' + args.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
        return ok;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_cupsd;
    QString m_lpadmin, m_disable, m_reject, m_socket, m_why;
    bool m_ok = false;
};

} // namespace kv::test
