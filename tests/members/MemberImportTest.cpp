/*
 * Tests the member import window, TF_M_InputMerber_New, against a spreadsheet written for each
 * run. The file path reaches the window's file prompt through seam::file, SpeedButton1 loads the
 * sheet and SpeedButton2 runs the import. After the run, Notebook1 turns to page 1 and Memo1 holds
 * one line per row read. The import helper goes through these steps and returns the memo's lines,
 * and member reads a member's columns back joined by '|'. Rows are checked against Member and the
 * ledger, payment, car and points tables, and the run's summary against Sys_Log.
 */
#include "data/Session.h"
#include "members/TF_M_InputMerber_New.h"
#include "util/Dialogs.h"
#include "SheetFile.h"
#include "WindowTest.h"
#include <QComboBox>
#include <QDate>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace kv;
using namespace kv::members;

namespace {

// The thirteen column titles the import maps by name; rows handed to import may stop before the
// last title.
const QVariantList kTitles = {"会员卡号", "车主姓名", "会员卡类型", "会员积分", "卡内余额", "累计消费", "加入日期",
                              "会员生日", "到期日期", "联系电话", "备注",       "车牌号码", "联系地址"};

class MemberImportTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        data::session().CurrentUser = "admin";
        // An existing member, so a row with card 0000001 fails as a duplicate.
        exec("insert into Member (Member_ID, Member_Name) values ('0000001', '老会员')");
    }
    // Imports the rows under the full title row; the memo's lines.
    QStringList import(const QVector<QVariantList> &rows, const QVariantList &titles = kTitles)
    {
        // A new file for each call, so no run reads an earlier sheet.
        const QString path = m_dir.filePath(QStringLiteral("m%1.xlsx").arg(++m_files));
        EXPECT_TRUE(test::writeSheet(path, QVector<QVariantList>{titles} + rows));
        TF_M_InputMerber_New w;
        // Answers the window's file prompt with this path before the load button asks for it.
        ui::seam::file(path);
        QTest::mouseClick(child<QPushButton>(&w, "SpeedButton1"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&w, "SpeedButton2"), Qt::LeftButton);
        // Page 1 is where the window is left after an import runs.
        EXPECT_EQ(child<QStackedWidget>(&w, "Notebook1")->currentIndex(), 1);
        EXPECT_TRUE(w.imported());
        return child<QPlainTextEdit>(&w, "Memo1")->toPlainText().split(u'\n');
    }
    QString member(const char *card)
    {
        // Joins fourteen columns with '|' so a single comparison covers a whole member row.
        return scalar("select Member_Name || '|' || Member_Name_Code || '|' || Member_Card_Type || '|' || Member_Integral"
                      " || '|' || Member_Money || '|' || Member_xfje || '|' || Member_JoinDate || '|' || Member_Birthday"
                      " || '|' || Member_EndDate || '|' || Member_Tel || '|' || Member_bz || '|' || Member_Skin || '|'"
                      " || Member_Add || '|' || Member_zt from Member where Member_ID = :v0",
                      {card})
            .toString();
    }
    QTemporaryDir m_dir;
    int m_files = 0;
};

TEST_F(MemberImportTest, TheCardMustBeMapped)
{
    const QString path = m_dir.filePath("nocard.xlsx");
    // The title '卡号' is not the expected '会员卡号', so no column maps to the card.
    ASSERT_TRUE(test::writeSheet(path, {{"卡号", "车主姓名"}, {"1", "张三"}}));
    TF_M_InputMerber_New w;
    ui::seam::file(path);
    QTest::mouseClick(child<QPushButton>(&w, "SpeedButton1"), Qt::LeftButton);
    EXPECT_EQ(child<QComboBox>(&w, "Field1")->currentIndex(), 2);
    // Running without a card column is refused with this message.
    ui::seam::expectMessage("请选会员卡号对应字段！");
    QTest::mouseClick(child<QPushButton>(&w, "SpeedButton2"), Qt::LeftButton);
    // The window stays on page 0, and only the seeded member exists.
    EXPECT_EQ(child<QStackedWidget>(&w, "Notebook1")->currentIndex(), 0);
    EXPECT_EQ(count("Member"), 1);
}

