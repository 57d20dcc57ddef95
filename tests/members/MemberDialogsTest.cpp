/*
 * Tests the member dialogs against a test database: card number change, card type change, the
 * member password prompt, the member picker, and the points add and deduct windows. The fixture
 * attaches a TDM to the shared database helper and logs in "cashier" with every right. Each test
 * builds a dialog, fills it as the calling window would, presses its keys or buttons, and checks
 * the messages through ui::seam, the dialog result, the rows written and the Sys_Log lines. The
 * last two tests check that points spent from two desks are deducted once, first in one process
 * and then from two processes on their own connections.
 */
#include "DeskGate.h"
#include "Patience.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "members/TF_Integral.h"
#include "members/TF_M_Change.h"
#include "members/TF_M_Pass.h"
#include "members/TF_Member_Type.h"
#include "members/TF_Select_Member.h"
#include "util/Dialogs.h"
#include "util/PasswordHash.h"
#include "widgets/DataGrid.h"
#include "TestDb.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QThread>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::data;
using namespace kv::members;

namespace {
// Looks a widget up by object name and records a test failure naming it when none is found.
template <class T> T *child(QObject *window, const char *name)
{
    T *w = window->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}
QLineEdit *edit(QObject *w, const char *name) { return child<QLineEdit>(w, name); }
void click(QObject *w, const char *name) { child<QAbstractButton>(w, name)->click(); }
} // namespace

class MemberDialogsTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        m_dm = std::make_unique<TDM>();
        m_dm->attachShared(&helper());
        setDm(m_dm.get());
        session() = kv::test::sessionWithEveryRight();
        session().CurrentUser = "cashier";
    }
    void TearDown() override
    {
        setDm(nullptr);
        m_dm.reset();
        DbTest::TearDown();
    }
    void member(const char *id, const char *name, int points = 0, const char *type = "")
    {
        // Every member gets a balance of 12.5, which the card change dialog shows as "12.50元".
        exec("insert into Member (Member_ID, Member_Name, Member_Integral, Member_Card_Type, Member_Money) "
             "values (:v0, :v1, :v2, :v3, 12.5)",
             {id, QString::fromUtf8(name), points, QString::fromUtf8(type)});
    }
    int count(const QString &sql, const QVariantList &params = {}) { return scalar(sql, params).toInt(); }
    // Counts log lines whose text is exactly the given one.
    int logLines(const char *text) { return count("select count(*) from Sys_Log where NR = :v0", {QString::fromUtf8(text)}); }
    std::unique_ptr<TDM> m_dm;
};

TEST_F(MemberDialogsTest, CardChangeRefusesAHeldNumberItsOwnAndAnEmptyOne)
{
    member("0000001", "张三");
    member("0000002", "李四");
    const struct {
        const char *entry;
        const char *message;
    } cases[] = {
        {"0000002", "该会员卡号已经存在，请重新输入！"},
        {" 0000001 ", "该会员卡号已经存在，请重新输入！"},
        {"  ", "更换的新卡号不能为空！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        // Cleared each round, so the checks below see only this case's message.
        ui::seam::clear();
        TF_M_Change w;
        w.fill({"0000001", "张三", "", Money::fromText("12.5"), 30});
        edit(&w, "Edit2")->setText(c.entry);
        ui::seam::expectMessage(QString::fromUtf8(c.message));
        click(&w, "Button1");
        EXPECT_EQ(ui::seam::messages(), QStringList({QString::fromUtf8(c.message)}));
        EXPECT_EQ(ui::seam::shown().back().caption, "系统信息");
        EXPECT_EQ(w.result(), 0);
        // After a refusal the member row and the log are unchanged.
        EXPECT_EQ(count("select count(*) from Member where Member_ID = '0000001' and Member_Name = '张三'"), 1);
        EXPECT_EQ(count("select count(*) from Sys_Log"), 0);
    }
}

TEST_F(MemberDialogsTest, CardChangeMovesTheWholeHistoryWithItsLogLine)
{
    member("0000001", "张三", 30);
    exec("insert into Member_Integral (Member_ID, Integral_Add, Integral) values ('0000001', 30, 30)");
    exec("insert into Member_Account (Member_ID, YS) values ('0000001', 100)");
    exec("insert into M_CarBasic (M_ID, M_CarNO) values ('0000001', '粤A12345')");
    TF_M_Change w;
    w.fill({"0000001", "张三", "", Money::fromText("12.5"), 30});
    EXPECT_EQ(child<QLabel>(&w, "Label5")->text(), "12.50元");
    EXPECT_EQ(child<QLabel>(&w, "Label7")->text(), "30分");
    EXPECT_EQ(child<QLabel>(&w, "Label11")->text(), "0000001");
    // The spaces are trimmed: the member moves to "0000009".
    QTest::keyClicks(edit(&w, "Edit2"), " 0000009 ");
    QTest::keyClick(edit(&w, "Edit2"), Qt::Key_Return);
    QTest::keyClick(edit(&w, "Edit1"), Qt::Key_Return);
    EXPECT_TRUE(ui::seam::messages().isEmpty());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.newMemberId(), "0000009");
    // Each table that refers to the card number must move with it: no row stays on the old number.
    for (const char *sql : {"select count(*) from Member where Member_ID = :v0",
                            "select count(*) from Member_Integral where Member_ID = :v0",
                            "select count(*) from Member_Account where Member_ID = :v0",
                            "select count(*) from M_CarBasic where M_ID = :v0"}) {
        EXPECT_EQ(count(sql, {"0000001"}), 0) << sql;
        EXPECT_EQ(count(sql, {"0000009"}), 1) << sql;
    }
    EXPECT_EQ(logLines("会员换卡；由卡号：0000001换成新卡号:0000009"), 1);
}

