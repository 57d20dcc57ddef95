/*
 * Checks that FindProcess finds a running program by full path or by file name in any case. It
 * also checks that TerminateApp ends another process but leaves the calling one running.
 */
#include "util/Process.h"
#include "Patience.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

TEST(Process, FindProcessByNameOrFullPath)
{
    const QString self = QCoreApplication::applicationFilePath();
    EXPECT_TRUE(kv::FindProcess(self));
    EXPECT_TRUE(kv::FindProcess(QFileInfo(self).fileName().toUpper()));
    EXPECT_FALSE(kv::FindProcess("no-such-program-here"));
    EXPECT_FALSE(kv::FindProcess("/nowhere/" + QFileInfo(self).fileName() + "-x"));
}

TEST(Process, TerminateAppEndsAnotherProcessButNeverItself)
{
    QProcess sleeper;
    sleeper.start("sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    // Given the test's own pid this must return, or nothing after it would run.
    kv::TerminateApp(static_cast<uint32_t>(QCoreApplication::applicationPid()), 0);
    kv::TerminateApp(static_cast<uint32_t>(sleeper.processId()), 0);
    EXPECT_TRUE(sleeper.waitForFinished(kv::test::PatienceMs));
}