TEST_F(MemberImportTest, RowsWithTheirCarsBalancesAndPoints)
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // The rows cover a complete one with a padded card and plate, unreadable points, dates and
    // numbers, a duplicate, fractional points, and a card number too long to keep as a number.
    // They also cover a negative balance and negative points, then an empty card.
    const QStringList memo = import({
        {" 1001 ", "张三", "金卡", 120, 500, 88.5, "2023-01-05", "1990-05-06", "2025-12-31", "13800138000", "备注", " 粤A12345 ",
         "深圳"},
        {"1002", "李四", "", "很多", 0, "", "不是日期", "不是日期", "", 13900139000.0, "", "", ""},
        {"1003", "王五", "", "", "无", "x", "", "", "明年", "", "", "", ""},
        {"0000001", "重复", "", "", 100},
        {"1005", "半分", "", 12.5, 100},
        {6222021234567890123.0, "长卡号"},
        {"1007", "负数", "", "", "-20"},
        {"1008", "负积分", "", -10, 100},
        {""},
        {"1009", "空卡号之后"},
    });
    // The start line, eight row lines and the summary; the row after the empty card is never read.
    ASSERT_EQ(memo.size(), 10) << memo.join('\n').toStdString();
    EXPECT_EQ(memo[0], "开始导入数据");
    EXPECT_EQ(memo[1], "第2行：导入会员：张三成功");
    // Each value put in place of a cell is noted on its row's line.
    EXPECT_EQ(memo[2], "第3行：导入会员：李四成功（会员积分不是数字，按0导入；加入日期无法识别，按今天导入；"
                       "会员生日无法识别，未导入生日）");
    EXPECT_EQ(memo[3], "第4行：导入会员：王五成功（卡内余额不是数字，未导入余额；累计消费不是数字，按0导入；"
                       "到期日期无法识别，未导入到期日期）");
    EXPECT_TRUE(memo[4].startsWith("第5行：导入会员：重复失败，失败原因：数据已存在，不能重复保存！")) << memo[4].toStdString();
    EXPECT_EQ(memo[5], "第6行：导入会员：半分失败，失败原因：会员积分必须是整数");
    // The card arrives as a number longer than 15 digits and is refused.
    EXPECT_EQ(memo[6], "第7行：导入会员：长卡号失败，失败原因：编号超过15位数字，请在Excel中设为文本后再导入");
    // A negative opening balance is no top-up, negative opening points no points.
    EXPECT_EQ(memo[7], "第8行：导入会员：负数失败，失败原因：卡内余额不能为负数");
    EXPECT_EQ(memo[8], "第9行：导入会员：负积分失败，失败原因：会员积分不能为负数");
    EXPECT_EQ(memo[9], "导入会员完成；导入成功3个，导入失败5个");

    // The card ' 1001 ' was trimmed, while Member_Skin keeps the plate's spaces and the birthday
    // keeps only month and day.
    EXPECT_EQ(member("1001"), "张三|ZS|金卡|120|500.0000|88.5000|2023-01-05|05-06|2025-12-31|13800138000|备注| 粤A12345 |深圳|0");
    // 13900139000.0 arrives as a number and is stored without its fraction; an unreadable join
    // date becomes today.
    EXPECT_EQ(member("1002"), "李四|LS||0|0.0000|0.0000|" + today + "|||13900139000||||0");
    EXPECT_EQ(member("1003"), "王五|WW||0|0.0000|0.0000|" + today + "|||||||0");
    EXPECT_EQ(scalar("select Member_Name from Member where Member_ID = '0000001'").toString(), "老会员");
    // Failed rows and the row after the empty card left no member.
    EXPECT_EQ(count("Member", "Member_ID in ('1005', '1007', '1008', '1009')"), 0);
    // The seeded member plus the three imported ones.
    EXPECT_EQ(count("Member"), 4);

    // The plate, trimmed, is the member's car.
    EXPECT_EQ(scalar("select M_CarNO || '|' || bz from M_CarBasic where M_ID = '1001'").toString(), "粤A12345|导入会员时添加");
    EXPECT_EQ(count("M_CarBasic"), 1);
    // A balance of 0 writes a ledger row of 0; an empty or a text one none.
    EXPECT_EQ(scalar("select YS || '|' || SS || '|' || Card_Money || '|' || XJ || '|' || BZ || '|' || NR || '|' ||"
                     " Consumption_ZT || '|' || Consumption_Integral || '|' || U_Name || '|' || length(Date_Time)"
                     " from Member_Account where Member_ID = '1001'").toString(),
              "500.0000|500.0000|500.0000|500.0000|导入会员时交费|导入会员时交费|1|120|admin|16");
    EXPECT_EQ(scalar("select YS from Member_Account where Member_ID = '1002'").toString(), "0.0000");
    EXPECT_EQ(count("Member_Account", "Member_ID = '1003'"), 0);
    EXPECT_EQ(count("Member_Account", "Member_ID in ('1007', '1008')"), 0);
    EXPECT_EQ(count("Member_Account_FKJL", "Member_ID in ('1007', '1008')"), 0);
    // Points that are no number count as 0 and write no points row.
    EXPECT_EQ(scalar("select Integral_Add || '|' || Integral || '|' || bz from Member_Integral where Member_ID = '1001'")
                  .toString(),
              "120|120|导入会员时积分");
    EXPECT_EQ(count("Member_Integral"), 1);
    // The last Sys_Log row carries the same counts as the summary.
    EXPECT_EQ(scalar("select NR from Sys_Log order by id desc limit 1").toString(), "导入会员；导入成功3个，导入失败5个");
}

