#include "util/Application.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "util/SettingsWrite.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {
class SettingsWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::seam::install();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("Sys_Setup.ini")); // a folder where the file belongs
    }
    void TearDown() override { ui::seam::uninstall(); }
    // One write into the file that cannot be written.
    void write() { IniFile(dir.filePath("Sys_Setup.ini")).writeBool("IC", "ICzt", true); }
    static QStringList shown() { return ui::seam::messages(); }
    QTemporaryDir dir;
};
} // namespace

TEST_F(SettingsWrite, EveryActionWarnsOnceInChinese)
{
    const QString warning = QStringLiteral("设置文件“Sys_Setup.ini”不能写入，这次的设置没有保存。请检查该文件是否只读。");
    // Two actions, two boxes.
    EXPECT_FALSE(settings::writeOrWarn(nullptr, [this] { write(); }));
    EXPECT_FALSE(settings::writeOrWarn(nullptr, [this] { write(); }));
    EXPECT_EQ(shown(), QStringList({warning, warning}));

    // One action whose writes come from several places, nested holders included.
    ui::seam::clear();
    {
        settings::OneWarning action;
        EXPECT_FALSE(settings::writeOrWarn(nullptr, [this] { write(); }));
        settings::OneWarning inner;
        EXPECT_FALSE(settings::writeOrWarn(nullptr, [this] { write(); }));
    }
    EXPECT_EQ(shown(), QStringList{warning});
    // The next action warns again.
    EXPECT_FALSE(settings::writeOrWarn(nullptr, [this] { write(); }));
    EXPECT_EQ(shown().size(), 2);

    // A write no window guarded reaches the program's error handler, which says the same
    // and never the library's English text.
    ui::seam::clear();
    try {
        write();
        FAIL() << "the folder was written";
    } catch (...) {
        showUncaught(std::current_exception());
    }
    EXPECT_EQ(shown(), QStringList{warning});
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].caption, "系统信息");
}

namespace {
qint64 bytesReadSoFar()
{
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
} // namespace

// A settings file that is a link is never followed, one past 1 MB never read: both read
// as empty and refuse every write with the warning of a folder in the file's place, and
// the link's target keeps its bytes and its mode.
TEST_F(SettingsWrite, ALinkOrAnOversizedFileIsNeitherReadNorWritten)
{
    const QString warning = QStringLiteral("设置文件“%1”不能写入，这次的设置没有保存。请检查该文件是否只读。");
    const QString target = dir.filePath("elsewhere.conf");
    const QByteArray bytes = "[IC]\r\nICzt=1\r\n";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QFileDevice::Permissions mode = QFile::permissions(target);
    for (const char *name : {"SysSetup.ini", "Grid.ini"})
        ASSERT_TRUE(QFile::link(target, dir.filePath(name)));
    {
        QFile big(dir.filePath("big.ini"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("[IC]\r\nICzt=1\r\n");
        big.write(QByteArray(IniFile::MaxBytes, ';'));
    }
    for (const char *name : {"SysSetup.ini", "Grid.ini", "big.ini"}) {
        SCOPED_TRACE(name);
        ui::seam::clear();
        IniFile f(dir.filePath(name));
        EXPECT_FALSE(f.readBool("IC", "ICzt"));
        EXPECT_FALSE(settings::writeOrWarn(nullptr, [&] { f.writeBool("IC", "ICzt", false); }));
        EXPECT_EQ(shown(), QStringList{warning.arg(name)});
    }
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), bytes);
    EXPECT_EQ(QFile::permissions(target), mode);
    EXPECT_TRUE(QFileInfo(dir.filePath("SysSetup.ini")).isSymLink());
}

// Each key read does not read the file again: a file is read once per change, and a
// write is seen by the next read.
TEST_F(SettingsWrite, AFileIsReadOncePerChange)
{
    const QString path = dir.filePath("Grid.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[A]\r\nx=1\r\n");
        f.write(QByteArray(IniFile::MaxBytes / 2, ';'));
    }
    IniFile ini(path);
    ASSERT_EQ(ini.readInteger("A", "x"), 1);
    const qint64 before = bytesReadSoFar();
    ASSERT_GE(before, 0);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(ini.readInteger("A", "x"), 1);
    EXPECT_LT(bytesReadSoFar() - before, IniFile::MaxBytes / 2);
    ini.writeInteger("A", "x", 2);
    EXPECT_EQ(IniFile(path).readInteger("A", "x"), 2);
}
