/*
 * Builds and removes pairs of network namespaces with the ip tool, and moves a single thread into
 * one of them. NetPair's constructor runs its setup steps in order and stops at the first failure,
 * keeping that step's message in m_error. Its destructor kills the processes inside each namespace
 * before deleting it. InNamespace keeps a descriptor of the thread's own namespace, switches the
 * thread with setns, and switches it back on destruction.
 */
#include "NetNamespace.h"
#include "Patience.h"
#include <QAtomicInt>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv::test {

namespace {
// Runs ip with its arguments; "" on success, else what it said.
QString ip(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), args);
    // An ip call that hangs is reported after 60 seconds rather than blocking the caller.
    if (!p.waitForFinished(60000))
        return QStringLiteral("ip ") + args.join(u' ') + QStringLiteral(": no answer");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("ip ") + args.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()).trimmed();
    return {};
}

QList<pid_t> pidsInside(const QString &ns)
{
    QProcess p;
    p.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("pids"), ns});
    p.waitForFinished(60000);
    QList<pid_t> out;
    // ip netns pids prints one pid per line; empty or non-numeric lines parse as 0 and are
    // skipped.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (const pid_t pid = line.trimmed().toInt(); pid > 0)
            out << pid;
    return out;
}

// Ends every process inside the namespace and waits until each is gone.
void emptyNamespace(const QString &ns)
{
    for (const pid_t pid : pidsInside(ns))
        ::kill(pid, SIGKILL);
    waitUntil([&] {
        for (const pid_t pid : pidsInside(ns))
            if (::waitpid(pid, nullptr, WNOHANG) != pid && ::kill(pid, 0) == 0)
                return false;
        return true;
    });
}

QString uniqueName(const char *role)
{
    static QAtomicInt counter;
    // For example, role "s", pid 4321 and counter 0 give "kvs4321x0". The pid keeps names apart
    // across processes, and the atomic counter keeps them apart across pairs within one process.
    return QStringLiteral("kv%1%2x%3").arg(QString::fromLatin1(role)).arg(::getpid()).arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

NetPair::NetPair()
    : m_server(uniqueName("s")), m_client(uniqueName("c"))
{
    // Taking the pid modulo 100000 keeps the veth names short: pid 1234567 gives "kvv34567s" and
    // "kvv34567c".
    const QString vs = QStringLiteral("kvv%1s").arg(::getpid() % 100000), vc = QStringLiteral("kvv%1c").arg(::getpid() % 100000);
    const QList<QStringList> steps{
        {"netns", "add", m_server},
        {"netns", "add", m_client},
        // Made inside the server's namespace, so no link ever shows in the machine's own.
        {"-n", m_server, "link", "add", vs, "type", "veth", "peer", "name", vc, "netns", m_client},
        {"-n", m_server, "addr", "add", serverAddress() + "/24", "dev", vs},
        {"-n", m_client, "addr", "add", clientAddress() + "/24", "dev", vc},
        {"-n", m_server, "link", "set", vs, "up"},
        {"-n", m_client, "link", "set", vc, "up"},
        {"-n", m_server, "link", "set", "lo", "up"},
        {"-n", m_client, "link", "set", "lo", "up"},
    };
    for (const QStringList &step : steps) {
        // When a step fails, the constructor returns with m_error set and skips the later steps;
        // the destructor still tries to delete both namespaces.
        m_error = ip(step);
        if (!m_error.isEmpty())
            return;
    }
}

NetPair::~NetPair()
{
    for (const QString &ns : {m_server, m_client}) {
        emptyNamespace(ns);
        // The result of the delete is ignored, so a namespace that was never created does not stop
        // the teardown.
        ip({QStringLiteral("netns"), QStringLiteral("del"), ns});
    }
}

QStringList NetPair::inside(const QString &ns, const QString &program, const QStringList &args)
{
    return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns, program} + args;
}

InNamespace::InNamespace(const QString &ns)
{
    // /proc/thread-self names the calling thread, so only this thread's namespace changes.
    m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(QFile::encodeName(QStringLiteral("/run/netns/") + ns).constData(), O_RDONLY | O_CLOEXEC);
    // m_ok is true only when both files opened and setns succeeded; otherwise the destructor does
    // not switch back.
    m_ok = m_home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        ::close(target);
}

InNamespace::~InNamespace()
{
    if (m_ok)
        ::setns(m_home, CLONE_NEWNET);
    if (m_home >= 0)
        ::close(m_home);
}

} // namespace kv::test
