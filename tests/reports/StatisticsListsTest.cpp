/*
 * These tests drive three report windows over rows inserted straight into the database: staff
 * commission totals and lines in TF_R_Ygtc, member consumption analysis in TF_R_Hyxffx, and bill
 * statistics in TF_R_Hyxftj. Each fixture sets the date pickers to one day and presses the query
 * button, then the test reads the grids through gridColumn, which compares displayed text. Session
 * fields such as the branch and the user are changed between cases to check which rows each window
 * may show.
 */
#include "ReportsFixture.h"
#include "reports/TF_R_Hyxffx.h"
#include "reports/TF_R_Hyxftj.h"
#include "reports/TF_R_Ygtc.h"
#include "util/DateFormats.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace kv;
using namespace kv::reports;
namespace seam = kv::ui::seam;

namespace {



// Dates counted back from today keep the inactivity cases independent of the day the tests run;
// the time is appended to the date, e.g. daysAgo(8, " 23:59").
QString daysAgo(int n, const char *time = " 10:00") { return fmt::date(QDate::currentDate().addDays(-n)) + time; }

// ---- staff commission ----

class Commission : public test::ReportsTest {
protected:
    void line(const QString &staff, const QString &tcje, const QString &chain, const QString &when = "2026-03-01 10:00")
    {
        // Each line has dj 50 and sl 2, so its consumption amount shows as 100.00 whatever the
        // commission tcje is.
        exec("insert into StaffTC (Staff_name, T_ID, T_Name, tcje, tcbz, Date_Time, dj, sl, U_Name, Chain_ID) "
             "values (:v0, 'S01', '洗车', :v1, '按比例', :v2, 50, 2, '张三', :v3)",
             {staff, tcje, when, chain});
    }
    // Queries 2026-03-01 with the staff name typed into the combo, where an empty name means every
    // staff member; the caller owns the window, so its grids can still be read afterwards.
    std::unique_ptr<TF_R_Ygtc> open(const QString &staff)
    {
        auto w = std::make_unique<TF_R_Ygtc>();
        child<QDateEdit>(w.get(), "DateTimePicker1")->setDate(QDate(2026, 3, 1));
        child<QDateEdit>(w.get(), "DateTimePicker2")->setDate(QDate(2026, 3, 1));
        child<QComboBox>(w.get(), "AdvComboBox1")->setEditText(staff);
        child<QPushButton>(w.get(), "Button1")->click();
        return w;
    }
};

TEST_F(Commission, TotalsPerStaffAndTheBranchCondition)
{
    exec("insert into Staff (Staff_ID, Staff_Name, Staff_zt, Chain_ID) values ('00001', '小王', 0, ''), "
         "('00002', '小李', 1, ''), ('00003', '小赵', 0, '02')");
    // One staff member has 10 + 5.5 = 15.50 on the day; the 100 on the next day falls outside the
    // range.
    line("小王", "10", "");
    line("小王", "5.5", "");
    line("小李", "7", "02");
    line("小王", "100", "", "2026-03-02 10:00");
    struct Case {
        const char *chain;
        const char *staff;
        QStringList names;
        QStringList totals;
        int lines;
    };
    const Case cases[] = {
        {"", "", {"小李", "小王"}, {"7.00", "15.50"}, 3},   // no branch: every branch
        {"01", "", {"小李", "小王"}, {"7.00", "15.50"}, 3}, // the head office: no condition
        {"02", "", {"小李"}, {"7.00"}, 1},
        {"", "小王", {"小王"}, {"15.50"}, 2},
        {"", "无此人", {}, {}, 0},
    };
    for (const Case &c : cases) {
        // The branch is set before each open, so every query is made with the case's branch.
        data::session().CurrentChainID = c.chain;
        auto w = open(c.staff);
        auto *totals = child<widgets::DataGrid>(w.get(), "DBGridEh1");
        // Sorting by the first column makes the expected order independent of the query's own
        // order.
        totals->view()->sortByColumn(0, Qt::AscendingOrder);
        EXPECT_EQ(test::gridColumn(totals, "Staff_name"), c.names) << c.chain << c.staff;
        EXPECT_EQ(test::gridColumn(totals, "zje"), c.totals) << c.chain << c.staff;
        // DBGridEh3 holds every matching commission line, so its row count checks the same branch
        // and staff condition.
        EXPECT_EQ(child<widgets::DataGrid>(w.get(), "DBGridEh3")->model()->rowCount(), c.lines) << c.chain << c.staff;
    }
    // The drop-down offers the branch's active staff.
    data::session().CurrentChainID = "";
    // Only the staff row with Staff_zt 0 and an empty Chain_ID is offered; the one with Staff_zt 1
    // and the one in branch 02 are not.
    TF_R_Ygtc w;
    auto *combo = child<QComboBox>(&w, "AdvComboBox1");
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), "小王");
}

