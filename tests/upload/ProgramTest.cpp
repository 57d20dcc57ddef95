#include "data/ConnectionString.h"
#include "util/Fernhop.h"
#include "app/FernhopLink.h"
#include "UploadFixture.h"
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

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
        s.waitForReadyRead(3000);
    return s.readLine().trimmed().toLongLong();
}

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
        ASSERT_TRUE(p.waitForStarted(10000));
        if (in == Blank)
            p.write("  \r\n\t ");
        if (in != NullDevice)
            p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(30000));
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

    ASSERT_TRUE(waitUntil([] { return ask("show") > 0; }, 30000));
    EXPECT_TRUE(link.showRunning());
    const qint64 pid = ask("show");
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, QCoreApplication::applicationPid());
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(), QFileInfo(Program).canonicalFilePath());
    EXPECT_TRUE(running(pid));

    link.closeRunning();
    EXPECT_TRUE(waitUntil([&] { return !running(pid); }, 30000));
    EXPECT_FALSE(link.showRunning());
}
