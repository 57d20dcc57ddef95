/*
 * Shared setup for the report tests. Small insert helpers write payment records to
 * Member_Account_FKJL, consumed items to Member_Consumption and rows to Member, and shiftFixture()
 * uses them to build one complete shift whose figures ShiftTest checks one by one. SetUp runs the
 * base WindowTest::SetUp first and only then installs the report seam, whose recorded runs the
 * print tests read back. It also fixes the session user and login time that the shift starts from.
 * TearDown removes the seam before the base tears down. gridColumn reads a grid column as the
 * screen shows it.
 */
#pragma once
#include "ReceiptSupport.h"
#include "WindowTest.h"
#include "data/Session.h"
#include "util/Money.h"
#include "widgets/DataGrid.h"
#include "widgets/Report.h"
#include <QString>

namespace kv::test {

// A column of a grid's rows as the grid shows them (the raw field when no column shows it).
inline QStringList gridColumn(widgets::DataGrid *g, const char *field)
{
    const QString name = QString::fromLatin1(field);
    // columnOf gives a negative index when no visible column shows the field; then each row's raw
    // field is read by name, otherwise the displayed text, so formatted amounts such as "15.50"
    // are what the tests compare.
    const int c = g->model()->columnOf(name);
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out << (c < 0 ? g->model()->text(r, name) : g->model()->data(g->model()->index(r, c)).toString());
    return out;
}

// The report windows' database: payment records, consumed items and members written as
// the sale and money windows write them.
class ReportsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        widgets::reportseam::install();
        installDefaultTemplates();
        // The shift figures take only rows written under this U_Name; rows of any other operator
        // fall outside the shift.
        data::session().CurrentUser = QStringLiteral("张三");
        // The shift counts from the login minute: with 09:05:30, a row stamped 09:05 is inside and
        // one at 09:04 is not.
        data::session().LoginTime = QStringLiteral("2026-03-01 09:05:30");
    }
    void TearDown() override
    {
        widgets::reportseam::uninstall();
        WindowTest::TearDown();
    }
    // Brace lists follow the field order when, kind, bz, ss, xj, xyk, djq, czk, yh, zt, so {..,
    // "150", "50", "0", "0", "100", "0", 2} means paid 150, cash 50, stored-value card 100, state
    // 2; amounts stay strings and unlisted ones default to "0".
    struct Pay {
        QString when;
        int kind; // fk_zt
        QString bz;
        QString ss, xj = QStringLiteral("0"), xyk = QStringLiteral("0"), djq = QStringLiteral("0"),
                    czk = QStringLiteral("0"), yh = QStringLiteral("0");
        int zt = 1; // Consumption_ZT
        QString user = QStringLiteral("张三");
    };
    void pay(const Pay &p)
    {
        // Parameters bind by position to :v0..:v10, so the list follows the column list, not the
        // struct order; every record belongs to member 0000001.
        exec("insert into Member_Account_FKJL (Member_ID, Date_Time, SS, YH, BZ, XJ, CZK, XYK, DJQ, U_Name, "
             "Consumption_ZT, Fk_zt) values ('0000001', :v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10)",
             {p.when, p.ss, p.yh, p.bz, p.xj, p.czk, p.xyk, p.djq, p.user, p.zt, p.kind});
    }
    void item(const QString &when, int zt, const QString &dj, const QString &sl, const QString &user = "张三",
              const QString &member = "0000001", const QString &id = "S01", const QString &name = "洗车")
    {
        // dj is the unit price and sl the quantity; the figures count a line as dj times sl, e.g.
        // 45 x 2 = 90.
        exec("insert into Member_Consumption (Member_ID, Date_Time, T_ID, T_Name, zt, dj, sl, U_name) "
             "values (:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7)",
             {member, when, id, name, zt, dj, sl, user});
    }
    void member(const QString &id, const QString &joined, const QString &name = QStringLiteral("会员"))
    {
        exec("insert into Member (Member_ID, Member_Name, Member_JoinDate) values (:v0, :v1, :v2)", {id, name, joined});
    }
    // One shift of 张三 since the login minute, with rows around it that do not belong.
    void shiftFixture()
    {
        member("0000001", "2026-03-01");
        member("0000002", "2026-02-28");
        // Two new-member payments: card 300 (cash 200, credit 100) and package 500 in cash, giving
        // new-member paid 800 and cash 700.
        pay({"2026-03-01 09:05", 0, "添加会员时交费;储值卡", "300", "200", "100"});
        pay({"2026-03-01 09:10", 1, "添加会员时交费;套餐", "500", "500"});
        // Ordinary top-ups: card 200 (cash 150, voucher 50) and package 400 by credit, giving 600
        // paid.
        pay({"2026-03-01 10:00", 0, "储值卡交费;", "200", "150", "0", "50"});
        pay({"2026-03-01 10:30", 1, "套餐交费;", "400", "0", "400"});
        // A card refund stored as -80 shows as 80 refunded and takes 80 off the cash.
        pay({"2026-03-01 11:00", 4, "储值卡退费;", "-80", "-80"});
        // The sale: 150 paid as 50 cash and 100 from the stored-value card; the three items below
        // give a service of 60, products of 45 x 2 = 90 and a package use of 30.
        pay({"2026-03-01 12:00", 2, "消费", "150", "50", "0", "0", "100", "0", 2});
        item("2026-03-01 12:00", 1, "60", "1");
        item("2026-03-01 12:00", 2, "45", "2", "张三", "0000001", "P01", "蜡");
        item("2026-03-01 12:30", 3, "30", "1");
        // A repayment of 70 in cash.
        pay({"2026-03-01 13:00", 3, "还款", "70", "70"});
        // Before the login, and another operator's.
        pay({"2026-03-01 09:04", 0, "储值卡交费;", "999", "999"});
        // Shift figures leave this sale out, while the overall figures of the day count it.
        Pay other{"2026-03-01 10:00", 2, "消费", "555", "555"};
        other.user = QStringLiteral("李四");
        pay(other);
        item("2026-03-01 10:00", 1, "555", "1", "李四");
    }
};

} // namespace kv::test
