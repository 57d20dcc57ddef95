/*
 * Drives the member list window against a test database. Each test inserts Member, Card_Type,
 * package and car rows through the fixture's exec and builds a TF_Member_Basic inside a List. It
 * then acts as an operator would: typing a search, picking popup-menu entries by their text and
 * locating rows by Member_ID. Results are read back from the grid's model and from SQL counts.
 * Confirmations and messages go through the seam calls, so each answer or expected message is
 * queued just before the action that raises it, and SetUp grants every member right for single
 * tests to narrow.
 */
#include "data/Session.h"
#include "members/TF_Member_Basic.h"
#include "util/DateFormats.h"
#include "util/Dialogs.h"
#include "util/Money.h"
#include "widgets/DataGrid.h"
#include "WindowTest.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::data;
using namespace kv::members;
using kv::test::WindowTest;
namespace seam = kv::ui::seam;

namespace {
class MemberListTest : public WindowTest {
protected:
    // Every test starts as the cashier user with all eleven right positions set to '1'; a test
    // that checks a refused right overwrites MemberRights afterwards.
    void SetUp() override
    {
        WindowTest::SetUp();
        session().CurrentUser = "cashier";
        session().MemberRights = QString(11, u'1');
    }
    // Money is fixed at 12.5 and integral at 30, which the card-change test expects as 12.50元 and
    // 30分; plates is a semicolon-ended list that the text search matches, and end stays empty
    // unless given.
    void member(const char *id, const char *name, int state = 0, const char *type = "金卡", const char *plates = "",
                const char *end = "")
    {
        exec("insert into Member (Member_ID, Member_Name, Member_zt, Member_Card_Type, Member_Skin, Member_EndDate, "
             "Member_Money, Member_Integral) values (:v0, :v1, :v2, :v3, :v4, :v5, 12.5, 30)",
             {id, QString::fromUtf8(name), state, QString::fromUtf8(type), QString::fromUtf8(plates), end});
    }
    static QStringList ids(const widgets::DataGrid &g)
    {
        // Waits for the model's totals before reading any row, then collects Member_ID in display
        // order.
        g.model()->waitForTotals();
        QStringList out;
        for (int r = 0; r < g.model()->rowCount(); ++r)
            out << g.model()->text(r, "Member_ID");
        return out;
    }
    int count(const QString &sql, const QVariantList &p = {}) { return scalar(sql, p).toInt(); }
};

// The list as the operator sees it.
struct List {
    TF_Member_Basic w;
    // These lookups run in member initialisers after w is constructed, because members initialise
    // in declaration order, so w must stay declared first.
    widgets::DataGrid *grid = WindowTest::child<widgets::DataGrid>(&w, "DBGridEh1");
    QLineEdit *text = WindowTest::child<QLineEdit>(&w, "AdvEdit2");
    QComboBox *types = WindowTest::child<QComboBox>(&w, "AdvComboBox1");
    void find(const char *t)
    {
        // Return is pressed after setting the text, so the search runs as it would for an
        // operator; an empty text is applied the same way.
        text->setText(QString::fromUtf8(t));
        QTest::keyClick(text, Qt::Key_Return);
    }
    void menu(const char *popup, const char *entry)
    {
        // Triggers the first action whose text equals entry; a missing entry records a failure
        // naming it and the test carries on.
        auto *m = WindowTest::child<QMenu>(&w, popup);
        for (QAction *a : m->actions())
            if (a->text() == QString::fromUtf8(entry)) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << entry;
    }
    // An ASSERT inside this void helper returns only from locate, so a failed locate records the
    // failure while the calling test keeps running.
    void locate(const char *id) { ASSERT_TRUE(grid->locate("Member_ID", id)); }
};
} // namespace

