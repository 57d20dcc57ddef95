/*
 * Runs the staged program as a real process and checks how it uses its local command socket. The
 * cases are: ending at once without a connection string, a second copy handing over to the first,
 * owner-only permissions, and carrying on when no socket can be made. ask is the client side of
 * that socket. Squatter takes the socket on its own thread and answers with a process id it was
 * given. running and the process scan read /proc to find this test process's children of the
 * staged program, and the fixture's TearDown kills whatever a test left behind. Tests first assert
 * that nothing answers show, because any copy already running would be counted as theirs.
 */
#include "data/ConnectionString.h"
#include "Patience.h"
#include "util/Fernhop.h"
#include "app/FernhopLink.h"
#include "UploadFixture.h"
#include "EnvValue.h"
#include "upload/CommandServer.h"
#include <QDir>
#include <QDirIterator>
#include <csignal>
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
    // Reading /proc/<pid>/stat fails once the process is gone, which counts as not running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    // The command name sits in parentheses and may itself contain ')', so the last one is searched
    // for. The state letter follows it after one space, and 'Z' marks a zombie.
    const int close = s.lastIndexOf(')');
    return close >= 0 && s.mid(close + 2, 1) != "Z";
}

// The staged program's processes this test process started, still running.
QList<qint64> ownFernhops()
{
    QList<qint64> out;
    // Compared against each process's resolved /proc/<pid>/exe link, so a symlinked stage path
    // still matches.
    const QString program = QFileInfo(Program).canonicalFilePath();
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        bool number = false;
        const qint64 pid = it.next().section(u'/', -1).toLongLong(&number);
        if (!number || !running(pid))
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        // After the command name come the state and then the parent pid, so field 1 is the parent,
        // which is checked against this test process.
        const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1).toLongLong() == QCoreApplication::applicationPid()
            && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == program)
            out << pid;
    }
    return out;
}

