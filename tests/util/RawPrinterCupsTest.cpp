// Receipts to raw queues of a real print scheduler (a private cupsd), each queue going to a
// socket printer the test holds.
#include "util/RawPrinter.h"
#include "Patience.h"
#include "PrivateCups.h"
#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using kv::test::PatienceMs;
using kv::test::waitUntil;

// A printer on the network (port 9100 style) on 127.0.0.1: it takes connections, and reads
// a job to its end only when told to.
class SocketPrinter {
public:
    SocketPrinter()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 4) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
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

// What the program tells the operator later, on a thread of its own. Shared with the
// follower, which may outlive the test.
struct Heard {
    std::mutex mutex;
    std::condition_variable cv;
    QStringList texts;
    static kv::raw::NotPrinted callback(const std::shared_ptr<Heard> &h)
    {
        return [h](const QString &t) {
            std::lock_guard l(h->mutex);
            h->texts << t;
            h->cv.notify_all();
        };
    }
    QStringList waitForOne()
    {
        std::unique_lock l(mutex);
        cv.wait_for(l, std::chrono::milliseconds(PatienceMs), [&] { return !texts.isEmpty(); });
        return texts;
    }
    QStringList now()
    {
        std::lock_guard l(mutex);
        return texts;
    }
};

// Every byte value, as pictures and GBK text give them.
QByteArray receipt()
{
    QByteArray out("\x1b\x40", 2);
    for (int i = 0; i < 768; ++i)
        out.append(char(i % 256));
    return out;
}

class PrivateScheduler : public ::testing::Test {
protected:
    void SetUp() override
    {
        cups = std::make_unique<kv::test::PrivateCups>();
        if (!cups->ok())
            GTEST_SKIP() << "no print scheduler can run here: " << cups->why().toStdString();
        // The program's scheduler calls take the server from here: this thread through
        // cupsSetServer, the job's follower (a thread of its own) from the environment.
        const QByteArray server = cups->server().toLocal8Bit();
        qputenv("CUPS_SERVER", server);
        cupsSetServer(server.constData());
    }
    void TearDown() override
    {
        kv::raw::setJobWatch(5000, 250);
        cupsSetServer(nullptr);
        qunsetenv("CUPS_SERVER");
        cups.reset();
    }
    void addQueue(const QString &name, const SocketPrinter &printer)
    {
        QString error;
        ASSERT_NE(printer.port(), 0);
        ASSERT_TRUE(cups->addRawQueue(name, printer.port(), &error)) << error.toStdString();
    }
    // The state of a queue's jobs, as the scheduler tells them to anyone.
    static QList<ipp_jstate_t> jobStates(const QString &queue)
    {
        QList<ipp_jstate_t> out;
        cups_job_t *jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < n; ++i)
            out << jobs[i].state;
        if (n > 0)
            cupsFreeJobs(n, jobs);
        return out;
    }
    std::unique_ptr<kv::test::PrivateCups> cups;
};

} // namespace

TEST_F(PrivateScheduler, APausedQueueRefusesTheReceiptWithItsReason)
{
    SocketPrinter printer;
    addQueue(QStringLiteral("kv-paused"), printer);
    QString error;
    ASSERT_TRUE(cups->pause(QStringLiteral("kv-paused"), &error)) << error.toStdString();
    auto heard = std::make_shared<Heard>();
    const kv::raw::PrintOutcome r =
        kv::raw::print(QStringLiteral("kv-paused"), receipt(), QStringLiteral("Member print"), Heard::callback(heard));
    EXPECT_FALSE(r);
    EXPECT_EQ(r.refusal.toStdString(), "打印机不能使用：kv-paused（打印队列已暂停）");
    // Nothing waits in the queue to come out (with its drawer pulse) when it is resumed.
    EXPECT_TRUE(jobStates(QStringLiteral("kv-paused")).isEmpty());
    EXPECT_FALSE(printer.called());
}

TEST_F(PrivateScheduler, APrinterThatTakesTheConnectionAndReadsNothingIsToldAsNotPrinted)
{
    SocketPrinter printer;
    addQueue(QStringLiteral("kv-silent"), printer);
    kv::raw::setJobWatch(1000, 50);
    auto heard = std::make_shared<Heard>();
    const kv::raw::PrintOutcome r =
        kv::raw::print(QStringLiteral("kv-silent"), receipt(), QStringLiteral("Member print"), Heard::callback(heard));
    EXPECT_TRUE(r) << r.refusal.toStdString(); // handed over; the window goes on
    ASSERT_TRUE(printer.takeAndIgnore()) << cups->log().right(3000).toStdString();
    const QStringList texts = heard->waitForOne();
    ASSERT_EQ(texts.size(), 1) << cups->log().right(3000).toStdString();
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("小票没有打印出来："))) << texts.first().toStdString();
    EXPECT_GT(texts.first().size(), QStringLiteral("小票没有打印出来：").size());
    // No English on screen: the scheduler's own words are told in the shop's.
    EXPECT_FALSE(std::any_of(texts.first().cbegin(), texts.first().cend(),
                             [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); }))
        << texts.first().toStdString();
}

TEST_F(PrivateScheduler, AGoodPrintReachesThePrinterWholeAndIsNotToldAsFailed)
{
    SocketPrinter printer;
    addQueue(QStringLiteral("kv-good"), printer);
    printer.readOneJob();
    kv::raw::setJobWatch(PatienceMs, 50);
    auto heard = std::make_shared<Heard>();
    const QByteArray job = receipt();
    const kv::raw::PrintOutcome r =
        kv::raw::print(QStringLiteral("kv-good"), job, QStringLiteral("Member print"), Heard::callback(heard));
    ASSERT_TRUE(r) << r.refusal.toStdString();
    ASSERT_TRUE(waitUntil([&] { return printer.done(); })) << cups->log().right(3000).toStdString();
    EXPECT_EQ(printer.received().toHex(' ').toStdString(), job.toHex(' ').toStdString());
    EXPECT_TRUE(waitUntil([&] { return jobStates(QStringLiteral("kv-good")) == QList<ipp_jstate_t>{IPP_JSTATE_COMPLETED}; }))
        << cups->log().right(3000).toStdString();
    EXPECT_TRUE(heard->now().isEmpty()) << heard->now().join(u'\n').toStdString();
}
