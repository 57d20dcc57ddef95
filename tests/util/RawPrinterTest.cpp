#include "util/RawPrinter.h"
#include <QByteArray>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A serial receipt printer stood in for by a pseudo-terminal: what the program writes to
// the terminal end arrives at the other end as the line carries it.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_path = QString::fromLocal8Bit(ptsname(m_master));
        // Held open so the line stays up between the jobs.
        m_slave = open(ptsname(m_master), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal()
    {
        if (m_slave >= 0)
            close(m_slave);
        if (m_master >= 0)
            close(m_master);
    }
    bool ok() const { return m_slave >= 0; }
    QString path() const { return m_path; }
    int slave() const { return m_slave; }
    // Everything that arrives until the line is quiet for a moment.
    QByteArray received() const
    {
        QByteArray out;
        pollfd p{m_master, POLLIN, 0};
        while (poll(&p, 1, 300) > 0) {
            char buf[4096];
            const ssize_t n = read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, int(n));
        }
        return out;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

TEST(RawPrinter, ATerminalPrinterGetsItsBytesUnchangedAndKeepsItsSpeed)
{
    PseudoTerminal line;
    ASSERT_TRUE(line.ok());
    // As a port is found: output processing on (LF becomes CR LF), 19200 baud.
    termios t{};
    ASSERT_EQ(tcgetattr(line.slave(), &t), 0);
    t.c_oflag |= OPOST | ONLCR;
    cfsetospeed(&t, B19200);
    cfsetispeed(&t, B19200);
    ASSERT_EQ(tcsetattr(line.slave(), TCSANOW, &t), 0);

    // Text lines, then a bit image whose data holds 0A and 0D bytes.
    const QByteArray job = QByteArray("\x1b\x40\x0a" "Line\x0a", 7)
                           + QByteArray("\x1b\x2a\x21\x03\x00\x0a\x0d\x0a\x00\x0a\xff\x0a\x0a", 14);
    ASSERT_TRUE(kv::raw::print(line.path(), job, QStringLiteral("Member print")));
    EXPECT_EQ(line.received().toHex(' ').toStdString(), job.toHex(' ').toStdString());

    ASSERT_EQ(tcgetattr(line.slave(), &t), 0);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    // The next job goes out the same way.
    ASSERT_TRUE(kv::raw::print(line.path(), job, QStringLiteral("Member print")));
    EXPECT_EQ(line.received().toHex(' ').toStdString(), job.toHex(' ').toStdString());
}

} // namespace
