#include "data/ConnectionString.h"
#include "Patience.h"
#include "util/Fernhop.h"
#include "app/FernhopLink.h"
#include "UploadFixture.h"
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv;
using namespace kv::test;

namespace {

const QString Program = QStringLiteral(KV_STAGE_DIR "/Fernhop");

// True while the process runs (a process that ended but is not yet reaped counts as ended).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    const int close = s.lastIndexOf(')');
    return close >= 0 && s.mid(close + 2, 1) != "Z";
}

qint64 ask(const QByteArray &line)
{
    QLocalSocket s;
    s.connectToServer(fernhop::socketName());
    if (!s.waitForConnected(1000))
        return 0;
    s.write(line + '\n');
    s.waitForBytesWritten(1000);
    if (!s.canReadLine())
        s.waitForReadyRead(kv::test::PatienceMs);
    return s.readLine().trimmed().toLongLong();
}

// Holds the command socket on a thread of its own (the requests block the test's thread)
// and answers every request with a process id of its choosing.
class Squatter : public QThread {
public:
    explicit Squatter(qint64 answer) : m_answer(answer) { start(); }
    ~Squatter() override
    {
        requestInterruption();
        wait();
    }
    QSemaphore listening;
    std::atomic<int> connected{0}; // a copy that probes the socket and finds it taken counts too
    std::atomic<int> asked{0};

protected:
    void run() override
    {
        QLocalServer server;
        if (!server.listen(fernhop::socketName()))
            return;
        listening.release();
        while (!isInterruptionRequested()) {
            if (!server.waitForNewConnection(50))
                continue;
            QLocalSocket *s = server.nextPendingConnection();
            ++connected;
            if (s->canReadLine() || s->waitForReadyRead(test::PatienceMs)) {
                s->readLine();
                ++asked;
                s->write(QByteArray::number(m_answer) + '\n');
                s->waitForBytesWritten(1000);
            }
            s->disconnectFromServer();
            delete s;
        }
    }

private:
    qint64 m_answer;
};

} // namespace

TEST(FernhopProgram, WithoutAConnectionStringItEndsAtOnceWithCodeZero)
{
    ASSERT_TRUE(QFileInfo::exists(Program)) << Program.toStdString();
    enum Input { Closed, NullDevice, Blank };
    for (Input in : {Closed, NullDevice, Blank}) {
        SCOPED_TRACE(int(in));
        QProcess p;
        if (in == NullDevice)
            p.setStandardInputFile(QProcess::nullDevice());
        p.start(Program, {});
        ASSERT_TRUE(p.waitForStarted(kv::test::PatienceMs));
        if (in == Blank)
            p.write("  \r\n\t ");
        if (in != NullDevice)
            p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(kv::test::PatienceMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        // It listened for nobody: it never got as far as a window.
        EXPECT_EQ(ask("show"), 0);
    }
}

using FernhopLinkTest = UploadTest;

TEST_F(FernhopLinkTest, KelvorinStartsItHiddenBringsItForwardAndClosesIt)
{
    ASSERT_EQ(ask("show"), 0) << "another Fernhop is running";
    app::FernhopLink link;
    link.setProgram(Program);
    ASSERT_TRUE(link.start(conStr(), true));

    ASSERT_TRUE(waitUntil([] { return ask("show") > 0; }));
    EXPECT_TRUE(link.showRunning());
    const qint64 pid = ask("show");
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, QCoreApplication::applicationPid());
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(), QFileInfo(Program).canonicalFilePath());
    EXPECT_TRUE(running(pid));

    link.closeRunning();
    EXPECT_TRUE(waitUntil([&] { return !running(pid); }));
    EXPECT_FALSE(link.showRunning());
}

TEST_F(FernhopLinkTest, TheCommandSocketIsOnlyTheUsersOwn)
{
    ASSERT_EQ(ask("show"), 0) << "another Fernhop is running";
    app::FernhopLink link;
    link.setProgram(Program);
    ASSERT_TRUE(link.start(conStr(), true));
    ASSERT_TRUE(waitUntil([] { return ask("show") > 0; }));

    const QByteArray path = QFile::encodeName(fernhop::socketName());
    struct stat socketStat {}, folderStat {};
    ASSERT_EQ(::lstat(path.constData(), &socketStat), 0) << path.constData();
    EXPECT_TRUE(S_ISSOCK(socketStat.st_mode));
    EXPECT_EQ(socketStat.st_uid, ::geteuid());
    EXPECT_EQ(socketStat.st_mode & 077, 0u) << std::oct << socketStat.st_mode;
    // Nobody else can make or replace a file where it lives.
    const QByteArray folder = QFile::encodeName(QFileInfo(fernhop::socketName()).absolutePath());
    ASSERT_EQ(::lstat(folder.constData(), &folderStat), 0);
    EXPECT_TRUE(S_ISDIR(folderStat.st_mode));
    EXPECT_EQ(folderStat.st_uid, ::geteuid());
    EXPECT_EQ(folderStat.st_mode & 077, 0u) << std::oct << folderStat.st_mode;

    link.closeRunning();
    EXPECT_TRUE(waitUntil([] { return ask("show") == 0; }));
}

TEST_F(FernhopLinkTest, ClosingEndsOnlyItsOwnFernhopWhateverTheSocketAnswers)
{
    ASSERT_EQ(ask("show"), 0) << "another Fernhop is running";
    // Something else holds the socket and names a process that is not Fernhop.
    QProcess bystander;
    bystander.start("sleep", {"120"});
    ASSERT_TRUE(bystander.waitForStarted(kv::test::PatienceMs));
    Squatter squatter(bystander.processId());
    ASSERT_TRUE(squatter.listening.tryAcquire(1, kv::test::PatienceMs));

    // Our own Fernhop, which could not take the socket and so never hears the request.
    app::FernhopLink link;
    link.setProgram(Program);
    ASSERT_TRUE(link.start(conStr(), true));
    const qint64 own = link.processId();
    ASSERT_GT(own, 0);
    EXPECT_TRUE(running(own));
    // Up, and found the socket taken: its probe reached the squatter.
    ASSERT_TRUE(waitUntil([&] { return squatter.connected.load() > 0; }));

    link.closeRunning();
    EXPECT_TRUE(waitUntil([&] { return !running(own); }));
    EXPECT_GT(squatter.asked.load(), 0);
    EXPECT_TRUE(running(bystander.processId()));
    EXPECT_EQ(bystander.state(), QProcess::Running);
    bystander.kill();
    bystander.waitForFinished(kv::test::PatienceMs);
}
