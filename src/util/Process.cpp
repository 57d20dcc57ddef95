/*
 * Process helpers for Linux built on POSIX calls and /proc. endProcess runs the handler set by
 * setEndProcessHandler and then exits at once. FindProcess scans the numeric /proc entries.
 * TerminateApp asks with SIGTERM, polls alive() every 10 ms and ends with SIGKILL.
 */
#include "util/Process.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv {

namespace {
std::function<void(int)> &handler()
{
    static std::function<void(int)> h;
    return h;
}
bool alive(pid_t pid)
{
    int status = 0;
    // A child of this process that has exited is reaped here; in every other case the checks go
    // on.
    if (::waitpid(pid, &status, WNOHANG) == pid) // our own child: reap it
        return false;
    if (::kill(pid, 0) != 0)
        return false;
    // A zombie no longer runs.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray s = stat.readAll();
        // The state letter follows ") " after the name; the last ')' is searched because the name
        // may itself hold parentheses.
        const int close = s.lastIndexOf(')');
        if (close > 0 && close + 2 < s.size() && s[close + 2] == 'Z')
            return false;
    }
    return true;
}
} // namespace

void endProcess(int code)
{
    if (handler())
        handler()(code);
    // std::_Exit skips static destructors and atexit work, so buffered C output is flushed by
    // hand.
    std::fflush(nullptr);
    std::_Exit(code);
}

void setEndProcessHandler(std::function<void(int)> h)
{
    handler() = std::move(h);
}

bool FindProcess(const QString &name)
{
    const QString canonical = name.contains(u'/') ? QFileInfo(name).canonicalFilePath() : QString();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid)
            continue;
        QStringList candidates;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        if (!exe.isEmpty())
            candidates << exe;
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmd.open(QIODevice::ReadOnly)) {
            const QByteArray argv0 = cmd.readAll().split('\0').value(0);
            if (!argv0.isEmpty())
                candidates << QFile::decodeName(argv0);
        }
        for (const QString &c : candidates) {
            if (c.compare(name, Qt::CaseInsensitive) == 0 || (!canonical.isEmpty() && c == canonical)
                || QFileInfo(c).fileName().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

void TerminateApp(uint32_t pid, uint32_t waitMs)
{
    // pid 0 would signal the whole process group, and this process must not end itself.
    if (pid == 0 || static_cast<pid_t>(pid) == ::getpid())
        return;
    const pid_t p = static_cast<pid_t>(pid);
    if (!alive(p))
        return;
    ::kill(p, SIGTERM);
    QElapsedTimer t;
    t.start();
    // With waitMs 0 no wait happens, and a process that is still alive gets SIGKILL.
    while (alive(p) && t.elapsed() < waitMs)
        QThread::msleep(10);
    if (alive(p))
        ::kill(p, SIGKILL);
    ::waitpid(p, nullptr, WNOHANG);
}

} // namespace kv