TEST_F(Commission, TheSelectedStaffMembersLines)
{
    line("小王", "10", "");
    line("小王", "5.5", "", "2026-03-01 11:00");
    auto w = open("");
    // With no name typed, the window still picks a staff member and names it in Label4; DBGridEh2
    // lists that member's lines, newest first.
    EXPECT_EQ(child<QLabel>(w.get(), "Label4")->text(), "  [小王]的提成明细");
    auto *lines = child<widgets::DataGrid>(w.get(), "DBGridEh2");
    EXPECT_EQ(test::gridColumn(lines, "Date_Time"), QStringList({"2026-03-01 11:00", "2026-03-01 10:00"}));
    // xfje is dj x sl = 50 x 2 for each line.
    EXPECT_EQ(test::gridColumn(lines, "xfje"), QStringList({"100.00", "100.00"}));
}

// ---- consumption analysis ----

class Analysis : public test::ReportsTest {};

TEST_F(Analysis, InactiveMembersByTheirLatestItem)
{
    member("0000001", "2025-01-01", "旧客");
    member("0000002", "2025-01-01", "常客");
    member("0000003", "2025-01-01", "今客");
    exec("update Member set Chain_ID = '02' where Member_ID = '0000003'");
    item(daysAgo(30), 1, "10", "1", "张三", "0000002");
    item(daysAgo(1), 1, "10", "1", "张三", "0000002");
    item(daysAgo(8, " 23:59"), 1, "10", "1", "张三", "0000001");
    item(daysAgo(0), 1, "10", "1", "张三", "0000003");
    // This item's member ID has no Member row, so it never appears; 0000003 was moved to branch 02
    // above.
    item(daysAgo(40), 1, "10", "1", "张三", "无");
    struct Case {
        const char *days;
        const char *user;
        QStringList members;
    };
    // With 7 days only 0000001 is inactive, because its last item is 8 days old and 0000002's is 1
    // day old; with 9 days even the 8-day-old item counts as recent.
    const Case cases[] = {
        {"7", "张三", {"0000001"}},
        {"0", "张三", {"0000001", "0000002"}},          // the other branch's member is not listed
        {"0", "admin", {"0000001", "0000002", "0000003"}}, // admin sees every branch
        {"9", "张三", {}},
    };
    for (const Case &c : cases) {
        data::session().CurrentUser = c.user;
        TF_R_Hyxffx w;
        child<QLineEdit>(&w, "AdvEdit1")->setText(c.days);
        child<QPushButton>(&w, "Button1")->click();
        auto *g = child<widgets::DataGrid>(&w, "DBGridEh1");
        g->view()->sortByColumn(0, Qt::AscendingOrder);
        EXPECT_EQ(test::gridColumn(g, "Member_ID"), c.members) << c.days << c.user;
        if (QString(c.days) == "7") {
            // zhxfsj is the member's latest consumption time, the newest of its items.
            EXPECT_EQ(test::gridColumn(g, "zhxfsj"), QStringList{daysAgo(8, " 23:59")});
        }
    }
}

TEST_F(Analysis, TheDaysFieldTakesDigitsOnly)
{
    TF_R_Hyxffx w;
    auto *days = child<QLineEdit>(&w, "AdvEdit1");
    EXPECT_EQ(days->text(), "7");
    days->clear();
    QTest::keyClicks(days, "1a-2");
    EXPECT_EQ(days->text(), "12");
}

