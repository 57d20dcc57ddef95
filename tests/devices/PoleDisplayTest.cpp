#include "devices/PoleDisplay.h"
#include "Patience.h"
#include "TestDb.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include <QFile>
#include <sys/stat.h>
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
    // Every byte that reached the display so far, or as soon as there are `upTo` of them.
    QByteArray received(int firstWaitMs = 2000, qsizetype upTo = -1)
    {
        QByteArray out;
        while (upTo < 0 || out.size() < upTo) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, out.isEmpty() || upTo >= 0 ? firstWaitMs : 100) <= 0)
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

// Port names as the settings may hold them: none opens a port, none writes a byte to a
// file that is not a serial line, and each answers for little work (CPU time of its own thread).
TEST_F(PoleDisplayTest, HostilePortNamesOpenNothingAndAnswerAtOnce)
{
    const QString file = programDir() + QStringLiteral("/not-a-port");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    const QString fifo = programDir() + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cases[] = {
        QString(),
        QStringLiteral(" \r\n"),
        file,
        fifo,
        programDir(),
        QStringLiteral("/dev/null"),
        QStringLiteral("/") + QString(100000, u'x'),
        QStringLiteral("../../") + file,
        QStringLiteral("tty\x01\x1b[2J"),
        QStringLiteral("/dev/null") + QChar(0) + m_path,
    };
    static QStringList log;
    const QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &c, const QString &m) {
        if (c.category && QByteArray(c.category) == "kv.poledisplay")
            log << m;
    });
    for (const QString &path : cases) {
        log.clear();
        usePort(5, path);
        const double cpuBefore = test::threadCpuMs();
        EXPECT_FALSE(PoleDisplayOpen(5, 2400)) << path.left(80).toStdString();
        EXPECT_FALSE(PoleDisplayShow(2, Money::fromInt(1)));
        EXPECT_LT(test::threadCpuMs() - cpuBefore, 1000) << path.left(80).toStdString();
        EXPECT_EQ(log.size(), 1) << path.left(80).toStdString();
    }
    qInstallMessageHandler(old);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("kept"));
    EXPECT_TRUE(received(200).isEmpty());
    EXPECT_TRUE(ui::seam::shown().isEmpty());
}

// Unplugged and plugged in again: the same name leads to a new line, and the next show
// reaches it without the port being opened by hand.
TEST_F(PoleDisplayTest, AFailedWriteOpensThePortAgainOnce)
{
    const QString link = programDir() + QStringLiteral("/pole");
    ASSERT_TRUE(QFile::link(m_path, link));
    usePort(6, link);
    ASSERT_TRUE(PoleDisplayOpen(6, 2400));
    EXPECT_EQ(received().toHex(' '), QByteArray("0c"));

    // The old line goes away: its far end hangs up.
    ::close(m_master);
    ::close(m_slave);
    char name[256] = {};
    ASSERT_EQ(openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(name), link));

    EXPECT_TRUE(PoleDisplayShow(2, Money::fromInt(100)));
    EXPECT_EQ(received().toHex(' '), QByteArray("0c 1b 73 32 1b 51 41 31 30 30 0d"));
    EXPECT_TRUE(ui::seam::shown().isEmpty());
}

// A display that talks back (an echo, a status byte, line noise): what it sends is never
// kept. Each show is answered with as many bytes as the line takes while the program runs
// its events; over many shows the program's memory stays where it was, and every show
// still reaches the display.
TEST_F(PoleDisplayTest, BytesTheDisplaySendsBackAreNotKept)
{
    usePort(7, m_path);
    ASSERT_TRUE(PoleDisplayOpen(7, 9600));
    EXPECT_EQ(received().toHex(' '), QByteArray("0c"));
    ASSERT_EQ(fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK), 0);
    const auto residentBytes = [] {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return qint64(-1);
        return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
    };
    const QByteArray shown = QByteArray::fromHex("1b73321b514131320d");
    // The show's bytes, as soon as they are all there.
    const auto showReached = [&] { return received(test::PatienceMs, shown.size()); };
    const QByteArray garbage(16 * 1024, '\xA5');
    qint64 offered = 0;
    const auto talkBack = [&] {
        for (int burst = 0; burst < 16; ++burst) {
            for (;;) {
                const ssize_t n = ::write(m_master, garbage.constData(), garbage.size());
                if (n <= 0)
                    break;
                offered += n;
            }
            QCoreApplication::processEvents();
        }
    };
    // Warm: the first round may grow the heap by what any first use does.
    ASSERT_TRUE(PoleDisplayShow(2, Money::fromInt(12)));
    ASSERT_EQ(showReached(), shown);
    talkBack();
    const qint64 before = residentBytes();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(PoleDisplayShow(2, Money::fromInt(12)));
        ASSERT_EQ(showReached(), shown) << i;
        talkBack();
    }
    // Kept, what the display sent back would be many megabytes; the kernel's own buffer
    // holds a few kilobytes of it.
    EXPECT_LT(residentBytes() - before, qint64(4) * 1024 * 1024) << "the display sent back " << offered << " bytes";
}