TEST_F(MemberDialogsTest, CardChangeOfAMemberAnotherDeskMovedIsRefused)
{
    member("0000002", "李四");
    TF_M_Change w;
    // The dialog is filled with a member that is no longer in the database, as when another desk
    // changed the card first.
    w.fill({"0000001", "张三", "", Money(), 0});
    edit(&w, "Edit2")->setText("0000009");
    ui::seam::expectMessage("原会员卡号不存在，请重新选择会员！");
    click(&w, "Button1");
    EXPECT_EQ(w.result(), 0);
    EXPECT_EQ(ui::seam::messages().size(), 1);
    EXPECT_EQ(count("select count(*) from Sys_Log"), 0);
}

TEST_F(MemberDialogsTest, CardTypeChangeListsEnabledTypesAndRefusesNone)
{
    exec("insert into Card_Type (ID, Card_Name, Card_zt) values ('00001', '金卡', 0), ('00002', '银卡', 0), "
         "('00003', '旧卡', 1)");
    member("0000001", "张三", 5, "旧卡");
    {
        TF_Member_Type w;
        ASSERT_TRUE(w.prepare());
        w.fill({"0000001", "张三", "旧卡", Money::fromText("12.5"), 5});
        auto *combo = child<QComboBox>(&w, "AdvComboBox3");
        // Only the two enabled types are listed (Card_zt 0). The member's current type is
        // disabled, so nothing is selected and the label shows the old type instead.
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_EQ(child<QLabel>(&w, "Label10")->text(), "旧卡");
        ui::seam::expectMessage("请选择会员卡类型！");
        click(&w, "Button1");
        EXPECT_EQ(ui::seam::messages(), QStringList({"请选择会员卡类型！"}));
        EXPECT_EQ(w.result(), 0);
        EXPECT_EQ(scalar("select Member_Card_Type from Member").toString(), "旧卡");
        EXPECT_EQ(count("select count(*) from Sys_Log"), 0);
        combo->setCurrentIndex(combo->findText("银卡"));
        click(&w, "Button1");
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(scalar("select Member_Card_Type from Member").toString(), "银卡");
    // The type change leaves the points as they were.
    EXPECT_EQ(scalar("select Member_Integral from Member").toInt(), 5);
    EXPECT_EQ(logLines("修改会员卡类型：由[旧卡]修改成[银卡]"), 1);
    TF_Member_Type again;
    ASSERT_TRUE(again.prepare());
    again.fill({"0000001", "张三", "银卡", Money(), 5});
    // Once the current type is enabled, it is preselected.
    EXPECT_EQ(child<QComboBox>(&again, "AdvComboBox3")->currentText(), "银卡");
}

TEST_F(MemberDialogsTest, PasswordPromptTrimsAndAcceptsOldPlainValues)
{
    const struct {
        const char *name;
        QString stored;
        const char *typed;
        bool ok;
    } cases[] = {
        {"hash typed with spaces", password::hash("8866"), "  8866 ", true},
        {"old plain value", "1234", " 1234", true},
        {"wrong entry", password::hash("8866"), "8867", false},
        {"wrong against plain", "1234", "12345", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ui::seam::clear();
        TF_M_Pass w;
        w.MemberPassword = c.stored;
        EXPECT_EQ(w.windowTitle(), "请输入会员密码");
        QLineEdit *e = edit(&w, "Edit1");
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        QTest::keyClicks(e, QString::fromLatin1(c.typed));
        if (!c.ok)
            ui::seam::expectMessage("密码不正确，请重新输入！");
        QTest::keyClick(e, Qt::Key_Return);
        if (c.ok) {
            EXPECT_EQ(w.result(), QDialog::Accepted);
            EXPECT_TRUE(ui::seam::messages().isEmpty());
        } else {
            EXPECT_EQ(w.result(), 0);
            EXPECT_EQ(ui::seam::messages(), QStringList({"密码不正确，请重新输入！"}));
            EXPECT_EQ(ui::seam::shown().back().caption, "系统信息");
            // After a refusal the whole entry is selected, so typing replaces it.
            EXPECT_EQ(e->selectedText(), e->text());
        }
        // No label may show the stored value, hash or plain.
        for (QLabel *l : w.findChildren<QLabel *>())
            EXPECT_FALSE(l->text().contains(c.stored)) << l->objectName().toStdString();
    }
}

TEST_F(MemberDialogsTest, PickerSearchesCodeNameAndNameCodeLiterally)
{
    member("0000001", "50%会员");
    member("0000002", "5000号");
    member("0000003", "王五");
    exec("update Member set Member_Name_Code = 'WW', Member_Birthday = '03-05', Member_Birthday_zt = 1 "
         "where Member_ID = '0000003'");
    TF_Select_Member w;
    const auto ids = [&] {
        QStringList out;
        w.grid()->model()->waitForCount();
        for (int r = 0; r < w.grid()->model()->rowCount(); ++r)
            out << w.grid()->model()->text(r, "Member_ID");
        return out;
    };
    QLineEdit *e = edit(&w, "AdvEdit3");
    // "%" is matched as a character, not as a wildcard: "5000号" must not match.
    QTest::keyClicks(e, "50%");
    EXPECT_EQ(ids(), QStringList({"0000001"}));
    e->setText("ww");
    // The name code matches regardless of case.
    EXPECT_EQ(ids(), QStringList({"0000003"}));
    // Birthday kind 1 is shown with the lunar prefix.
    EXPECT_EQ(w.grid()->model()->text(0, "Member_csrq"), "农历03-05");
    e->clear();
    EXPECT_EQ(ids().size(), 3);
    w.grid()->selectRow(0);
    // Down in the search box moves the grid selection from row 0 to row 1, so the picker is used
    // without leaving the keyboard.
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(w.current("Member_ID"), "0000002");
    click(&w, "Button3");
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.current("Member_ID"), "0000002");
}

TEST_F(MemberDialogsTest, PointsAddWritesThroughTheProcedureAndZeroWritesNothing)
{
    member("0000001", "张三", 10);
    // The presets are stored as one text, one preset per line: two for adding, one for deducting.
    exec("update Sys_Parameter set jfbz_add = :v0, jfbz_dec = :v1", {"生日赠送\n活动奖励", "兑换礼品"});
    {
        TF_Integral_Add w;
        ASSERT_TRUE(w.prepare());
        w.fill("0000001", "张三", "0.00", "10", 10);
        EXPECT_EQ(w.windowTitle(), "会员积分增加");
        EXPECT_EQ(child<QComboBox>(&w, "AdvComboBox1")->count(), 2);
        // No amount was entered: F5 still accepts the dialog, but writes no points row.
        QTest::keyClick(&w, Qt::Key_F5);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(count("select count(*) from Member_Integral"), 0);
    {
        TF_Integral_Add w;
        ASSERT_TRUE(w.prepare());
        w.fill("0000001", "张三", "0.00", "10", 10);
        QLineEdit *e = edit(&w, "AdvEdit1");
        e->selectAll();
        QTest::keyClicks(e, "-25");
        // The minus sign is refused by the edit, and the new total follows at once: 10 + 25 = 35.
        EXPECT_EQ(e->text(), "25");
        EXPECT_EQ(edit(&w, "AdvEdit2")->text(), "35");
        child<QComboBox>(&w, "AdvComboBox1")->setCurrentIndex(1);
        QTest::keyClick(&w, Qt::Key_F5);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(scalar("select Member_Integral from Member").toInt(), 35);
    // One row with the chosen preset, the amount, the new total and the logged-in user.
    EXPECT_EQ(scalar("select bz || ':' || Integral_Add || ':' || Integral || ':' || U_Name from Member_Integral").toString(),
              "活动奖励:25:35:cashier");
}

TEST_F(MemberDialogsTest, PresetsAreEditedPerWindow)
{
    exec("update Sys_Parameter set jfbz_add = '', jfbz_dec = '兑换礼品'");
    TF_Integral_Add add;
    ASSERT_TRUE(add.prepare());
    EXPECT_EQ(child<QComboBox>(&add, "AdvComboBox1")->count(), 0);
    click(&add, "SpeedButton1");
    EXPECT_TRUE(child<QWidget>(&add, "Panel1")->isVisibleTo(&add));
    // Spaces around a line and the empty last line are dropped when saved.
    child<QPlainTextEdit>(&add, "Memo1")->setPlainText("  推荐奖励\n老客户回馈\n");
    click(&add, "SpeedButton2");
    EXPECT_FALSE(child<QWidget>(&add, "Panel1")->isVisibleTo(&add));
    EXPECT_EQ(child<QComboBox>(&add, "AdvComboBox1")->count(), 2);
    // The add window edits only its own presets; the deduct presets stay as they were.
    EXPECT_EQ(scalar("select jfbz_add from Sys_Parameter").toString(), "推荐奖励\n老客户回馈");
    EXPECT_EQ(scalar("select jfbz_dec from Sys_Parameter").toString(), "兑换礼品");
    TF_Integral_Dec dec;
    ASSERT_TRUE(dec.prepare());
    EXPECT_EQ(child<QComboBox>(&dec, "AdvComboBox1")->count(), 1);
}

TEST_F(MemberDialogsTest, DeductBeyondTheShownPointsStaysOpen)
{
    member("0000001", "张三", 50);
    TF_Integral_Dec w;
    ASSERT_TRUE(w.prepare());
    w.fill("0000001", "张三", "0.00", "50", 50);
    EXPECT_EQ(w.windowTitle(), "会员积分减少");
    QLineEdit *e = edit(&w, "AdvEdit1");
    e->setText("51");
    // The new total is shown even when it is negative, and the refusal comes only on F5.
    EXPECT_EQ(edit(&w, "AdvEdit2")->text(), "-1");
    ui::seam::expectMessage("会员积分小于要减少的积分，请重新输入！");
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(ui::seam::messages(), QStringList({"会员积分小于要减少的积分，请重新输入！"}));
    EXPECT_EQ(w.result(), 0);
    e->setText("50");
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(scalar("select Member_Integral from Member").toInt(), 0);
}

TEST_F(MemberDialogsTest, TwoDesksDeductingTheSamePointsSpendThemOnce)
{
    member("0000001", "张三", 100);
    TF_Integral_Dec a;
    TF_Integral_Dec b;
    for (TF_Integral_Dec *w : {&a, &b}) {
        ASSERT_TRUE(w->prepare());
        w->fill("0000001", "张三", "0.00", "100", 100);
        edit(w, "AdvEdit1")->setText("80");
    }
    // Both windows show 100 points, but after the first deduction only 20 are left.
    QTest::keyClick(&a, Qt::Key_F5);
    EXPECT_EQ(a.result(), QDialog::Accepted);
    ui::seam::expectMessage("会员积分小于要减少的积分，请重新输入！");
    // The second deduction is checked against the 20 in the database, not the 100 it shows, so it
    // is refused.
    QTest::keyClick(&b, Qt::Key_F5);
    EXPECT_EQ(b.result(), 0);
    EXPECT_EQ(ui::seam::messages(), QStringList({"会员积分小于要减少的积分，请重新输入！"}));
    EXPECT_EQ(scalar("select Member_Integral from Member").toInt(), 20);
    EXPECT_EQ(count("select count(*) from Member_Integral"), 1);
}

// Two desks on their own connections deducting 80 of the same 100 points at one moment:
// one is saved, the other refused, and the points are spent once.
TEST_F(MemberDialogsTest, TwoDesksAtOnceOnTwoConnectionsSpendThePointsOnce)
{
    member("0000001", "张三", 100);
    QSqlDatabase gate = openSecond("gate");
    // The gate connection holds advisory lock (32344, 1) while the two desk processes start, so
    // neither can go ahead yet.
    execScript(gate, "select pg_advisory_lock(32344, 1)");
    std::vector<std::unique_ptr<QProcess>> desks;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        // Each desk process gets the server, database, card number and amount, and prints what it
        // answered.
        p->start(KV_POINTS_DESK, {clusterServer(), databaseName(), "0000001", "80"});
        ASSERT_TRUE(p->waitForStarted(test::PatienceMs));
        desks.push_back(std::move(p));
    }
    // Unlocks only once both desks are counted at the gate, so their deductions overlap.
    ASSERT_TRUE(test::waitUntil([&] { return test::desksAtGate(gate, 32344) == 2; }));
    execScript(gate, "select pg_advisory_unlock(32344, 1)");
    QStringList answers;
    for (auto &p : desks) {
        ASSERT_TRUE(p->waitForFinished(test::PatienceMs));
        EXPECT_EQ(p->exitCode(), 0);
        answers << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
    }
    // Sorted, so the check holds whichever desk wins.
    answers.sort();
    EXPECT_EQ(answers, QStringList({"saved", "会员积分小于要减少的积分，请重新输入！"}));
    EXPECT_EQ(scalar("select Member_Integral from Member").toInt(), 20);
    EXPECT_EQ(count("select count(*) from Member_Integral"), 1);
}
