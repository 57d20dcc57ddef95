#include "TestDb.h"
#include "devices/CallerId.h"
#include "devices/CallerModem.h"
#include "FakeModem.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

using namespace kv;
using namespace kv::devices;
using kv::test::FakeModem;

namespace {

// Polls the line until it answers something other than "no call" (or the wait ran out).
int receive(CallerIdBox &box, int line, QString &number)
{
    char buffer[17];
    const QDeadlineTimer deadline(5000);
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
        if (c.call)
            EXPECT_EQ(n, QString::fromLatin1(c.number)) << c.line;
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

    // The modem goes away: the line answers 0; once it is back it is opened again.
    modem.close();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(box.SW_ReceiveCID(0, buffer), 0);
    FakeModem again;
    pointAt(again);
    EXPECT_EQ(box.SW_ReceiveCID(0, buffer), 0);
    EXPECT_EQ(again.receivedUntil("AT+VCID=1\r"), QByteArray("ATZ\rAT+VCID=1\r"));
    again.send("NMBR = 13900000000\r\n");
    EXPECT_EQ(receive(box, 0, number), 1);
    EXPECT_EQ(number, "13900000000");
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