TEST_F(MemberListTest, SearchListsUsableMembersByCardNamePlateAndTypeAndTheStateMenuEveryState)
{
    // Two card types have Card_zt 0 and one has 1; the type combo checked below has three entries,
    // with the all-types entry current.
    exec("insert into Card_Type (ID, Card_Name, Card_zt) values ('00001', '金卡', 0), ('00002', '银卡', 0), "
         "('00003', '旧卡', 1)");
    // Member 1 has two plates, member 3 shares the A123 plate prefix but has state 1, member 4 has
    // state 2, and member 5's name holds a percent sign for the literal-match check.
    member("0000001", "张三", 0, "金卡", "京A12345;京B0001;");
    member("0000002", "李四", 0, "银卡");
    member("0000003", "王五", 1, "金卡", "京A12399;");
    member("0000004", "赵六", 2, "金卡");
    member("0000005", "50%折", 0, "金卡");
    List l;
    EXPECT_EQ(l.types->count(), 3);
    EXPECT_EQ(l.types->currentText(), "所有类型");
    // With no search and no state chosen, only the state 0 members are listed.
    EXPECT_EQ(ids(*l.grid), QStringList({"0000001", "0000002", "0000005"}));
    l.find("A123");
    EXPECT_EQ(ids(*l.grid), QStringList({"0000001"})); // never the disabled one
    // The percent sign is matched literally: only member 5, whose name contains it, is listed, not
    // every member.
    l.find("%");
    EXPECT_EQ(ids(*l.grid), QStringList({"0000005"}));
    l.find("");
    // The search is cleared first so the type filter alone narrows the list to member 2.
    l.types->setCurrentText("银卡");
    EXPECT_EQ(ids(*l.grid), QStringList({"0000002"}));
    // Index 0 is the all-types entry, restored so the state menu is checked without a type filter.
    l.types->setCurrentIndex(0);
    const struct {
        const char *entry;
        QStringList ids;
    } states[] = {
        {"显示所有会员", {"0000001", "0000002", "0000003", "0000004", "0000005"}},
        {"显示禁用会员", {"0000003"}},
        {"显示到期会员", {"0000004"}},
        {"显示可用会员", {"0000001", "0000002", "0000005"}},
    };
    // Each entry replaces the state filter: all five members, then state 1 only, then state 2
    // only, then state 0 only.
    for (const auto &s : states) {
        l.menu("PopupMenu3", s.entry);
        EXPECT_EQ(ids(*l.grid), s.ids) << s.entry;
    }
    // All states are shown again so member 4, with state 2, can be located; its zcs is 0 because
    // it has no package lines.
    l.menu("PopupMenu3", "显示所有会员");
    l.locate("0000004");
    EXPECT_EQ(l.grid->currentText("Member_zt_bz"), "到期");
    EXPECT_EQ(l.grid->currentText("zcs"), "0");
}

TEST_F(MemberListTest, DetailsShowThePackagesAndCarsOfTheCurrentMember)
{
    member("0000001", "张三");
    member("0000002", "李四");
    exec("insert into Services (S_ID, S_Name, S_Price) values ('00001', '洗车', 30)");
    exec("insert into Product (P_ID, P_Name, P_S_Price) values ('00009', '车蜡', 80)");
    // Member 1 gets product 00009 with 2 uses at 60 and Package_LX 1, and service 00001 with 5
    // uses at 20 and Package_LX 0.
    exec("insert into Member_Package (Member_ID, S_id, Package_SYCS, Package_DJ, Package_LX) values "
         "('0000001', '00009', 2, 60, 1), ('0000001', '00001', 5, 20, 0)");
    exec("insert into M_CarBasic (M_ID, M_CarNO, ShelfNO) values ('0000002', '京A1', 'LSV123')");
    List l;
    l.locate("0000001");
    // zcs sums the remaining uses over the member's lines: 2 + 5 = 7.
    EXPECT_EQ(l.grid->currentText("zcs"), "7");
    auto *tabs = WindowTest::child<QTabWidget>(&l.w, "PageControl1");
    EXPECT_TRUE(tabs->isHidden());
    // The detail panel stays hidden until this entry shows it, opened on its first tab.
    l.menu("PopupMenu2", "可用套餐");
    EXPECT_FALSE(tabs->isHidden());
    EXPECT_EQ(tabs->currentIndex(), 0);
    auto *packages = WindowTest::child<widgets::DataGrid>(&l.w, "DBGridEh2");
    ASSERT_EQ(packages->model()->rowCount(), 2);
    packages->selectRow(0);
    EXPECT_EQ(packages->currentText("s_name"), "洗车"); // service lines first
    // zje is uses times unit price for the row: 5 × 20 = 100.
    EXPECT_EQ(Money::fromText(packages->currentText("zje")), Money::fromText("100"));
    EXPECT_EQ(WindowTest::child<QLabel>(&l.w, "Label1")->text(), "会员[张三]可用的服务项目或产品");
    // Moving to member 2 refills both detail grids from the current row: no package lines and one
    // car.
    l.locate("0000002");
    EXPECT_EQ(packages->model()->rowCount(), 0);
    auto *cars = WindowTest::child<widgets::DataGrid>(&l.w, "DBGridEh3");
    ASSERT_EQ(cars->model()->rowCount(), 1);
    EXPECT_EQ(cars->columnCaption(3), "车架号码");
    EXPECT_EQ(cars->columnCaption(4), "生产年份");
    EXPECT_EQ(WindowTest::child<QLabel>(&l.w, "Label2")->text(), "会员[李四]的车辆信息");
    l.menu("PopupMenu2", "所含车辆"); // the panel was shown: it hides
    EXPECT_TRUE(tabs->isHidden());
}

