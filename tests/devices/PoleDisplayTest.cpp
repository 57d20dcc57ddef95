#include "devices/PoleDisplay.h"
#include "TestDb.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace kv;
using namespace kv::devices;

namespace {

// A pseudo-terminal standing in for the display's serial port.
class PoleDisplayTest : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        char name[256] = {};
        ASSERT_EQ(openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        m_path = QString::fromLocal8Bit(name);
    }
    void TearDown() override
    {
        PoleDisplayClose();
        ::close(m_master);
        ::close(m_slave);
        UiTest::TearDown();
    }
    void usePort(int n, const QString &path)
    {
        settings::open(settings::Ini::Sys_Setup).writeString(QStringLiteral("SerialPorts"), QStringLiteral("COM%1").arg(n), path);
    }
    // Every byte that reached the display so far.
    QByteArray received(int firstWaitMs = 2000)
    {
        QByteArray out;
        for (;;) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, out.isEmpty() ? firstWaitMs : 100) <= 0)
                break;
            char buf[256];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }

    int m_master = -1, m_slave = -1;
    QString m_path;
};

} // namespace

TEST_F(PoleDisplayTest, OpenShowAndClear)
{
    usePort(3, m_path);
    ASSERT_TRUE(PoleDisplayOpen(3, 2400));
    EXPECT_EQ(received().toHex(' '), QByteArray("0c"));
    termios t{};
    ASSERT_EQ(tcgetattr(m_slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));

    struct Case { Money value; const char *bytes; } cases[] = {
        {Money::fromUnits(125000), "1b 73 32 1b 51 41 31 32 2e 35 0d"},
        {Money::fromInt(100), "1b 73 32 1b 51 41 31 30 30 0d"},
        {Money(), "1b 73 32 1b 51 41 30 0d"},
        {Money::fromUnits(-5), "1b 73 32 1b 51 41 2d 30 2e 30 30 30 35 0d"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(PoleDisplayShow(2, c.value));
        EXPECT_EQ(received().toHex(' '), QByteArray(c.bytes)) << c.bytes;
    }
    EXPECT_TRUE(PoleDisplayClear());
    EXPECT_EQ(received().toHex(' '), QByteArray("0c"));
}

TEST_F(PoleDisplayTest, PortsAndFailures)
{
    EXPECT_EQ(settings::serialPortPath(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(settings::serialPortPath(10), QStringLiteral("/dev/ttyS9"));
    usePort(10, m_path);
    EXPECT_EQ(settings::serialPortPath(10), m_path);
    ASSERT_TRUE(PoleDisplayOpen(10, 2400));
    EXPECT_EQ(received().toHex(), QByteArray("0c"));

    // Another port that cannot open leaves no port: nothing more is sent, nothing is said.
    usePort(4, programDir() + QStringLiteral("/no-such-port"));
    EXPECT_FALSE(PoleDisplayOpen(4, 2400));
    EXPECT_FALSE(PoleDisplayShow(2, Money::fromInt(1)));
    EXPECT_FALSE(PoleDisplayClear());
    EXPECT_TRUE(received(200).isEmpty());
    EXPECT_TRUE(ui::seam::shown().isEmpty());
}
