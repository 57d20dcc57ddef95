#include "util/RawPrinter.h"
#include "Patience.h"
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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
    // The printer's end tells apart what the line carries and what happens to it: each read
    // gives a status byte first (TIOCPKT_STOP when the program's end has been stopped by
    // an XOFF, TIOCPKT_START when an XON started it again) or 0 and the bytes carried.
    bool packetMode()
    {
        int on = 1;
        return ioctl(m_master, TIOCPKT, &on) == 0;
    }
    // Reads what is there, without waiting: the bytes carried go to data, the status bits
    // are returned.
    int readPackets(QByteArray &data) const
    {
        int status = 0;
        for (;;) {
            char buf[4096];
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0)
                return status;
            const ssize_t n = read(m_master, buf, sizeof buf);
            if (n <= 0)
                return status;
            if (buf[0] == TIOCPKT_DATA)
                data.append(buf + 1, int(n - 1));
            else
                status |= static_cast<unsigned char>(buf[0]);
        }
    }
    // The printer sends a flow-control byte and waits until the program's end has heeded it.
    bool sendFlow(char c, int status, QByteArray &data) const
    {
        if (write(m_master, &c, 1) != 1)
            return false;
        return kv::test::waitUntil([&] { return (readPackets(data) & status) != 0; });
    }
    int master() const { return m_master; }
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

