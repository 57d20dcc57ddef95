/*
 * Drives the database initialisation dialog through its radio choices and checks in the database
 * what each choice clears and which log line it writes. Before each test the fixture empties the
 * log and adds a non-admin user, so log counts start at zero and a wipe of users can be seen. Each
 * window lives in its own block, so it is destroyed before the database is read. A failing log
 * procedure and a non-admin session show that a failed or refused run changes nothing.
 */
#include "AdminFixture.h"
#include "admin/TF_Set_Initialization.h"
#include "util/Dialogs.h"
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kv;

namespace {

class InitWindowTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        exec("delete from Sys_Log");
        exec("insert into Users (id, U_Name) values ('900010', 'Tom') on conflict do nothing");
    }
    // Picks one choice and presses the run button; checking the radio after the click keeps it
    // selected whatever the click did.
    void run(admin::TF_Set_Initialization &w, const char *radio)
    {
        QTest::mouseClick(child<QRadioButton>(&w, radio), Qt::LeftButton);
        child<QRadioButton>(&w, radio)->setChecked(true);
        QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    }
};

TEST_F(InitWindowTest, EachChoiceLogsItsCaptionAndTheRangePassesItsDates)
{
    {
        admin::TF_Set_Initialization w;
        // The date pickers stay disabled until the date-range choice is checked.
        EXPECT_FALSE(child<QDateEdit>(&w, "DateTimePicker1")->isEnabled());
        child<QRadioButton>(&w, "RadioButton4")->setChecked(true);
        EXPECT_TRUE(child<QDateEdit>(&w, "DateTimePicker1")->isEnabled());
        child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate(2024, 3, 5));
        child<QDateEdit>(&w, "DateTimePicker2")->setDate(QDate(2024, 3, 5));
        ui::seam::expectMessage("初始化数据库完成！");
        QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
        EXPECT_EQ(ui::seam::messages(), QStringList({"初始化数据库完成！"}));
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    // The range choice logs its caption followed by both dates in yyyy-MM-dd form.
    EXPECT_EQ(scalar("select NR from Sys_Log").toString(), "清除指定时间段的营业数据营业时间2024-03-05至2024-03-05");
    {
        admin::TF_Set_Initialization w;
        ui::seam::expectMessage("初始化数据库完成！");
        run(w, "RadioButton3");
    }
    EXPECT_EQ(scalar("select NR from Sys_Log order by id desc limit 1").toString(), "清除所有营业数据，保留会员信息");
    EXPECT_EQ(count("Users", "U_Name='Tom'"), 1);
    {
        admin::TF_Set_Initialization w;
        ui::seam::expectMessage("初始化数据库完成！");
        run(w, "RadioButton5");
    }
    // Three choices have run but the log holds two lines, so this choice adds none.
    EXPECT_EQ(count("Sys_Log"), 2) << "the stock clear-out writes no log line";
    {
        admin::TF_Set_Initialization w;
        ui::seam::expectMessage("初始化数据库完成！");
        run(w, "RadioButton2");
    }
    // This choice removes the added user, while the admin account survives.
    EXPECT_EQ(count("Users", "U_Name='Tom'"), 0);
    EXPECT_EQ(count("Users", "U_Name='admin'"), 1);
}

TEST_F(InitWindowTest, AFailureRollsBackTheWholeChoiceWithItsLogLine)
{
    // Replacing the log procedure with one that always raises makes the choice fail at its log
    // write.
    exec("create or replace function p_Insert_rz(a_U_Name text, a_rq text, a_nr text, a_Chain_ID text) returns void language plpgsql as "
         "$$ begin raise exception 'log broken'; end $$");
    admin::TF_Set_Initialization w;
    // The server's error text, with its context line, is shown as the message.
    ui::seam::expectMessage("log broken\nCONTEXT:  PL/pgSQL function p_insert_rz(text,text,text,text) line 1 at RAISE");
    run(w, "RadioButton2");
    EXPECT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown().value(0).caption, "保存失败");
    EXPECT_EQ(w.result(), 0);
    // The user is still there and no log line exists, so the wipe was rolled back together with
    // the failed log write.
    EXPECT_EQ(count("Users", "U_Name='Tom'"), 1);
    EXPECT_EQ(count("Sys_Log"), 0);
}

TEST_F(InitWindowTest, OnlyAdminMayInitialise)
{
    data::session().CurrentUser = "Tom";
    admin::TF_Set_Initialization w;
    ui::seam::expectMessage("只有admin用户才能初始化数据库！");
    run(w, "RadioButton2");
    // A non-admin operator gets one message, the dialog is not accepted and nothing is removed.
    EXPECT_EQ(w.result(), 0);
    EXPECT_EQ(count("Users", "U_Name='Tom'"), 1);
    EXPECT_EQ(ui::seam::messages().size(), 1);
}

} // namespace
