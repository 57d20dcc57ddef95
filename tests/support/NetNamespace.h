#pragma once
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace kv::test {

// Two network namespaces of the test's own joined by a veth pair: the shop's server
// machine and another desk's machine, on a cable the test can pull. Their addresses are
// private ones that exist only inside the two namespaces, so nothing reaches any other
// network, and two test processes never meet (the names carry the process id).
// Making namespaces takes root; ok() says whether they were made.
class NetPair {
public:
    const QString serverAddress = QStringLiteral("10.231.0.1");
    const QString deskAddress = QStringLiteral("10.231.0.2");
    const QString subnet = QStringLiteral("10.231.0.0/30");

    NetPair()
        : m_server(QStringLiteral("kvs%1").arg(::getpid())), m_desk(QStringLiteral("kvd%1").arg(::getpid()))
    {
        removeNamespaces(); // left by an earlier process of the same id
        m_ok = ip({QStringLiteral("netns"), QStringLiteral("add"), m_server})
               && ip({QStringLiteral("netns"), QStringLiteral("add"), m_desk})
               && ip({QStringLiteral("link"), QStringLiteral("add"), m_server, QStringLiteral("netns"), m_server,
                      QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"),
                      m_desk, QStringLiteral("netns"), m_desk})
               && in(m_server, {QStringLiteral("addr"), QStringLiteral("add"), serverAddress + QStringLiteral("/30"),
                                QStringLiteral("dev"), m_server})
               && in(m_desk, {QStringLiteral("addr"), QStringLiteral("add"), deskAddress + QStringLiteral("/30"),
                              QStringLiteral("dev"), m_desk})
               && in(m_server, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")})
               && in(m_desk, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")})
               && in(m_server, {QStringLiteral("link"), QStringLiteral("set"), m_server, QStringLiteral("up")})
               && in(m_desk, {QStringLiteral("link"), QStringLiteral("set"), m_desk, QStringLiteral("up")});
    }
    ~NetPair() { removeNamespaces(); }
    NetPair(const NetPair &) = delete;
    NetPair &operator=(const NetPair &) = delete;

    bool ok() const { return m_ok; }

    // The command line that runs program with its arguments on the server's machine.
    QStringList onServer(const QString &program, const QStringList &args = {}) const
    {
        return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), m_server, program} + args;
    }

    // Runs f with this thread on the desk's machine: the sockets it opens stay there when
    // the thread comes back. False when the thread could not go there.
    template <class F>
    bool onDesk(F &&f) const
    {
        const int here = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int there = ::open(QFile::encodeName(QStringLiteral("/run/netns/") + m_desk).constData(), O_RDONLY | O_CLOEXEC);
        const bool went = here >= 0 && there >= 0 && ::setns(there, CLONE_NEWNET) == 0;
        if (went) {
            f();
            (void)::setns(here, CLONE_NEWNET);
        }
        if (here >= 0)
            ::close(here);
        if (there >= 0)
            ::close(there);
        return went;
    }

    // The desk's cable pulled: its link goes down and nothing tells either end (no reset,
    // no closing handshake), as with a power cut or a lost Wi-Fi.
    bool cutCable() const
    {
        return in(m_desk, {QStringLiteral("link"), QStringLiteral("set"), m_desk, QStringLiteral("down")});
    }

    // The cable plugged in again.
    bool mendCable() const
    {
        return in(m_desk, {QStringLiteral("link"), QStringLiteral("set"), m_desk, QStringLiteral("up")});
    }

private:
    static bool ip(const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("ip"), args);
        return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    static bool in(const QString &ns, const QStringList &args) { return ip(QStringList{QStringLiteral("-n"), ns} + args); }
    void removeNamespaces() const
    {
        for (const QString &ns : {m_server, m_desk})
            if (QFile::exists(QStringLiteral("/run/netns/") + ns))
                ip({QStringLiteral("netns"), QStringLiteral("del"), ns});
    }

    QString m_server;
    QString m_desk;
    bool m_ok = false;
};

} // namespace kv::test