TEST(RawPrinter, ATerminalPrinterKeepsItsFlowControl)
{
    PseudoTerminal line;
    ASSERT_TRUE(line.ok());
    // A printer pacing with XON/XOFF (and a port set for RTS/CTS), input mapped as a
    // terminal's is.
    termios t{};
    ASSERT_EQ(tcgetattr(line.slave(), &t), 0);
    t.c_iflag |= IXON | IXOFF | ICRNL;
    t.c_oflag |= OPOST | ONLCR;
    t.c_cflag |= CRTSCTS;
    ASSERT_EQ(tcsetattr(line.slave(), TCSANOW, &t), 0);
    ASSERT_EQ(tcgetattr(line.slave(), &t), 0);
    const tcflag_t crtscts = t.c_cflag & CRTSCTS; // as far as the line keeps it

    const QByteArray job("\x1b\x40" "A\x0a\x0d", 5);
    ASSERT_TRUE(kv::raw::print(line.path(), job, QStringLiteral("Member print")));
    EXPECT_EQ(line.received().toHex(' ').toStdString(), job.toHex(' ').toStdString());
    ASSERT_EQ(tcgetattr(line.slave(), &t), 0);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
    EXPECT_EQ(t.c_cflag & CRTSCTS, crtscts);
    EXPECT_EQ(t.c_iflag & ICRNL, 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

// A printer that sends XOFF holds the receipt back: nothing of it reaches the printer while
// the program's write waits on the stopped line, and the XON lets the whole of it through.
TEST(RawPrinter, ASerialPrintersXoffHoldsTheReceiptUntilItsXon)
{
    PseudoTerminal line;
    ASSERT_TRUE(line.ok());
    termios t{};
    ASSERT_EQ(tcgetattr(line.slave(), &t), 0);
    t.c_iflag |= IXON; // the port as set up for a printer that paces with XON/XOFF
    ASSERT_EQ(tcsetattr(line.slave(), TCSANOW, &t), 0);
    ASSERT_TRUE(line.packetMode());
    QByteArray got;
    ASSERT_TRUE(line.sendFlow('\x13', TIOCPKT_STOP, got));

    std::atomic<int> held{0};
    kv::raw::setPortStall(kv::test::PatienceMs, [&] { ++held; });
    QByteArray receipt;
    for (int i = 0; i < 709; ++i)
        receipt.append(char(i * 7 % 256)); // every byte value, XON and XOFF among them
    std::atomic<bool> done{false};
    bool printed = false;
    std::thread job([&] {
        printed = kv::raw::print(line.path(), receipt, QStringLiteral("Member print"));
        done = true;
    });
    // The program has handed the job to the line and waits on it: the printer has nothing.
    EXPECT_TRUE(kv::test::waitUntil([&] { return held > 0 || done; }));
    EXPECT_FALSE(done);
    line.readPackets(got);
    EXPECT_TRUE(got.isEmpty()) << got.size() << " bytes went out under XOFF";

    ASSERT_TRUE(line.sendFlow('\x11', TIOCPKT_START, got));
    EXPECT_TRUE(kv::test::waitUntil([&] {
        line.readPackets(got);
        return got.size() >= receipt.size() || done;
    }));
    job.join();
    line.readPackets(got);
    EXPECT_TRUE(printed);
    EXPECT_EQ(got.toHex(' ').toStdString(), receipt.toHex(' ').toStdString());
    kv::raw::setPortStall(10000);
}

// A printer that holds XOFF past the bound: the job fails (the receipt writer says so) and
// leaves nothing behind, so the next receipt arrives alone once the printer takes again.
TEST(RawPrinter, AnXoffHeldPastItsBoundFailsTheJobAndLeavesNothingBehind)
{
    PseudoTerminal line;
    ASSERT_TRUE(line.ok());
    termios t{};
    ASSERT_EQ(tcgetattr(line.slave(), &t), 0);
    t.c_iflag |= IXON;
    ASSERT_EQ(tcsetattr(line.slave(), TCSANOW, &t), 0);
    ASSERT_TRUE(line.packetMode());
    QByteArray got;
    ASSERT_TRUE(line.sendFlow('\x13', TIOCPKT_STOP, got));
    std::atomic<int> held{0};
    kv::raw::setPortStall(50, [&] { ++held; });
    EXPECT_FALSE(kv::raw::print(line.path(), QByteArray(300, 'x'), QStringLiteral("Member print")));
    EXPECT_GT(held, 0);
    kv::raw::setPortStall(kv::test::PatienceMs);
    ASSERT_TRUE(line.sendFlow('\x11', TIOCPKT_START, got));
    const QByteArray next("\x1b\x40next\x0a", 7);
    EXPECT_TRUE(kv::raw::print(line.path(), next, QStringLiteral("Member print")));
    EXPECT_TRUE(kv::test::waitUntil([&] {
        line.readPackets(got);
        return got.size() >= next.size();
    }));
    EXPECT_EQ(got, next);
    kv::raw::setPortStall(10000);
}

// A serial port takes the receipt into its buffer and then sends nothing of it (its printer
// holds XOFF): the job fails at the bound instead of counting as printed.
TEST(RawPrinter, ASerialPortThatKeepsTheReceiptInItsBufferFailsTheJob)
{
    PseudoTerminal line;
    ASSERT_TRUE(line.ok());
    kv::raw::setPortStall(50);
    kv::raw::setOutputQueue([](int) { return 709; });
    EXPECT_FALSE(kv::raw::print(line.path(), QByteArray(709, 'x'), QStringLiteral("Member print")));
    // A buffer that empties, however slowly, is a printed job.
    int left = 709;
    kv::raw::setOutputQueue([&](int) { return left = std::max(0, left - 100); });
    EXPECT_TRUE(kv::raw::print(line.path(), QByteArray(709, 'x'), QStringLiteral("Member print")));
    kv::raw::setOutputQueue({});
    kv::raw::setPortStall(10000);
}

// Printer names as the settings may hold them: each is refused, or takes the job, within a
// second, and the reason of a refusal is in the log.
TEST(RawPrinter, HostilePrinterNamesAreRefusedAtOnceAndLogged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString file = dir.filePath(QStringLiteral("sink.bin"));
    struct Case {
        const char *name;
        QString printer;
        bool prints;
    };
    const Case cases[] = {
        {"empty", QString(), false},
        {"blanks and a line break", QStringLiteral(" \r\n\t"), false},
        {"a pipe nobody reads", fifo, false},
        {"a directory", dir.path(), false},
        {"a path in no folder", dir.filePath(QStringLiteral("no/such/printer")), false},
        {"a path past any length", QStringLiteral("/") + QString(100000, u'x'), false},
        {"a NUL inside", QStringLiteral("/dev/null") + QChar(0) + QStringLiteral("x"), false},
        {"a queue that is not there", QStringLiteral("kv-no-such-queue"), false},
        {"a queue with control characters", QStringLiteral("kv\x01\x1b[2Jqueue"), false},
        {"a queue name past any length", QString(100000, u'q'), false},
        {"a queue name of options", QStringLiteral("-o raw -P x"), false},
        {"the null device", QStringLiteral("/dev/null"), true},
        {"a plain file", file, true},
    };
    for (const Case &c : cases) {
        QStringList log;
        static QStringList *s_log;
        s_log = &log;
        const QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &ctx, const QString &m) {
            if (ctx.category && QByteArray(ctx.category) == "kv.printer")
                *s_log << m;
        });
        const double cpuBefore = kv::test::threadCpuMs();
        const bool printed = kv::raw::print(c.printer, QByteArray("\x1b\x40job\x0a", 6), QStringLiteral("Member print"));
        const double ms = kv::test::threadCpuMs() - cpuBefore;
        qInstallMessageHandler(old);
        EXPECT_EQ(printed, c.prints) << c.name;
        EXPECT_LT(ms, 1000) << c.name;
        if (!c.prints) {
            ASSERT_EQ(log.size(), 1) << c.name;
            EXPECT_LE(log.first().size(), 400) << c.name;
            for (QChar ch : log.first())
                EXPECT_NE(ch.category(), QChar::Other_Control) << c.name;
        }
    }
    QFile sink(file);
    ASSERT_TRUE(sink.open(QIODevice::ReadOnly));
    EXPECT_EQ(sink.readAll(), QByteArray("\x1b\x40job\x0a", 6));
}

} // namespace

