/*
 * Checks that IniFile edits a GBK-encoded file in place and that Settings falls back to defaults
 * in an empty program folder. The first test writes raw GBK bytes, edits them through IniFile and
 * compares the exact bytes that come back, including CRLF line endings, the comment line, key
 * order and a key IniFile was never asked about. The second test checks that section and key names
 * are case-insensitive, that missing or non-numeric values give the caller's default, and that
 * reading alone never creates the file.
 */
#include "util/Gbk.h"
#include "util/IniFile.h"
#include "util/Settings.h"
#include "util/AppPaths.h"
#include <QFile>
#include <QTemporaryDir>
#include "QtPrint.h"
#include <gtest/gtest.h>

using kv::IniFile;

namespace {
// Returns the raw bytes, so a test can check the on-disk encoding and not just the decoded text.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
// Writes raw bytes, so the test alone decides the file's encoding; WriteOnly replaces any earlier
// content.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}
} // namespace

TEST(IniFile, InPlaceEditOfGbkFileKeepsCommentsOrderAndUnknownKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Sys_Setup.ini");
    const QString original = QStringLiteral("; 收银台设置\r\n[Print58_6]\r\nAdvEdit1=欢迎光临\r\nUnknown=保留\r\n\r\n[IC]\r\nICzt=1\r\n");
    // Stored as GBK, so the first read only matches if IniFile decodes GBK.
    writeAll(path, kv::gbk::encode(original));

    IniFile ini(path);
    // Lower-case names find the mixed-case section and key, so lookups ignore case.
    EXPECT_EQ(ini.readString("print58_6", "advedit1"), QStringLiteral("欢迎光临"));
    // The upper-case names replace the existing value in place, and the line keeps its original
    // spelling AdvEdit1.
    ini.writeString("PRINT58_6", "ADVEDIT1", QStringLiteral("谢谢惠顾"));
    // A new key goes after the section's last key (after Unknown) and before the blank line that
    // ends the section.
    ini.writeString("Print58_6", "AdvEdit2", QStringLiteral("第二行"));
    // A new section is added at the end of the file after a blank line, and true is written as 1.
    ini.writeBool("KX", "Flag", true);

    const QString expected = QStringLiteral("; 收银台设置\r\n[Print58_6]\r\nAdvEdit1=谢谢惠顾\r\nUnknown=保留\r\nAdvEdit2=第二行\r\n\r\n"
                                            "[IC]\r\nICzt=1\r\n\r\n[KX]\r\nFlag=1\r\n");
    EXPECT_EQ(kv::gbk::decode(readAll(path)), expected);
    EXPECT_EQ(readAll(path), kv::gbk::encode(expected)); // stored as GBK, not UTF-8
}

TEST(IniFile, DefaultsAndTypes)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("new.ini"));
    EXPECT_EQ(ini.readInteger("A", "n", 7), 7);
    EXPECT_TRUE(ini.readBool("A", "b", true));
    EXPECT_FALSE(QFile::exists(ini.path())); // reading never creates the file
    ini.writeString("A", "n", "abc");
    // "abc" does not parse as an integer, so the default 7 comes back.
    EXPECT_EQ(ini.readInteger("A", "n", 7), 7); // not a number: the default
    ini.writeString("A", "b", "2");
    EXPECT_TRUE(ini.readBool("A", "b", false)); // any non-zero integer is true
    ini.writeBool("A", "b", false);
    EXPECT_EQ(ini.readString("A", "b"), "0");
    // Lower-case "a" erases section "A".
    ini.eraseSection("a");
    EXPECT_FALSE(ini.sectionExists("A"));
}

TEST(Settings, FreshFolderGivesDefaults)
{
    QTemporaryDir dir;
    // Settings are read relative to the program folder, so a fresh temporary folder means no ini
    // file exists and every read falls back to its default.
    kv::paths::setProgramDir(dir.path());
    using namespace kv::settings;
    EXPECT_FALSE(read(IC_ICzt));
    EXPECT_TRUE(read(F_Everyday_Everyday));
    EXPECT_FALSE(read(F_Bf_Auto));
    EXPECT_FALSE(read(F_Bf_OnExit));
    EXPECT_EQ(read(KX_COM_KX), 0);
    EXPECT_EQ(read(Print58_Printer), "");
    EXPECT_EQ(read(Android_Time), "60");
    // printAfter(kind) is checked for kinds 1 through 6, and each reads false.
    for (int kind = 1; kind <= 6; ++kind)
        EXPECT_FALSE(read(printAfter(kind)));
    Receipt58 r;
    // Zero copies and zero feed lines come back as 1 and 10 after the write and read below.
    r.copies = 0;
    r.feedLines = 0;
    r.logoFile = "logo.bmp"; // logo off: not kept
    writeReceipt58(1, r);
    const Receipt58 back = readReceipt58(1);
    EXPECT_EQ(back.copies, 1);
    EXPECT_EQ(back.feedLines, 10);
    EXPECT_EQ(back.logoFile, "");
    // writeReceipt58 does not create SysSetup.ini in the program folder.
    EXPECT_FALSE(QFile::exists(dir.filePath("SysSetup.ini")));
}
