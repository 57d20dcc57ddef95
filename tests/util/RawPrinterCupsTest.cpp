// Receipts to raw queues of a real print scheduler (a private cupsd), each queue going to a
// socket printer the test holds.
#include "util/RawPrinter.h"
#include "CategoryLog.h"
#include "Patience.h"
#include "PrivateCups.h"
#include "SocketPrinter.h"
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
using kv::test::PrivateCups;

using kv::test::SocketPrinter;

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
        kv::raw::setFollowOver({});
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
    EXPECT_TRUE(PrivateCups::jobStates(QStringLiteral("kv-paused")).isEmpty());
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
    EXPECT_TRUE(waitUntil([&] { return PrivateCups::jobStates(QStringLiteral("kv-good")) == QList<ipp_jstate_t>{IPP_JSTATE_COMPLETED}; }))
        << cups->log().right(3000).toStdString();
    EXPECT_TRUE(heard->now().isEmpty()) << heard->now().join(u'\n').toStdString();
}

TEST_F(PrivateScheduler, AReceiptToldUnprintedDoesNotPrintWhenThePrinterComesBack)
{
    SocketPrinter printer(SocketPrinter::Off);
    addQueue(QStringLiteral("kv-off"), printer);
    kv::raw::setJobWatch(1000, 50);
    auto heard = std::make_shared<Heard>();
    ASSERT_TRUE(kv::raw::print(QStringLiteral("kv-off"), receipt(), QStringLiteral("Member print"), Heard::callback(heard)));
    const QStringList texts = heard->waitForOne();
    ASSERT_EQ(texts.size(), 1) << cups->log().right(3000).toStdString();
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("小票没有打印出来："))) << texts.first().toStdString();
    EXPECT_EQ(PrivateCups::jobStates(QStringLiteral("kv-off")), QList<ipp_jstate_t>{IPP_JSTATE_CANCELED});
    // The printer is switched on and the operator prints again: the printer gets that
    // receipt alone. A told job still queued would come out first.
    ASSERT_TRUE(printer.switchOn());
    printer.readOneJob();
    const QByteArray again("\x1b\x40" "again\n", 8);
    ASSERT_TRUE(kv::raw::print(QStringLiteral("kv-off"), again, QStringLiteral("Member print")));
    ASSERT_TRUE(waitUntil([&] { return printer.done(); })) << cups->log().right(3000).toStdString();
    EXPECT_EQ(printer.received().toHex(' ').toStdString(), again.toHex(' ').toStdString());
}

TEST_F(PrivateScheduler, ThePrintersReasonsAreToldInTheShopsWords)
{
    kv::raw::setJobWatch(300, 20);
    struct Case {
        QStringList reasons;
        QString text;
    };
    const QString late = QStringLiteral("小票没有打印出来：打印任务还没有完成。打印机提示：");
    const QString stopped = QStringLiteral("小票没有打印出来：");
    const Case cases[] = {
        {{"media-low-warning"}, late + "打印纸快用完了"},
        {{"media-low"}, late + "打印纸快用完了"}, // running low is a warning by itself
        {{"media-empty-error"}, stopped + "打印机缺纸"},
        {{"media-needed"}, stopped + "打印机需要装纸"},
        {{"toner-low-report"}, late + "墨粉不足"},
        {{"toner-empty-error"}, stopped + "墨粉用完了"},
        {{"marker-supply-low-warning"}, late + "打印耗材不足"},
        {{"marker-supply-empty-error"}, stopped + "打印机耗材用完"},
        {{"marker-waste-almost-full-warning"}, late + "废粉盒快满了"},
        {{"marker-waste-full-error"}, stopped + "废粉盒已满"},
        {{"input-tray-missing-error"}, stopped + "打印机纸盒没有装好"},
        {{"output-area-almost-full-report"}, late + "出纸处快满了"},
        {{"output-area-full-error"}, stopped + "出纸处已满"},
        {{"interlock-open-error"}, stopped + "打印机的安全联锁打开"},
        {{"door-open-error"}, stopped + "打印机门打开"},
        {{"moving-to-paused"}, stopped + "打印机正在暂停"},
        {{"spool-area-full-error"}, stopped + "打印机的存储空间已满"},
        {{"other-error"}, stopped + "打印机有其他故障"},
        {{"kv-unheard-of-error"}, stopped + "打印机报告了一个问题"},
        {{"media-empty-error", "toner-low-warning"}, stopped + "打印机缺纸。打印机提示：墨粉不足"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reasons.join(u',').toStdString());
        const QString queue = QStringLiteral("kv-reasons-%1").arg(++n);
        QString error;
        ASSERT_TRUE(cups->addReasonsQueue(queue, c.reasons, &error)) << error.toStdString();
        // The follower reads the reasons once the printer has said them all.
        kv::raw::setFollowOver([queue, want = c.reasons] {
            waitUntil([&] {
                const QString now = PrivateCups::reasons(queue);
                return std::all_of(want.cbegin(), want.cend(), [&](const QString &r) { return now.contains(r); });
            });
        });
        kv::test::CategoryLog log("kv.printer");
        auto heard = std::make_shared<Heard>();
        ASSERT_TRUE(kv::raw::print(queue, receipt(), QStringLiteral("Member print"), Heard::callback(heard)));
        EXPECT_EQ(heard->waitForOne(), QStringList{c.text}) << cups->log().right(3000).toStdString();
        // A keyword the shop's words do not know is named in the log only.
        if (c.reasons.first().startsWith(u"kv-unheard-of")) {
            EXPECT_TRUE(log.text().contains(QStringLiteral("kv-unheard-of"))) << log.text().toStdString();
        }
        EXPECT_TRUE(waitUntil([&] { return PrivateCups::jobStates(queue) == QList<ipp_jstate_t>{IPP_JSTATE_CANCELED}; }));
    }
}
