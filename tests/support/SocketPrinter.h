#pragma once
#include "Patience.h"
#include <QByteArray>
#include <mutex>
#include <thread>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv::test {

// A printer on the network (port 9100 style) on 127.0.0.1: it takes connections, and reads
// a job to its end only when told to.
// Switched off, it holds its port and refuses every connection until switched on.
class SocketPrinter {
public:
    enum Power { On, Off };
    explicit SocketPrinter(Power power = On)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            (power == On && !switchOn()) || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    bool switchOn() { return ::listen(m_listen, 4) == 0; }
    ~SocketPrinter()
    {
        if (m_reader.joinable())
            m_reader.join();
        if (m_taken >= 0)
            ::close(m_taken);
        if (m_listen >= 0)
            ::close(m_listen);
    }
    quint16 port() const { return m_port; }
    // A connection is waiting to be taken.
    bool called() const
    {
        pollfd p{m_listen, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // Takes the connection and never reads from it (a printer out of paper).
    bool takeAndIgnore()
    {
        if (!waitUntil([&] { return called(); }))
            return false;
        m_taken = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        return m_taken >= 0;
    }
    // Takes one connection on a thread of its own and reads it until the sender is done.
    void readOneJob()
    {
        m_reader = std::thread([this] {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, PatienceMs) <= 0)
                return;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            char buf[4096];
            for (;;) {
                pollfd q{fd, POLLIN, 0};
                if (::poll(&q, 1, PatienceMs) <= 0)
                    break;
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0)
                    break;
                std::lock_guard l(m_mutex);
                m_received.append(buf, int(n));
            }
            ::close(fd); // as a printer does once the job has ended
            std::lock_guard l(m_mutex);
            m_done = true;
        });
    }
    bool done() const
    {
        std::lock_guard l(m_mutex);
        return m_done;
    }
    QByteArray received() const
    {
        std::lock_guard l(m_mutex);
        return m_received;
    }

private:
    int m_listen = -1;
    int m_taken = -1;
    quint16 m_port = 0;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    QByteArray m_received;
    bool m_done = false;
};

} // namespace kv::test
