/*
 * Unit tests of the SMS text helpers: the content rule, the character and phone counters, phone
 * checks, chunking for group sends, the escape form kept in the log, and SheetReader, which reads
 * phone numbers from workbooks written here with libxlsxwriter.
 */
#include "sms/SmsText.h"
#include "util/SheetReader.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace kv;
using namespace kv::sms;

namespace {

TEST(SmsContentRule, RefusesEmptyTextAndEachCharacterInItsOrder)
{
    struct Case { const char *text; const char *message; int position; };
    // The reported character follows a fixed order of checks, not its place in the text: "x]y["
    // reports "[" at index 3 before the "]" at 1, and "#" wins over both brackets; blank text
    // gives position -1.
    const Case cases[] = {
        {"  ", "短信内容不能为空,请重新输入！", -1},
        {"满100送[券]#", "短信内容中存在非法字符“#”，请修改后再保存！", 8},
        {"五折%优惠&", "短信内容中存在非法字符“%”，请修改后再保存！", 2},
        {"A&B", "短信内容中存在非法字符“&”，请修改后再保存！", 1},
        {"x]y[", "短信内容中存在非法字符“[”，请修改后再保存！", 3},
        {"x]", "短信内容中存在非法字符“]”，请修改后再保存！", 1},
    };
    for (const Case &c : cases) {
        const auto r = contentRule(QString::fromUtf8(c.text));
        ASSERT_TRUE(r.has_value()) << c.text;
        EXPECT_EQ(r->text, QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(r->position, c.position) << c.text;
    }
    // Placeholders in angle brackets are allowed.
    EXPECT_FALSE(contentRule("尊敬的<会员姓名>您好").has_value());
}

TEST(SmsCounters, RemainingCharactersAndPhones)
{
    // The limit is 60 characters after trimming: " 你好 " leaves 58, and 61 letters show -1.
    EXPECT_EQ(remainingText(" 你好 "), "您还可以输入58个字");
    EXPECT_EQ(remainingText(QString(61, u'a')), "您还可以输入-1个字");
    EXPECT_EQ(phoneCountText(3), "共有3个电话");
    EXPECT_EQ(lineCount(""), 0);
    // A trailing line break starts no extra line, "\r\n" counts once, and empty entries between
    // semicolons are skipped.
    EXPECT_EQ(lineCount("1\n2\n"), 2);
    EXPECT_EQ(lineCount("1\r\n2\r\n3"), 3);
    EXPECT_EQ(entryCount(""), 0);
    EXPECT_EQ(entryCount("1;2;;3"), 3);
}

TEST(SmsNumbers, GroupPhonesAndTheNumberCheck)
{
    // A group phone is 11 digits after trimming and starts with 1; 12 digits or a number starting
    // with 0 are refused.
    EXPECT_TRUE(isGroupPhone("13800138000 "));
    EXPECT_FALSE(isGroupPhone("138001380001"));
    EXPECT_FALSE(isGroupPhone("01088888888"));
    // The number check is looser: empty lines and numbers starting with 0 pass; it returns the
    // index of the first failing line, or -1 when none fails.
    EXPECT_EQ(firstBadNumberLine({"13800138000", "", "010888888888", "01088888888"}), -1);
    EXPECT_EQ(firstBadNumberLine({"13800138000", "2380013800", "abc"}), 1);
    EXPECT_EQ(firstBadNumberLine({"23800138000"}), 0);
}

TEST(SmsNumbers, ChunksHoldEveryNumberOnce)
{
    // n numbers give ceil(n / 100) chunks, so 0, 100, 101, 200 and 250 give 0, 1, 2, 2 and 3; both
    // separators become ";" and the order is kept.
    for (int n : {0, 100, 101, 200, 250}) {
        QString list;
        QStringList all;
        for (int i = 0; i < n; ++i) {
            const QString number = QString::number(13800000000LL + i);
            all.append(number);
            list += number + (i % 3 == 0 ? "\n" : ";");
        }
        const QStringList chunks = chunkNumbers(list);
        EXPECT_EQ(chunks.size(), (n + 99) / 100) << n;
        QStringList seen;
        for (const QString &c : chunks) {
            const QStringList parts = c.split(u';');
            EXPECT_LE(parts.size(), 100);
            seen += parts;
        }
        EXPECT_EQ(seen, all) << n;
    }
}

TEST(SmsText, EscapesRoundTripAndTheRefusedWord)
{
    // A space becomes %20 and a newline %0a, the form in which the SMS log stores text.
    EXPECT_EQ(escapeText("a b\nc"), "a%20b%0ac");
    EXPECT_EQ(unescapeText("a%20b%0ac"), "a b\nc");
    // The refused word is the text inside the parentheses of the answer, empty when there is none.
    EXPECT_EQ(refusedWord("内容含有非法词语(发票)"), "发票");
    EXPECT_EQ(refusedWord("没有"), "");
}

// ---- sheet reader --------------------------------------------------------------

TEST(SheetReader, ReadsAnXlsxSheetWithNumbersAsDigits)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("phones.xlsx").toLocal8Bit();
    lxw_workbook *wb = workbook_new(path.constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "号码");
    // This number must come back as plain digits, not in exponent form.
    worksheet_write_number(ws, 0, 0, 13800138000.0, nullptr);
    worksheet_write_string(ws, 1, 0, "13900139000", nullptr);
    worksheet_write_string(ws, 2, 0, " 张三 ", nullptr);
    worksheet_write_number(ws, 0, 2, 12.5, nullptr);
    worksheet_write_number(ws, 4, 0, 1.0, nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    SheetReader r;
    QString error;
    ASSERT_TRUE(r.open(QString::fromLocal8Bit(path), &error)) << error.toStdString();
    // cell takes 1-based row and column, keeps spaces in text and reads a missing cell as empty;
    // the counts reach the last written row, 5, and column, 3.
    EXPECT_EQ(r.cell(1, 1), "13800138000");
    EXPECT_EQ(r.cell(2, 1), "13900139000");
    EXPECT_EQ(r.cell(3, 1), " 张三 ");
    EXPECT_EQ(r.cell(4, 1), "");
    EXPECT_EQ(r.cell(5, 1), "1");
    EXPECT_EQ(r.cell(1, 3), "12.5");
    EXPECT_EQ(r.cell(1, 2), "");
    EXPECT_EQ(r.rowCount(), 5);
    EXPECT_EQ(r.columnCount(), 3);
}

TEST(SheetReader, RefusesWhatIsNoWorkbook)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("x.xls"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Content that is not a workbook fails with an error text; a missing file fails as well.
    f.write("not a workbook at all");
    f.close();
    SheetReader r;
    QString error;
    EXPECT_FALSE(r.open(f.fileName(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(r.open(dir.filePath("missing.xlsx"), &error));
}

TEST(SheetReader, NumberTexts)
{
    // Whole numbers drop the fraction, and the others keep their shortest decimals.
    EXPECT_EQ(SheetReader::numberText(13800138000.0), "13800138000");
    EXPECT_EQ(SheetReader::numberText(-3.0), "-3");
    EXPECT_EQ(SheetReader::numberText(0.25), "0.25");
}

} // namespace
