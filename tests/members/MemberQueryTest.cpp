/*
 * Tests the member search. query::build turns a Criteria into a ListQuery (SQL plus parameters
 * bound by position as v0, v1 and so on), and the fixture runs it over five seeded members and
 * returns the matching IDs in order. A table of cases covers each comparison code for money and
 * points, name and remark text holding a quote or a percent sign, phone text, state, and birthday
 * ranges in order and over the year end. An operator code past the known ones throws
 * std::invalid_argument. The window test checks that TF_M_Query enables its birthday edits by
 * checkbox, refuses an impossible end date and builds its selection from the ticked boxes only.
 */
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "members/MemberQueryStore.h"
#include "members/TF_M_Query.h"
#include "util/Dialogs.h"
#include "widgets/MoneyEdit.h"
#include "WindowTest.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kv;
using namespace kv::data;
using namespace kv::members;
using kv::test::WindowTest;
namespace seam = kv::ui::seam;

namespace {
class MemberQueryTest : public WindowTest {
protected:
    // The rows give the cases something to tell apart: two members share a balance of 100, the
    // states are 0, 1 and 2, one birthday is 02-29, one member has no birthday, one remark holds
    // "50%" and one name holds a quote.
    void SetUp() override
    {
        WindowTest::SetUp();
        session().CurrentUser = "cashier";
        const struct {
            const char *id, *name, *tel, *birthday, *remark;
            int money, points, state;
        } rows[] = {
            {"0000001", "张三", "13800000001", "12-15", "老客户", 100, 10, 0},
            {"0000002", "李四", "13900000002", "01-10", "50%会员", 200, 20, 1},
            {"0000003", "O'Brien", "13800000003", "06-01", "", 300, 30, 2},
            {"0000004", "王五", "13700000004", "02-29", "", 100, 40, 0},
            {"0000005", "赵六", "13600000005", "", "", 0, 0, 0},
        };
        for (const auto &r : rows)
            exec("insert into Member (Member_ID, Member_Name, Member_Tel, Member_Birthday, Member_bz, Member_Money, "
                 "Member_Integral, Member_zt) values (:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7)",
                 {r.id, QString::fromUtf8(r.name), r.tel, r.birthday, QString::fromUtf8(r.remark), r.money, r.points,
                  r.state});
    }
    // The built SQL is wrapped as a subquery so the IDs come back sorted, and each parameter is
    // bound by the name v<i>, its position in q.params.
    QStringList ids(const ListQuery &q)
    {
        TMyADOQuery t;
        t.setSql(QStringLiteral("select Member_ID from (") + q.sql + QStringLiteral(") x order by 1"));
        for (int i = 0; i < q.params.size(); ++i)
            t.setParam(QStringLiteral("v%1").arg(i), q.params[i]);
        t.Open();
        QStringList out;
        for (; !t.Eof(); t.Next())
            out << t.Fields(0).AsString();
        return out;
    }
};

// Operator codes as the cases use them: 0 is =, 1 is >, 2 is <, 3 is >=, 4 is <=, 5 is <>; code 6
// is rejected. The same Money value serves for points.
query::Compare cmp(int op, int value)
{
    return {op, Money::fromInt(value)};
}
} // namespace

