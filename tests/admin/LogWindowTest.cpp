/*
 * Tests the operator log viewer and the password dialog. The log viewer lists log lines for a date
 * span and an operator in time order, and it can clear the whole log. The password dialog checks
 * the old password against the stored hash before storing the new one hashed. The log fixture adds
 * two lines for today and one from three days back, so the default span shows only today's two.
 * Clearing asks for confirmation first and needs a right, and the password tests start from a hash
 * of a known word for the session's user.
 */
#include "AdminFixture.h"
#include "admin/TF_ChangePassword.h"
#include "admin/TF_Log.h"
#include "util/Dialogs.h"
#include "util/PasswordHash.h"
#include "widgets/DataGrid.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kv;

namespace {

class LogWindowTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        exec("delete from Sys_Log");
        exec("insert into Users (id, U_Name, U_Pass) values ('100001', 'Tom', '') on conflict do nothing");
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        const QString before = QDate::currentDate().addDays(-3).toString("yyyy-MM-dd");
        // Times are bound as parameters; the earlier of today's lines belongs to Tom, so time
        // order puts it first.
        exec("insert into Sys_Log (U_Name, rq, NR, Chain_ID) values "
             "('admin', :v0, '登录程序', ''), ('Tom', :v1, '增加会员', ''), ('admin', :v2, '旧的', '')",
             {today + " 09:00:00", today + " 08:00:00", before + " 10:00:00"});
    }
    static QStringList rows(widgets::DataGrid *g)
    {
        g->model()->waitForTotals();
        QStringList out;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            out << g->model()->text(r, "U_Name") + ":" + g->model()->text(r, "NR");
        return out;
    }
};

TEST_F(LogWindowTest, ListsTheDaysAndOperatorChosenInTimeOrder)
{
    admin::TF_Log w;
    auto *grid = child<widgets::DataGrid>(&w, "dxDBGrid1");
    // The window opens on today only, earliest line first.
    EXPECT_EQ(rows(grid), QStringList({"Tom:增加会员", "admin:登录程序"}));

    auto *ops = child<QComboBox>(&w, "ComboBox1");
    EXPECT_EQ(ops->itemText(0), "所有操作员");
    ops->setCurrentText("Tom");
    QTest::mouseClick(child<QPushButton>(&w, "SpeedButton1"), Qt::LeftButton);
    EXPECT_EQ(rows(grid), QStringList({"Tom:增加会员"}));

    ops->setCurrentIndex(0);
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate::currentDate().addDays(-5));
    QTest::mouseClick(child<QPushButton>(&w, "SpeedButton1"), Qt::LeftButton);
    // Moving the first date back five days brings in the older line, still in time order.
    EXPECT_EQ(rows(grid), QStringList({"admin:旧的", "Tom:增加会员", "admin:登录程序"}));

    // A first date after the second lists nothing.
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate::currentDate().addDays(1));
    QTest::mouseClick(child<QPushButton>(&w, "SpeedButton1"), Qt::LeftButton);
    EXPECT_TRUE(rows(grid).isEmpty());
}

TEST_F(LogWindowTest, ClearingLeavesOneLineByTheOperatorWhoCleared)
{
    data::session().CurrentUser = "Tom";
    admin::TF_Log w;
    // Answering no to the confirmation leaves all three lines in place.
    ui::seam::answer(false);
    QTest::mouseClick(child<QPushButton>(&w, "SpeedButton2"), Qt::LeftButton);
    EXPECT_EQ(ui::seam::messages(), QStringList({"是否要删除所有日志吗?"}));
    EXPECT_EQ(count("Sys_Log"), 3);

    ui::seam::clear();
    ui::seam::answer(true);
    // After a yes, the log holds only the line recording the clear, under the session's operator,
    // and the grid reloads to show it.
    QTest::mouseClick(child<QPushButton>(&w, "SpeedButton2"), Qt::LeftButton);
    EXPECT_EQ(count("Sys_Log"), 1);
    EXPECT_EQ(scalar("select U_Name || ':' || NR from Sys_Log").toString(), "Tom:清除所有日志");
    EXPECT_EQ(rows(child<widgets::DataGrid>(&w, "dxDBGrid1")), QStringList({"Tom:清除所有日志"}));
}

TEST_F(LogWindowTest, ClearingNeedsItsRight)
{
    // With this rights string, pressing clear brings up the F_Popedom dialog instead; rejecting it
    // must stop before any question is asked.
    data::session().SystemRights = "11111101";
    admin::TF_Log w;
    ui::seam::clear();
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "F_Popedom");
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(child<QPushButton>(&w, "SpeedButton2"), Qt::LeftButton);
    for (const auto &s : ui::seam::shown())
        EXPECT_NE(s.kind, ui::Shown::Question) << "no question without the right";
    EXPECT_EQ(count("Sys_Log"), 3);
}

class PasswordTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // Ann's stored password is a hash, not the word itself, so the dialog must verify rather
        // than compare.
        exec("insert into Users (id, U_Name, U_Pass) values ('100002', 'Ann', :v0)", {password::hash("old")});
        data::session().CurrentUser = "Ann";
    }
    QString stored() { return scalar("select U_Pass from Users where U_Name='Ann'").toString(); }
    void type(admin::TF_ChangePassword &w, const char *oldP, const char *newP, const char *confirm)
    {
        child<QLineEdit>(&w, "AdvEdit2")->setText(QString::fromUtf8(oldP));
        child<QLineEdit>(&w, "AdvEdit3")->setText(QString::fromUtf8(newP));
        child<QLineEdit>(&w, "AdvEdit4")->setText(QString::fromUtf8(confirm));
        QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    }
};

TEST_F(PasswordTest, RefusalsChangeNothing)
{
    const QString before = stored();
    // Each case is refused with its own message: a wrong or empty old password, or a confirmation
    // that differs.
    const struct {
        const char *oldP, *newP, *confirm, *message;
    } cases[] = {
        {"wrong", "new", "new", "旧密码不正确，请重新输入！"},
        {"old", "new", "neu", "新密码与确认密码不相同，请重新输入！"},
        {"", "new", "new", "旧密码不正确，请重新输入！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.oldP);
        admin::TF_ChangePassword w;
        ui::seam::clear();
        ui::seam::expectMessage(QString::fromUtf8(c.message));
        type(w, c.oldP, c.newP, c.confirm);
        EXPECT_EQ(ui::seam::messages(), QStringList({QString::fromUtf8(c.message)}));
        EXPECT_EQ(w.result(), 0);
        // The stored hash is unchanged and the dialog is not accepted.
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(PasswordTest, TheSessionsOperatorGetsTheTrimmedNewPassword)
{
    admin::TF_ChangePassword w;
    auto *name = child<QLineEdit>(&w, "AdvEdit1");
    // The operator name comes from the session and can't be edited.
    EXPECT_EQ(name->text(), "Ann");
    EXPECT_TRUE(name->isReadOnly());
    ui::seam::expectMessage("密码修改完成！");
    // Spaces around the old and new passwords are trimmed, so the new one matches the unpadded
    // confirmation.
    type(w, " old ", " new1 ", "new1");
    EXPECT_EQ(ui::seam::messages(), QStringList({"密码修改完成！"}));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(password::isHash(stored()));
    EXPECT_TRUE(password::verify("new1", stored()));

    admin::TF_ChangePassword again;
    ui::seam::expectMessage("密码修改完成！");
    // An empty new password with an empty confirmation is accepted and verifies afterwards.
    type(again, "new1", "", "");
    EXPECT_TRUE(password::verify("", stored()));
}

} // namespace
