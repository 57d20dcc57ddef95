#include "util/Application.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "util/SettingsWrite.h"
#include <QDir>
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