TEST_F(MemberImportTest, AFailureAtThePointsStepLeavesNothingOfTheRow)
{
    // Replaces the stored function that writes points with one that always raises, so any row with
    // points fails at that step.
    exec("create or replace function p_Inset_Member_Integral(a_u_name text, a_Member_ID text, a_Date_Time text, "
         "a_bz text, a_Integral_Add numeric, a_Integral_Dec numeric)"
         " returns void language plpgsql as $$ begin raise exception '积分写入失败'; end $$");
    const QStringList memo = import({
        {"2001", "有积分", "", 50, 300, "", "", "", "", "", "", "京B1"},
        {"2002", "无积分", "", "", 300, "", "", "", "", "", "", "京B2"},
    });
    ASSERT_EQ(memo.size(), 4);
    EXPECT_TRUE(memo[1].startsWith("第2行：导入会员：有积分失败，失败原因：")) << memo[1].toStdString();
    EXPECT_TRUE(memo[1].contains("积分写入失败"));
    // A row without points never reaches that function and imports.
    EXPECT_EQ(memo[2], "第3行：导入会员：无积分成功");
    EXPECT_EQ(memo[3], "导入会员完成；导入成功1个，导入失败1个");
    // The failed row's member, car, ledger and payment rows are all gone, so each row is saved as
    // a unit.
    EXPECT_EQ(count("Member", "Member_ID = '2001'"), 0);
    EXPECT_EQ(count("M_CarBasic", "M_ID = '2001'"), 0);
    EXPECT_EQ(count("Member_Account", "Member_ID = '2001'"), 0);
    EXPECT_EQ(count("Member_Account_FKJL", "Member_ID = '2001'"), 0);
    EXPECT_EQ(count("Member", "Member_ID = '2002'"), 1);
    EXPECT_EQ(count("M_CarBasic", "M_ID = '2002'"), 1);
}

