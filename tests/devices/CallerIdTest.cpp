#include "TestDb.h"
#include "Patience.h"
#include "devices/CallerId.h"
#include "devices/CallerModem.h"
#include "FakeModem.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace kv;
using namespace kv::devices;
using kv::test::FakeModem;

namespace {

// Polls the line until it answers something other than "no call" (or the wait ran out).
int receive(CallerIdBox &box, int line, QString &number)
{
    char buffer[17];
    const QDeadlineTimer deadline(kv::test::PatienceMs);
    int r = 0;
    while ((r = box.SW_ReceiveCID(line, buffer)) == 0 && !deadline.hasExpired())
        QThread::msleep(10);
    number = QString::fromLatin1(buffer);
    return r;
}

class CallerIdTest : public kv::test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        link = programDir() + "/modem";
    }
    void pointAt(const FakeModem &m)
    {
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(m.slave, link));
    }
    QString link;
};

TEST_F(CallerIdTest, ReportsOfTheModemAreCalls)
{
    struct Case {
        const char *line;
        bool call;
        const char *number;
    } cases[] = {
        {"NMBR = 13800138000", true, "13800138000"},
        {"NMBR=13800138000", true, "13800138000"},
        {"  nmbr = 020-1234  ", true, "020-1234"},
        {"NMBR = P", true, ""},
        {"NMBR = O", true, ""},
        {"NMBR = 12345678901234567890", true, "1234567890123456"},
        {"RING", false, ""},
        {"DATE = 1216", false, ""},
        {"NAME = ZHANG", false, ""},
        {"OK", false, ""},
    };
    for (const Case &c : cases) {
        QString n;
        EXPECT_EQ(parseNmbr(QString::fromLatin1(c.line), n), c.call) << c.line;
        if (c.call) {
            EXPECT_EQ(n, QString::fromLatin1(c.number)) << c.line;
        }
    }
}

TEST_F(CallerIdTest, ModemOverAPseudoTerminal)
{
    FakeModem modem;
    ASSERT_FALSE(modem.slave.isEmpty());
    pointAt(modem);
    CallerModem box({link}, {"ATZ", "AT+VCID=1"}, 0);
    EXPECT_EQ(box.SW_GetCount(), 1);
    box.SW_Init();
    box.SW_SetType(1);
    EXPECT_EQ(modem.receivedUntil("AT+VCID=1\r"), QByteArray("ATZ\rAT+VCID=1\r"));
    char buffer[17];
    EXPECT_EQ(box.SW_ReceiveCID(0, buffer), 0);
    EXPECT_EQ(box.SW_ReceiveCID(1, buffer), -1);

    QString number;
    modem.send("\r\nRING\r\n\r\nDATE = 1216\r\nTIME = 0930\r\nNMBR = 13800138000\r\n\r\nRING\r\n");
    EXPECT_EQ(receive(box, 0, number), 1);
    EXPECT_EQ(number, "13800138000");
    EXPECT_EQ(box.SW_ReceiveCID(0, buffer), 0); // one call, not one per ring

    modem.send("NMBR = P\r\n");
    EXPECT_EQ(receive(box, 0, number), 1);
    EXPECT_EQ(number, "");

    // The number before the first ring.
    modem.send("NMBR = 02012345678\r\nRING\r\n");
    EXPECT_EQ(receive(box, 0, number), 1);
    EXPECT_EQ(number, "02012345678");

    // The modem goes away: the line answers 0 until it sees the loss; once the modem is
    // back it is opened again and given its commands. Polled meanwhile, as the desk does.
    // Its device path goes with it, as an unplugged modem's does: left pointing at the
    // freed pseudo-terminal, the box's reopen could take whatever terminal another
    // process is handed that number next, and read that process's bytes.
    ASSERT_TRUE(QFile::remove(link));
    modem.close();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(box.SW_ReceiveCID(0, buffer), 0);
    FakeModem again;
    pointAt(again);
    EXPECT_EQ(again.receivedUntil("AT+VCID=1\r", [&] { EXPECT_EQ(box.SW_ReceiveCID(0, buffer), 0); }),
              QByteArray("ATZ\rAT+VCID=1\r"));
    again.send("NMBR = 13900000000\r\n");
    EXPECT_EQ(receive(box, 0, number), 1);
    EXPECT_EQ(number, "13900000000");
}

