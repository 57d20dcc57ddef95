#pragma once
#include <QByteArray>
#include "Patience.h"
#include <QDeadlineTimer>
#include <QString>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace kv::test {

// The modem's side of a pseudo-terminal pair, reached by the test through a link that
// stands for the device path.
struct FakeModem {
    int master = -1;
    QString slave;
    FakeModem()
    {
        int s = -1;
        char name[128];
        if (openpty(&master, &s, name, nullptr, nullptr) == 0) {
            slave = QString::fromLocal8Bit(name);
            ::close(s);
            fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~FakeModem() { close(); }
    void close()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void send(const QByteArray &text) { ASSERT_EQ(::write(master, text.constData(), size_t(text.size())), text.size()); }
    // What the program sent, once it holds the text (or the wait ran out); `meanwhile`
    // runs between reads, for a program that only writes while it is polled.
    template <class F>
    QByteArray receivedUntil(const QByteArray &text, F &&meanwhile)
    {
        QByteArray got;
        const QDeadlineTimer deadline(PatienceMs);
        while (!got.contains(text) && !deadline.hasExpired()) {
            meanwhile();
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
                char buf[256];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, int(n));
            }
        }
        return got;
    }
    QByteArray receivedUntil(const QByteArray &text)
    {
        return receivedUntil(text, [] {});
    }
};

} // namespace kv::test