TEST_F(Analysis, RankingsOfTheBranchsItems)
{
    member("0000001", "2025-01-01", "甲");
    member("0000002", "2025-01-01", "乙");
    item("2026-03-01 10:00", 1, "50", "1", "张三", "0000001", "S01", "洗车");
    item("2026-03-01 11:00", 3, "50", "2", "张三", "0000002", "S01", "洗车"); // a package use counts as the service
    item("2026-03-01 12:00", 1, "300", "1", "张三", "0000002", "S02", "镀膜");
    item("2026-03-01 12:00", 2, "45", "2", "张三", "0000002", "P01", "蜡");
    item("2026-03-02 12:00", 1, "999", "1", "张三", "0000001", "S03", "改色"); // after the period
    TF_R_Hyxffx w;
    // All six pickers bound the three rankings to the same day; the three buttons then fill the
    // member, service and product grids read below.
    for (const char *d : {"DateTimePicker1", "DateTimePicker2", "DateTimePicker3", "DateTimePicker4", "DateTimePicker5",
                          "DateTimePicker6"})
        child<QDateEdit>(&w, d)->setDate(QDate(2026, 3, 1));
    child<QPushButton>(&w, "Button5")->click();
    child<QPushButton>(&w, "Button9")->click();
    child<QPushButton>(&w, "Button13")->click();
    auto *members = child<widgets::DataGrid>(&w, "DBGridEh2");
    members->view()->sortByColumn(0, Qt::AscendingOrder);
    // After sorting, 0000001 has 50 in 1 item (its 999 on the next day is out) and 0000002 has 100
    // + 300 + 90 = 490 in 3 items.
    EXPECT_EQ(test::gridColumn(members, "zje"), QStringList({"50.00", "490.00"}));
    EXPECT_EQ(test::gridColumn(members, "zcs"), QStringList({"1", "3"}));
    auto *services = child<widgets::DataGrid>(&w, "DBGridEh3");
    // The package use of 2 adds to the one-off service of the same code: quantity 1 + 2 = 3,
    // amount 50 + 100 = 150.
    EXPECT_EQ(test::gridColumn(services, "T_Name"), QStringList({"镀膜", "洗车"}));
    EXPECT_EQ(test::gridColumn(services, "zsl"), QStringList({"1", "3"}));
    EXPECT_EQ(test::gridColumn(services, "zje"), QStringList({"300.00", "150.00"}));
    auto *products = child<widgets::DataGrid>(&w, "DBGridEh4");
    EXPECT_EQ(test::gridColumn(products, "T_Name"), QStringList{"蜡"});
    EXPECT_EQ(test::gridColumn(products, "zje"), QStringList{"90.00"});
    // The name field filters by code or name.
    child<QLineEdit>(&w, "AdvEdit4")->setText("S02");
    child<QPushButton>(&w, "Button9")->click();
    EXPECT_EQ(test::gridColumn(services, "T_Name"), QStringList{"镀膜"});
}

// ---- consumption statistics ----

class Consumption : public test::ReportsTest {
protected:
    void bill(const QString &member, const QString &order, const QString &ys, const QString &ss, const QString &yh,
              const QString &name = "", const QString &tel = "")
    {
        // The time comes from the order number's last five characters, so "B-11:00" is stamped
        // 2026-03-01 11:00; XJ reuses :v3, the paid amount, and every bill is state 2 under the
        // fixed operator.
        exec("insert into Member_Account (Member_ID, Date_Time, YS, SS, YH, DJ_ID, U_Name, Consumption_ZT, Temp_M_Name, "
             "Temp_M_Tel, XJ) values (:v0, :v1, :v2, :v3, :v4, :v5, '张三', 2, :v6, :v7, :v3)",
             {member, "2026-03-01 " + order.right(5), ys, ss, yh, order, name, tel});
    }
    std::unique_ptr<TF_R_Hyxftj> open()
    {
        auto w = std::make_unique<TF_R_Hyxftj>();
        child<QDateEdit>(w.get(), "DateTimePicker1")->setDate(QDate(2026, 3, 1));
        child<QDateEdit>(w.get(), "DateTimePicker2")->setDate(QDate(2026, 3, 1));
        child<QPushButton>(w.get(), "Button1")->click();
        return w;
    }
};