TEST_F(MemberListTest, LossAndItsLiftingKeepAnExpiredMemberExpired)
{
    const QString past = fmt::date(QDate::currentDate().addDays(-1));
    const QString later = fmt::date(QDate::currentDate().addDays(30));
    // Member 1 is already state 2 with a past end date and a remark; members 2 and 3 are state 0
    // with an end date 30 days ahead.
    exec("insert into Member (Member_ID, Member_Name, Member_EndDate, Member_zt, Member_bz) values "
         "('0000001', '张三', :v0, 2, '老客户'), ('0000002', '李四', :v1, 0, ''), ('0000003', '王五', :v1, 0, '')",
         {past, later});
    List l;
    l.menu("PopupMenu3", "显示所有会员");
    const struct {
        const char *id;
        int after;
    } cases[] = {{"0000001", 2}, {"0000002", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        l.locate(c.id);
        seam::answer(true);
        l.menu("PopupMenu2", "会员挂失");
        // Loss sets Member_zt to 1, and the grid stays on the same member.
        EXPECT_EQ(count("select Member_zt from Member where Member_ID = :v0", {c.id}), 1);
        EXPECT_EQ(l.grid->currentText("Member_ID"), c.id);
        // A second loss on a member already in state 1 is refused with this message.
        seam::expectMessage("该会员已被禁用，不能挂失！");
        l.menu("PopupMenu2", "会员挂失");
        seam::answer(true);
        l.menu("PopupMenu2", "会员解挂");
        EXPECT_EQ(count("select Member_zt from Member where Member_ID = :v0", {c.id}), c.after);
        // Once lifted, a second lift is refused with this message.
        seam::expectMessage("该会员未被挂失，不能解挂！");
        l.menu("PopupMenu2", "会员解挂");
    }
    // Each action appends a line to the remark after the existing text, separated by \n\r.
    const QString remark = scalar("select Member_bz from Member where Member_ID = '0000001'").toString();
    EXPECT_TRUE(remark.startsWith("老客户\n\r")) << remark.toStdString();
    EXPECT_TRUE(remark.contains(" 对该会员挂失\n\r")) << remark.toStdString();
    EXPECT_TRUE(remark.endsWith(" 对该会员解挂")) << remark.toStdString();
    // Each Sys_Log line names the member id and name joined by a semicolon; one is checked per
    // action.
    EXPECT_EQ(count("select count(*) from Sys_Log where NR = '挂失会员：0000001;张三'"), 1);
    EXPECT_EQ(count("select count(*) from Sys_Log where NR = '解挂会员：0000002;李四'"), 1);
    // No is the default answer: nothing changes.
    l.locate("0000003");
    seam::answer(false);
    l.menu("PopupMenu2", "会员挂失");
    EXPECT_EQ(count("select Member_zt from Member where Member_ID = '0000003'"), 0);
    // Without position 11 the notice shows and nothing changes.
    session().MemberRights = QString(10, u'1') + u'0';
    // The handler accepts whatever dialog the refusal opens.
    seam::modal([](QDialog *) { return int(QDialog::Accepted); });
    l.menu("PopupMenu2", "会员挂失");
    EXPECT_EQ(count("select Member_zt from Member where Member_ID = '0000003'"), 0);
}

TEST_F(MemberListTest, DeleteRemovesTheMemberAndWritesItsLogLineInOneCommit)
{
    member("0000001", "张三");
    member("0000002", "李四");
    exec("insert into M_CarBasic (M_ID, M_CarNO) values ('0000001', '京A1')");
    List l;
    l.locate("0000001");
    // F4 on the grid asks for confirmation; answering no leaves both members in place.
    seam::answer(false);
    QTest::keyClick(l.grid->view(), Qt::Key_F4);
    EXPECT_EQ(count("select count(*) from Member"), 2);
    // A failing log line takes the delete back with it.
    exec("create function kv_fail() returns trigger language plpgsql as $$ begin raise exception 'log full'; end $$");
    exec("create trigger kv_fail before insert on Sys_Log for each row execute function kv_fail()");
    seam::answer(true);
    seam::setStrict({}); // the server's text comes with its context
    QTest::keyClick(l.grid->view(), Qt::Key_F4);
    EXPECT_EQ(seam::shown().last().caption, "保存失败");
    EXPECT_TRUE(seam::shown().last().text.contains("log full"));
    // Strict mode is restored with a callback that turns each complaint into a test failure.
    seam::setStrict([](const QString &complaint) { ADD_FAILURE() << complaint.toStdString(); });
    EXPECT_EQ(count("select count(*) from Member where Member_ID = '0000001'"), 1);
    // The car row is still there too, so its delete was taken back together with the member's.
    EXPECT_EQ(count("select count(*) from M_CarBasic"), 1);
    exec("drop trigger kv_fail on Sys_Log");
    seam::answer(true);
    QTest::keyClick(l.grid->view(), Qt::Key_F4);
    // With the trigger dropped, the delete removes the member and its car row, writes one log
    // line, and the grid is left holding member 2 alone.
    EXPECT_EQ(count("select count(*) from Member where Member_ID = '0000001'"), 0);
    EXPECT_EQ(count("select count(*) from M_CarBasic"), 0);
    EXPECT_EQ(count("select count(*) from Sys_Log where NR = '删除会员：0000001;张三'"), 1);
    EXPECT_EQ(ids(*l.grid), QStringList({"0000002"}));
}

TEST_F(MemberListTest, CardAndTypeChangesOpenTheirDialogsFilledAndLocateTheMember)
{
    exec("insert into Card_Type (ID, Card_Name, Card_zt) values ('00001', '金卡', 0), ('00002', '银卡', 0)");
    member("0000001", "张三");
    member("0000002", "李四");
    List l;
    l.locate("0000002");
    // The handler checks that the dialog shows the money, integral and id written by member(),
    // enters the new card number and confirms.
    seam::modal([](QDialog *d) {
        EXPECT_EQ(WindowTest::child<QLabel>(d, "Label5")->text(), "12.50元");
        EXPECT_EQ(WindowTest::child<QLabel>(d, "Label7")->text(), "30分");
        EXPECT_EQ(WindowTest::child<QLabel>(d, "Label11")->text(), "0000002");
        WindowTest::child<QLineEdit>(d, "Edit2")->setText("8800001");
        WindowTest::child<QPushButton>(d, "Button1")->click();
        return d->result();
    });
    l.menu("PopupMenu2", "会员换卡");
    // The grid follows the member to its new Member_ID.
    EXPECT_EQ(l.grid->currentText("Member_ID"), "8800001");
    seam::modal([](QDialog *d) {
        auto *types = WindowTest::child<QComboBox>(d, "AdvComboBox3");
        EXPECT_EQ(types->currentText(), "金卡");
        types->setCurrentText("银卡");
        WindowTest::child<QPushButton>(d, "Button1")->click();
        return d->result();
    });
    session().MemberRights = QString(11, u'0'); // the type change tests no right
    l.menu("PopupMenu2", "修改会员卡类型");
    EXPECT_EQ(l.grid->currentText("Member_ID"), "8800001");
    EXPECT_EQ(l.grid->currentText("Member_Card_Type"), "银卡");
    // Only member 1 keeps the 金卡 type after member 2's change.
    EXPECT_EQ(count("select count(*) from Member where Member_Card_Type = '金卡'"), 1);
}