namespace {
// The print scheduler as the test sets it up: one queue, its jobs in the state given.
class FakeScheduler : public kv::raw::Scheduler {
public:
    std::mutex mutex;
    Queue q{true, false, true, QStringLiteral("none"), QString()};
    Job::State jobState = Job::Completed;
    bool cancels = true;                  // the scheduler takes a cancel
    Job::State afterRefusedCancel = Job::Processing;
    QList<QByteArray> submitted;
    QList<int> cancelled;
    Queue queue(const QString &name) override
    {
        std::lock_guard l(mutex);
        return name == u"kv-desk" ? q : Queue{};
    }
    int submit(const QString &, const QString &, const QByteArray &data, const char *, const kv::raw::JobOptions &,
               QString *) override
    {
        std::lock_guard l(mutex);
        submitted << data;
        return int(submitted.size());
    }
    Job job(const QString &, int) override
    {
        std::lock_guard l(mutex);
        return Job{jobState};
    }
    bool cancel(const QString &, int id) override
    {
        std::lock_guard l(mutex);
        if (!cancels) {
            jobState = afterRefusedCancel;
            return false;
        }
        cancelled << id;
        jobState = Job::Canceled;
        return true;
    }
};

struct Heard {
    std::mutex mutex;
    std::condition_variable cv;
    QStringList texts;
    kv::raw::NotPrinted callback()
    {
        return [this](const QString &t) {
            std::lock_guard l(mutex);
            texts << t;
            cv.notify_all();
        };
    }
    QStringList wait()
    {
        std::unique_lock l(mutex);
        cv.wait_for(l, std::chrono::minutes(1), [&] { return !texts.isEmpty(); });
        return texts;
    }
};
} // namespace

TEST(RawPrinter, AQueueThatIsStoppedOrTakesNoJobsIsRefusedWithItsReason)
{
    auto s = std::make_shared<FakeScheduler>();
    kv::raw::setScheduler(s);
    struct Case {
        bool stopped, accepting;
        QString reasons, refusal;
    };
    for (const Case &c : {Case{true, true, "paused", QStringLiteral("打印机不能使用：kv-desk（打印队列已暂停）")},
                          Case{true, true, "media-empty-error",
                               QStringLiteral("打印机不能使用：kv-desk（打印队列已暂停，打印机缺纸）")},
                          Case{false, false, "none", QStringLiteral("打印机不能使用：kv-desk（打印队列不接受任务）")}}) {
        SCOPED_TRACE(c.refusal.toStdString());
        s->q.stopped = c.stopped;
        s->q.accepting = c.accepting;
        s->q.reasons = c.reasons;
        const kv::raw::PrintOutcome r = kv::raw::print("kv-desk", "\x1b\x70\x00", "Member print");
        EXPECT_FALSE(r);
        EXPECT_EQ(r.refusal, c.refusal);
    }
    // No job was left waiting for the queue to come back (and no drawer pulse with it).
    EXPECT_TRUE(s->submitted.isEmpty());
    kv::raw::setScheduler(nullptr);
}