// A runtime folder of this account whose socket path no socket address can hold.
QString tooLongRuntimeDir(const QTemporaryDir &base)
{
    // The base under /tmp plus this 100-character folder already makes at least 120 characters
    // before any socket name, more than the 108 bytes a Linux Unix-domain socket address can hold.
    const QString dir = base.filePath(QString(100, u'r'));
    QDir().mkpath(dir);
    // Owner-only access (0700), as a runtime folder is expected to have.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

// Sends one command line and returns the number in the reply. It returns 0 when nothing accepts
// the connection within a second, when no reply arrives within the patience, or when the reply is
// not a number, so 0 means nobody answered.
qint64 ask(const QByteArray &line)
{
    QLocalSocket s;
    s.connectToServer(fernhop::socketName());
    if (!s.waitForConnected(1000))
        return 0;
    s.write(line + '\n');
    s.waitForBytesWritten(1000);
    // The reply may already be buffered by the time the write finishes; waiting only when no full
    // line is there avoids waiting for data that has already arrived.
    if (!s.canReadLine())
        s.waitForReadyRead(kv::test::PatienceMs);
    return s.readLine().trimmed().toLongLong();
}

// Holds the command socket on a thread of its own (the requests block the test's thread)
// and answers every request with a process id of its choosing.
class Squatter : public QThread {
public:
    // The thread starts at construction. A test must acquire listening before relying on the
    // socket, since a failed listen returns without releasing it.
    explicit Squatter(qint64 answer) : m_answer(answer) { start(); }
    ~Squatter() override
    {
        // The 50 ms wait in run lets the loop see the interruption soon, so this wait ends shortly
        // after.
        requestInterruption();
        wait();
    }
    QSemaphore listening;
    std::atomic<int> connected{0}; // a copy that probes the socket and finds it taken counts too
    std::atomic<int> asked{0};
    std::atomic<int> toldShow{0};

protected:
    void run() override
    {
        // Created inside run so the server and its sockets belong to this thread.
        QLocalServer server;
        if (!server.listen(fernhop::socketName()))
            return;
        listening.release();
        while (!isInterruptionRequested()) {
            if (!server.waitForNewConnection(50))
                continue;
            QLocalSocket *s = server.nextPendingConnection();
            ++connected;
            // A client that sends nothing within the patience is dropped unanswered and counts
            // only as connected.
            if (s->canReadLine() || s->waitForReadyRead(test::PatienceMs)) {
                if (s->readLine().trimmed() == "show")
                    ++toldShow;
                // Counted for any command, not only show.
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
    // Closed: stdin is a pipe that gets closed. NullDevice: stdin reads the null device. Blank:
    // only whitespace and line ends arrive before the close.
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
        // The null-device input has no write channel to close.
        if (in != NullDevice)
            p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(kv::test::PatienceMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        // It listened for nobody: it never got as far as a window.
        EXPECT_EQ(ask("show"), 0);
    }
}

// Whatever a test started ends with it, failed or not.
class FernhopLinkTest : public UploadTest {
protected:
    void TearDown() override
    {
        // SIGKILL, so nothing a test left behind can hold the socket into the next test. running
        // counts unreaped children as ended, so the wait below does not hang on zombies.
        for (const qint64 pid : ownFernhops())
            ::kill(pid_t(pid), SIGKILL);
        EXPECT_TRUE(waitUntil([] { return ownFernhops().isEmpty(); }));
        UploadTest::TearDown();
    }
    // Starts the staged program hidden through Kelvorin's link; true once it listens.
    bool startListening(app::FernhopLink &link)
    {
        link.setProgram(Program);
        // A successful start does not mean the program listens yet, so readiness is polled until
        // the socket answers with a pid.
        return link.start(conStr(), true) && waitUntil([] { return ask("show") > 0; });
    }
};

TEST_F(FernhopLinkTest, KelvorinStartsItHiddenBringsItForwardAndClosesIt)
{
    // A copy that already answers would be mistaken for the one this test starts.
    ASSERT_EQ(ask("show"), 0) << "another Fernhop is running";
    app::FernhopLink link;
    ASSERT_TRUE(startListening(link));
    EXPECT_TRUE(link.showRunning());
    const qint64 pid = ask("show");
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, QCoreApplication::applicationPid());
    // The process that answered must be the staged program itself, not some other program holding
    // the socket.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(), QFileInfo(Program).canonicalFilePath());
    EXPECT_TRUE(running(pid));

    link.closeRunning();
    EXPECT_TRUE(waitUntil([&] { return !running(pid); }));
    // With the copy ended, bringing it forward must fail.
    EXPECT_FALSE(link.showRunning());
}

TEST_F(FernhopLinkTest, TheCommandSocketIsOnlyTheUsersOwn)
{
    ASSERT_EQ(ask("show"), 0) << "another Fernhop is running";
    app::FernhopLink link;
    ASSERT_TRUE(startListening(link));

    const QByteArray path = QFile::encodeName(fernhop::socketName());
    struct stat socketStat {}, folderStat {};
    ASSERT_EQ(::lstat(path.constData(), &socketStat), 0) << path.constData();
    EXPECT_TRUE(S_ISSOCK(socketStat.st_mode));
    EXPECT_EQ(socketStat.st_uid, ::geteuid());
    // Masking with 077 keeps the group and other permission bits, which must all be zero.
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
    // A harmless process whose pid the squatter hands out, so a close that trusted the socket's
    // answer would end it.
    bystander.start("sleep", {"120"});
    ASSERT_TRUE(bystander.waitForStarted(kv::test::PatienceMs));
    Squatter squatter(bystander.processId());
    ASSERT_TRUE(squatter.listening.tryAcquire(1, kv::test::PatienceMs));

    // Our own Fernhop runs where it can make no socket, so it never hears the request.
    app::FernhopLink link;
    link.setProgram(Program);
    QTemporaryDir base(QStringLiteral("/tmp/kv-long-XXXXXX"));
    {
        // The override lasts only for this block, so only the started copy sees the too-long
        // runtime folder.
        EnvValue runtime("XDG_RUNTIME_DIR", QFile::encodeName(tooLongRuntimeDir(base)));
        ASSERT_TRUE(link.start(conStr(), true));
    }
    const qint64 own = link.processId();
    ASSERT_GT(own, 0);
    EXPECT_TRUE(running(own));

    link.closeRunning();
    EXPECT_TRUE(waitUntil([&] { return !running(own); }));
    // The link did ask the socket, yet it ended only the process it had started itself.
    EXPECT_GT(squatter.asked.load(), 0);
    EXPECT_TRUE(running(bystander.processId()));
    EXPECT_EQ(bystander.state(), QProcess::Running);
    bystander.kill();
    bystander.waitForFinished(kv::test::PatienceMs);
}

TEST_F(FernhopLinkTest, ASecondStartBringsTheFirstForwardAndEnds)
{
    ASSERT_EQ(ask("show"), 0) << "another Fernhop is running";
    app::FernhopLink link;
    ASSERT_TRUE(startListening(link));
    const qint64 first = ask("show");

    QProcess second;
    second.start(Program, {});
    ASSERT_TRUE(second.waitForStarted(kv::test::PatienceMs));
    // The second copy gets a valid connection string on stdin, so it goes as far as finding the
    // socket taken.
    second.write(conStr().toUtf8());
    second.closeWriteChannel();
    ASSERT_TRUE(second.waitForFinished(kv::test::PatienceMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The first copy still answers with its own pid and is the only copy this test process has
    // running.
    EXPECT_EQ(ask("show"), first);
    EXPECT_EQ(ownFernhops(), QList<qint64>{first});
}

TEST_F(FernhopLinkTest, TheMenuStartsNoSecondCopyBesideItsOwn)
{
    // The own copy cannot be reached (here it has no socket; just after a start it does not
    // listen yet): the menu entry must not start another beside it.
    QTemporaryDir base(QStringLiteral("/tmp/kv-long-XXXXXX"));
    EnvValue runtime("XDG_RUNTIME_DIR", QFile::encodeName(tooLongRuntimeDir(base)));
    app::FernhopLink link;
    link.setProgram(Program);
    ASSERT_TRUE(link.start(conStr(), true));
    const qint64 own = link.processId();
    // The own copy cannot answer show, yet showOrStart must keep it rather than start a second
    // one.
    link.showOrStart(conStr());
    EXPECT_EQ(link.processId(), own);
    EXPECT_EQ(ownFernhops(), QList<qint64>{own});
}

TEST_F(FernhopLinkTest, WithARuntimeFolderTooLongForASocketItRunsOnAndSaysWhy)
{
    QTemporaryDir base(QStringLiteral("/tmp/kv-long-XXXXXX"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", tooLongRuntimeDir(base));
    p.setProcessEnvironment(env);
    p.start(Program, {});
    ASSERT_TRUE(p.waitForStarted(kv::test::PatienceMs));
    p.write(conStr().toUtf8());
    p.closeWriteChannel();
    QByteArray said;
    // Standard error is gathered until a whole line carrying the path reason has arrived, since
    // the message may come in pieces.
    ASSERT_TRUE(waitUntil([&] {
        p.waitForReadyRead(100);
        said += p.readAllStandardError();
        return said.contains("\n") && said.contains("路径太长");
    })) << said.constData();
    EXPECT_TRUE(said.contains("无法建立与主程序的通信端口")) << said.constData();
    // The failure is reported, but the program keeps running.
    EXPECT_EQ(p.state(), QProcess::Running);
}

TEST_F(UploadTest, TheWindowLogsWhyItHasNoCommandSocket)
{
    QTemporaryDir base(QStringLiteral("/tmp/kv-long-XXXXXX"));
    // The too-long folder plus the socket file name.
    const QString longName = tooLongRuntimeDir(base) + QStringLiteral("/Fernhop.socket");
    // Short enough: the socket file sits directly in the temporary base folder.
    const QString freeName = base.filePath(QStringLiteral("Fernhop.socket"));
    struct Case {
        const char *name;
        QString socket;
        bool carriesOn;
        QString logged; // part of the one log line, or empty for none
    };
    for (const Case &c : {Case{"too long", longName, true, QStringLiteral("路径太长")},
                          Case{"free", freeName, true, QString()}}) {
        SCOPED_TRACE(c.name);
        upload::TForm1 f(dm);
        ASSERT_TRUE(f.FormCreate(conStr()));
        upload::CommandServer commands;
        // Both cases return true: a socket that cannot be made still lets the window carry on.
        EXPECT_EQ(f.openCommandSocket(commands, c.socket), c.carriesOn);
        const QStringList lines = log(f);
        if (c.logged.isEmpty()) {
            // A socket that opens leaves the log empty.
            EXPECT_TRUE(lines.isEmpty());
        } else {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("无法建立与主程序的通信端口"))) << lines[0].toStdString();
            EXPECT_TRUE(lines[0].contains(c.logged)) << lines[0].toStdString();
        }
    }
}

TEST_F(UploadTest, ACopyThatFindsTheSocketTakenAsksItToShowAndEnds)
{
    ASSERT_EQ(ask("show"), 0) << "another Fernhop is running";
    // The squatter answers any request with this fixed number as the pid.
    Squatter squatter(4242);
    ASSERT_TRUE(squatter.listening.tryAcquire(1, kv::test::PatienceMs));
    upload::TForm1 f(dm);
    ASSERT_TRUE(f.FormCreate(conStr()));
    upload::CommandServer commands;
    // With the socket taken it returns false after telling the holder to show, exactly once, and
    // it logs nothing.
    EXPECT_FALSE(f.openCommandSocket(commands, fernhop::socketName()));
    EXPECT_EQ(squatter.asked.load(), 1);
    EXPECT_EQ(squatter.toldShow.load(), 1);
    EXPECT_TRUE(log(f).isEmpty());
}