TEST_F(Consumption, WalkInsOnAccountAndLineKinds)
{
    exec("insert into Card_Type (ID, Card_Name) values ('00001', '金卡'), ('00002', '银卡')");
    member("0000001", "2025-01-01", "张车主");
    exec("update Member set Member_Tel = '13700000000', Member_Card_Type = '金卡' where Member_ID = '0000001'");
    bill("0000001", "B-10:00", "100", "100", "0");
    bill("0000001", "B-11:00", "100", "89.99", "10");   // 0.01 on account
    bill("无", "B-12:00", "80", "80", "0", "路人甲", "13900000000");
    item("2026-03-01 10:00", 1, "100", "1", "张三", "0000001", "S01", "洗车");
    // Ties the single item to bill B-10:00, so that bill's detail grid can find it.
    exec("update Member_Consumption set Consumption_id = 'B-10:00'");
    auto w = open();
    auto *combo = child<QComboBox>(w.get(), "AdvComboBox1");
    // The type list starts with all types and walk-ins, then lists the card types from Card_Type.
    EXPECT_EQ(combo->itemText(0), "所有类型");
    EXPECT_EQ(combo->itemText(1), "散客");
    EXPECT_EQ(combo->itemText(2), "金卡");
    auto *bills = child<widgets::DataGrid>(w.get(), "DBGridEh1");
    // Bills come newest first; the walk-in's name and phone come from its Temp_M_ fields, the
    // member's from Member.
    EXPECT_EQ(test::gridColumn(bills, "DJ_ID"), QStringList({"B-12:00", "B-11:00", "B-10:00"}));
    EXPECT_EQ(test::gridColumn(bills, "M_Name"), QStringList({"路人甲", "张车主", "张车主"}));
    EXPECT_EQ(test::gridColumn(bills, "tel"), QStringList({"13900000000", "13700000000", "13700000000"}));
    auto *owed = child<widgets::DataGrid>(w.get(), "DBGridEh4");
    EXPECT_EQ(test::gridColumn(owed, "DJ_ID"), QStringList{"B-11:00"});
    // The arrears are YS - SS - YH = 100 - 89.99 - 10 = 0.01, and only that bill is listed.
    EXPECT_EQ(test::gridColumn(owed, "qk"), QStringList{"0.01"});
    // The same service line under its bill and among the items.
    bills->selectRow(2);
    EXPECT_EQ(test::gridColumn(child<widgets::DataGrid>(w.get(), "DBGridEh2"), "lx"), QStringList{"单项护理"});
    EXPECT_EQ(test::gridColumn(child<widgets::DataGrid>(w.get(), "DBGridEh3"), "lx"), QStringList{"单项服务"});

    struct Case {
        const char *kind;
        QStringList orders;
    };
    // No member holds the second card type, so that case lists nothing.
    const Case cases[] = {{"散客", {"B-12:00"}}, {"金卡", {"B-11:00", "B-10:00"}}, {"银卡", {}}, {"所有类型", {"B-12:00", "B-11:00", "B-10:00"}}};
    for (const Case &c : cases) {
        combo->setCurrentIndex(combo->findText(c.kind)); // a change of the type queries
        EXPECT_EQ(test::gridColumn(bills, "DJ_ID"), c.orders) << c.kind;
    }
    // A walk-in's name is found by the search.
    child<QLineEdit>(w.get(), "AdvEdit1")->setText("路人");
    child<QPushButton>(w.get(), "Button1")->click();
    EXPECT_EQ(test::gridColumn(bills, "DJ_ID"), QStringList{"B-12:00"});
}

TEST_F(Consumption, PrintUsesTheShownTabsGridAndHeading)
{
    member("0000001", "2025-01-01", "张车主");
    bill("0000001", "B-11:00", "100", "89.99", "10");
    auto w = open();
    // Tab 2 holds the arrears, so the preview's title starts with that tab's heading.
    child<QTabWidget>(w.get(), "RzPageControl1")->setCurrentIndex(2);
    seam::modal([](QDialog *d) {
        EXPECT_TRUE(d->windowTitle().startsWith("会员挂账统计表"));
        return int(QDialog::Rejected);
    });
    // F5 prints; the preview opens as a modal dialog that is recorded and rejected.
    QTest::keyClick(w.get(), Qt::Key_F5);
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::shown()[0].text, "PrintPreview");
}

} // namespace