// Writes bytes to the modem end a piece at a time, each piece wholly on the line before the
// box is polled and wholly taken before the next; what the box answered, the most it held
// of an unfinished line and the CPU time its polls took.
struct Fed {
    QStringList calls;
    qsizetype maxPending = 0;
    double busyMs = 0;
};
void feed(FakeModem &modem, CallerModem &box, const QByteArray &bytes, Fed &out)
{
    auto poll = [&] {
        char buffer[17];
        const double before = kv::test::threadCpuMs();
        int r;
        while ((r = box.SW_ReceiveCID(0, buffer)) == 1)
            out.calls << QString::fromLatin1(buffer);
        out.busyMs += kv::test::threadCpuMs() - before;
        out.maxPending = std::max(out.maxPending, box.pendingBytes(0));
    };
    // A second descriptor on the line's end, only to see how much waits there unread.
    const int probe = ::open(modem.slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    auto waiting = [&] {
        int n = 0;
        return ::ioctl(probe, FIONREAD, &n) == 0 ? n : -1;
    };
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(modem.master, bytes.constData() + sent, size_t(std::min<qsizetype>(1024, bytes.size() - sent)));
        ASSERT_GT(n, 0);
        sent += n;
        ASSERT_TRUE(kv::test::waitUntil([&] { return waiting() >= n; }));
        ASSERT_TRUE(kv::test::waitUntil([&] {
            poll();
            return waiting() == 0;
        }));
    }
    poll();
    ::close(probe);
}

TEST_F(CallerIdTest, HostileBytesOnTheLineAreBoundedAndLeaveItWorking)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList calls;
    };
    const QByteArray flood = QByteArray("NMBR = 1\r\n").repeated(100);
    const Case cases[] = {
        {"a line past the cap with a report at its end", QByteArray(10000, 'A') + "NMBR = 13800138000\r\n", {}},
        {"a number past the cap", "NMBR = " + QByteArray(10000, '1') + "\r\n", {}},
        {"control characters and an escape sequence",
         QByteArray("NMBR = 138\x07\x1b[2J0013\x00" "8000\r\n", 26), {"138200138000"}},
        {"markup", "NMBR = <b>139</b><img src=x>\r\n", {"139"}},
        {"bytes above ASCII", "NMBR = \xff\xfe" "139\r\n", {"139"}},
        {"carriage returns alone end lines", "NMBR = 1\rNMBR = 2\r", {"1", "2"}},
        {"a report without a number", "NMBR\r\nNMBR =\r\n=\r\n", {""}},
        {"a report cut off", "NMBR = 1390", {}},
        {"a flood of reports", flood,
         QStringList(CallerModem::MaxQueuedCalls, QStringLiteral("1"))},
    };
    for (const Case &c : cases) {
        FakeModem modem;
        ASSERT_FALSE(modem.slave.isEmpty());
        pointAt(modem);
        CallerModem box({link}, {}, 0);
        box.SW_Init();
        Fed fed;
        feed(modem, box, c.bytes, fed);
        EXPECT_EQ(fed.calls, c.calls) << c.name;
        EXPECT_LE(fed.maxPending, CallerModem::MaxLine) << c.name;
        EXPECT_LT(fed.busyMs, 1000) << c.name;
        // The next real report is read as it stands.
        Fed next;
        feed(modem, box, "\r\nNMBR = 13900000000\r\n", next);
        ASSERT_FALSE(next.calls.isEmpty()) << c.name;
        EXPECT_EQ(next.calls.last(), "13900000000") << c.name;
    }
}

TEST_F(CallerIdTest, NoPortMeansNoLineAndTheSimulatorHandsOutItsCalls)
{
    installCallerId();
    EXPECT_EQ(callerIdBox().SW_GetCount(), 0);
    SimulatedCallerId sim(2);
    sim.ring(1, "13800138000");
    sim.ring(0, "");
    char buffer[17];
    EXPECT_EQ(sim.SW_ReceiveCID(0, buffer), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(sim.SW_ReceiveCID(0, buffer), 0);
    EXPECT_EQ(sim.SW_ReceiveCID(1, buffer), 1);
    EXPECT_STREQ(buffer, "13800138000");
    EXPECT_EQ(sim.SW_ReceiveCID(2, buffer), -1);
    setCallerIdBox(nullptr);
}

} // namespace