TEST_F(MemberImportTest, EscOrExitDuringTheImportStopsAfterTheCurrentRow)
{
    const QString path = m_dir.filePath("stop.xlsx");
    // Three rows, so a stop after the first leaves two unread.
    ASSERT_TRUE(test::writeSheet(path, {{"会员卡号", "车主姓名", "卡内余额"}, {"3001", "甲", 100}, {"3002", "乙", 200},
                                        {"3003", "丙", 300}}));
    const struct {
        const char *what;
        std::function<void(QDialog &)> stop;
    } cases[] = {
        {"Esc", [](QDialog &w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"退出", [](QDialog &w) { QTest::mouseClick(child<QPushButton>(&w, "SpeedButton3"), Qt::LeftButton); }},
    };
    for (const auto &c : cases) {
        // Clears the previous case's imports so both cases start from the same tables.
        exec("delete from Member where Member_ID like '300%'");
        exec("delete from Member_Account where Member_ID like '300%'");
        TF_M_InputMerber_New w;
        w.show();
        ui::seam::file(path);
        QTest::mouseClick(child<QPushButton>(&w, "SpeedButton1"), Qt::LeftButton);
        // Due at the first pause of the run, after its first row.
        QTimer::singleShot(0, &w, [&] { c.stop(w); });
        QTest::mouseClick(child<QPushButton>(&w, "SpeedButton2"), Qt::LeftButton);
        EXPECT_EQ(child<QPlainTextEdit>(&w, "Memo1")->toPlainText().split(u'\n'),
                  QStringList({"开始导入数据", "第2行：导入会员：甲成功", "导入已中止，第3行起未导入",
                               "导入会员完成；导入成功1个，导入失败0个"}))
            << c.what;
        // Stopping ends the run but not the window, which stays visible on page 1.
        EXPECT_TRUE(w.isVisible()) << c.what;
        EXPECT_EQ(child<QStackedWidget>(&w, "Notebook1")->currentIndex(), 1) << c.what;
        EXPECT_EQ(count("Member", "Member_ID like '300%'"), 1) << c.what;
        // Only the first row's balance of 100 was written.
        EXPECT_EQ(scalar("select sum(SS) from Member_Account where Member_ID like '300%'").toString(), "100.0000") << c.what;
        EXPECT_EQ(scalar("select NR from Sys_Log order by id desc limit 1").toString(), "导入会员；导入成功1个，导入失败0个");
    }
}

TEST_F(MemberImportTest, TheFirstEmptyCardEndsTheImport)
{
    // The titles are in reverse order, so the card column is found by name. Its first cell is
    // blank, so nothing is imported.
    const QStringList memo = import({{"空卡", "  "}, {"之后", "3002"}}, {"车主姓名", "会员卡号"});
    EXPECT_EQ(memo, QStringList({"开始导入数据", "导入会员完成；导入成功0个，导入失败0个"}));
    EXPECT_EQ(count("Member"), 1);
}

} // namespace

namespace {

TEST_F(MemberImportTest, TheListsImportAsksForItsRight)
{
    QString shown;
    // Every modal dialog is rejected at once, and its object name is kept in shown.
    const auto script = [&] {
        ui::seam::modal([&](QDialog *d) {
            shown = d->objectName();
            return int(QDialog::Rejected);
        });
    };
    // Differs from the next setting only in the sixth character; with it set to 0, the dialog that
    // opens is F_Popedom.
    data::session().MemberRights = "111110";
    script();
    EXPECT_FALSE(TF_M_InputMerber_New::openFromList(nullptr));
    EXPECT_EQ(shown, "F_Popedom");
    data::session().MemberRights = "111111";
    script();
    EXPECT_FALSE(TF_M_InputMerber_New::openFromList(nullptr)); // left without an import
    // With the sixth character set to 1, the import window itself opens.
    EXPECT_EQ(shown, "F_M_InputMerber_New");
}

} // namespace