TEST_F(MemberQueryTest, EachCriterionAndOperatorFindsItsMembers)
{
    using C = query::Criteria;
    const struct {
        const char *what;
        C c;
        QStringList ids;
    } cases[] = {
        {"nothing ticked", C{}, {"0000001", "0000002", "0000003", "0000004", "0000005"}},
        {"money =", [] { C c; c.money = cmp(0, 100); return c; }(), {"0000001", "0000004"}},
        {"money >", [] { C c; c.money = cmp(1, 100); return c; }(), {"0000002", "0000003"}},
        {"money <", [] { C c; c.money = cmp(2, 100); return c; }(), {"0000005"}},
        {"points >=", [] { C c; c.points = cmp(3, 30); return c; }(), {"0000003", "0000004"}},
        {"points <=", [] { C c; c.points = cmp(4, 10); return c; }(), {"0000001", "0000005"}},
        {"points <>", [] { C c; c.points = cmp(5, 0); return c; }(), {"0000001", "0000002", "0000003", "0000004"}},
        {"a quote", [] { C c; c.name = "O'B"; return c; }(), {"0000003"}},
        {"a percent", [] { C c; c.remark = "50%"; return c; }(), {"0000002"}},
        {"percent alone", [] { C c; c.remark = "%"; return c; }(), {"0000002"}},
        {"phone", [] { C c; c.tel = "138"; return c; }(), {"0000001", "0000003"}},
        {"a whole phone number", [] { C c; c.tel = "13800000003"; return c; }(), {"0000003"}},
        {"a number with another prefix", [] { C c; c.tel = "13700000003"; return c; }(), {}},
        {"a phone with another criterion", [] { C c; c.tel = "800000001"; c.name = "张"; return c; }(), {"0000001"}},
        {"state", [] { C c; c.state = 2; return c; }(), {"0000003"}},
        {"no state chosen", [] { C c; c.state = -1; return c; }(), {}},
        {"birthdays over the year end", [] { C c; c.birthday = std::make_pair(QString("12-01"), QString("01-31")); return c; }(),
         {"0000001", "0000002"}},
        {"birthdays in order", [] { C c; c.birthday = std::make_pair(QString("02-01"), QString("02-29")); return c; }(),
         {"0000004"}},
        {"birthday and money", [] { C c; c.birthday = std::make_pair(QString("01-01"), QString("12-31")); c.money = cmp(0, 100); return c; }(),
         {"0000001", "0000004"}},
    };
    // "percent alone" finds only the remark holding a percent sign, and state −1 finds no one,
    // while an empty Criteria finds all five.
    for (const auto &c : cases)
        EXPECT_EQ(ids(query::build(c.c)), c.ids) << c.what;
    query::Criteria bad;
    bad.money = cmp(6, 0);
    EXPECT_THROW(query::build(bad), std::invalid_argument);
}

TEST_F(MemberQueryTest, TheWindowChecksTheBirthdayEndsAndBuildsFromTheTickedBoxes)
{
    TF_M_Query w;
    // Birthday edits start disabled and are enabled by CheckBox9.
    ASSERT_TRUE(w.prepare());
    auto box = [&w](const char *n) { return WindowTest::child<QCheckBox>(&w, n); };
    auto edit = [&w](const char *n) { return WindowTest::child<QLineEdit>(&w, n); };
    auto set = [&](const char *n, const char *t) {
        edit(n)->clear();
        QTest::keyClicks(edit(n), QString::fromUtf8(t));
    };
    EXPECT_FALSE(edit("AdvEdit7")->isEnabled());
    box("CheckBox9")->setChecked(true);
    EXPECT_TRUE(edit("AdvEdit7")->isEnabled());
    set("AdvEdit7", "12");
    set("AdvEdit8", "20");
    set("AdvEdit9", "2");
    set("AdvEdit10", "30");
    // The window is shown and made active so that QApplication::focusWidget reports the edit the
    // window moves focus to after the refusal.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The range runs from 12-20 to 2-30; 2-30 is not a date, so the window refuses it and puts
    // focus on AdvEdit9.
    seam::expectMessage("请输入正确的会员生日！");
    QTest::mouseClick(WindowTest::child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), edit("AdvEdit9"));
    EXPECT_NE(w.result(), QDialog::Accepted);
    set("AdvEdit9", "1");
    set("AdvEdit10", "10");
    // With 12-20 to 01-10, which wraps over the year end, and state index 1, only 0000002
    // (birthday 01-10, state 1) qualifies; 0000001's 12-15 lies outside the range.
    box("CheckBox8")->setChecked(true);
    auto *state = WindowTest::child<QComboBox>(&w, "AdvComboBox5");
    EXPECT_EQ(state->currentIndex(), -1);
    state->setCurrentIndex(1);
    QTest::mouseClick(WindowTest::child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    ASSERT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(ids(w.selection()), QStringList{"0000002"});
    // Unticking a box resets its inputs: the state combo goes back to index 0 and the birthday
    // edit to "0".
    box("CheckBox8")->setChecked(false);
    EXPECT_EQ(state->currentIndex(), 0); // back at "可用"
    box("CheckBox9")->setChecked(false);
    EXPECT_EQ(edit("AdvEdit7")->text(), "0");
}