TEST(RawPrinter, AJobThatDoesNotPrintIsToldWithTheReason)
{
    auto s = std::make_shared<FakeScheduler>();
    kv::raw::setScheduler(s);
    kv::raw::setJobWatch(200, 10);
    struct Case {
        FakeScheduler::Job::State state;
        QString reasons, text;
    };
    for (const Case &c : {Case{FakeScheduler::Job::Pending, "media-empty-error", QStringLiteral("小票没有打印出来：打印机缺纸")},
                          // A report is no reason of its own: the job is late, the report follows.
                          Case{FakeScheduler::Job::Processing, "none,offline-report",
                               QStringLiteral("小票没有打印出来：打印任务还没有完成。打印机提示：打印机离线")},
                          Case{FakeScheduler::Job::Held, "none", QStringLiteral("小票没有打印出来：打印任务被挂起")},
                          Case{FakeScheduler::Job::Stopped, "none", QStringLiteral("小票没有打印出来：打印任务已停止")},
                          // A printer that took the connection and reads nothing says nothing.
                          Case{FakeScheduler::Job::Processing, "none", QStringLiteral("小票没有打印出来：打印任务还没有完成")},
                          Case{FakeScheduler::Job::Processing, "cups-waiting-for-job-completed",
                               QStringLiteral("小票没有打印出来：打印任务还没有完成")},
                          Case{FakeScheduler::Job::Pending, "none", QStringLiteral("小票没有打印出来：打印任务还没有完成")}}) {
        SCOPED_TRACE(c.text.toStdString());
        {
            std::lock_guard l(s->mutex);
            s->jobState = c.state;
            s->q.reasons = c.reasons;
        }
        Heard heard;
        const kv::raw::PrintOutcome r = kv::raw::print("kv-desk", "receipt", "Member print", heard.callback());
        EXPECT_TRUE(r); // handed over: what follows comes later, without holding the caller
        EXPECT_EQ(heard.wait(), QStringList{c.text});
    }
    kv::raw::setJobWatch(5000, 250);
    kv::raw::setScheduler(nullptr);
}

TEST(RawPrinter, AJobToldUnprintedIsCancelledBeforeTheOperatorHears)
{
    auto s = std::make_shared<FakeScheduler>();
    kv::raw::setScheduler(s);
    kv::raw::setJobWatch(200, 10);
    s->jobState = FakeScheduler::Job::Pending;
    QList<int> cancelledWhenTold;
    Heard heard;
    const kv::raw::NotPrinted told = [&](const QString &t) {
        {
            std::lock_guard l(s->mutex);
            cancelledWhenTold = s->cancelled;
        }
        heard.callback()(t);
    };
    ASSERT_TRUE(kv::raw::print("kv-desk", "receipt", "Member print", told));
    EXPECT_EQ(heard.wait(), QStringList{QStringLiteral("小票没有打印出来：打印任务还没有完成")});
    EXPECT_EQ(cancelledWhenTold, QList<int>{1});
    kv::raw::setJobWatch(5000, 250);
    kv::raw::setScheduler(nullptr);
}

TEST(RawPrinter, AJobTheSchedulerWillNotCancelIsToldAsStillQueued)
{
    auto s = std::make_shared<FakeScheduler>();
    kv::raw::setScheduler(s);
    kv::raw::setJobWatch(200, 10);
    s->jobState = FakeScheduler::Job::Pending;
    s->cancels = false;
    Heard heard;
    ASSERT_TRUE(kv::raw::print("kv-desk", "receipt", "Member print", heard.callback()));
    EXPECT_EQ(heard.wait(), QStringList{QStringLiteral("小票没有打印出来：打印任务还没有完成。这个打印任务取消不了，"
                                                       "还在打印队列里，打印机恢复后会打印出来，不要再打印一次")});
    EXPECT_TRUE(s->cancelled.isEmpty());
    kv::raw::setJobWatch(5000, 250);
    kv::raw::setScheduler(nullptr);
}
