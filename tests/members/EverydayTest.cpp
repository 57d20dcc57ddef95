/*
 * Tests the day's reminder list built by everyday::listQuery, and the TF_Everyday window that
 * shows it. Helpers insert members, cars, services, consumption lines and reminders. lines() opens
 * the query in a CursorModel and flattens each row to card number, kind, time and content joined
 * by '|'. EverydayDays carries one lead in days per kind. In these tests the first is birthdays,
 * the second membership expiry, then insurance, annual inspection, visits after a service, and
 * maintenance, in that order. Each case sets a day and leads, then checks which rows fall inside
 * and which fall just outside.
 */
#include "data/CursorModel.h"
#include "data/Session.h"
#include "members/EverydayStore.h"
#include "members/TF_Everyday.h"
#include "util/LunarCalendar.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include "WindowTest.h"
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

using namespace kv;
using namespace kv::members;

namespace {

// A Tuesday, the 31st: a day for every kind of reminder.
const QDate Today(2026, 3, 31);

class EverydayTest : public test::WindowTest {
protected:
    // The birthday kind goes to Member_Birthday_zt: 0 lists as a solar date (公历), 1 as a lunar one
    // (农历), as the expected lines show. chain defaults to the empty branch.
    void member(const char *id, const char *birthday, int kind, const char *end, const char *chain = "")
    {
        exec("insert into Member (Member_ID, Member_Name, Member_Tel, Member_Birthday, Member_Birthday_zt,"
             " Member_EndDate, Chain_ID) values (:v0, :v1, :v2, :v3, :v4, :v5, :v6)",
             {id, QStringLiteral("车主") + id, QStringLiteral("139") + id, QString::fromUtf8(birthday), kind, end,
              chain});
    }
    void car(const char *member, const char *plate, const char *insurance, const char *censor)
    {
        exec("insert into M_CarBasic (M_ID, M_CarNO, InsuranceDate, CensorDate) values (:v0, :v1, :v2, :v3)",
             {member, QString::fromUtf8(plate), insurance, censor});
    }
    void consumed(const char *member, const char *at, const char *item, int kind)
    {
        exec("insert into Member_Consumption (Member_ID, Date_Time, T_ID, T_Name, zt, Chain_ID)"
             " values (:v0, :v1, :v2, '', :v3, '')",
             {member, at, item, kind});
    }
    void reminder(const char *member, int type, const char *at, const char *bz, const char *content)
    {
        exec("insert into Member_Remind (Member_ID, Remind_Type, Remind_DateTime, Remind_bz, Remind_Content)"
             " values (:v0, :v1, :v2, :v3, :v4)",
             {member, type, at, QString::fromUtf8(bz), QString::fromUtf8(content)});
    }

    // One line per row: card number, kind, time and content, in list order.
    static QStringList lines(const data::ListQuery &q)
    {
        data::CursorModel m;
        m.open(q);
        // Waits for the count so the rows are there before they are read; the model loads rows on
        // another thread.
        m.waitForCount();
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << QStringList{m.text(r, QStringLiteral("Member_ID")), m.text(r, QStringLiteral("lx")),
                               m.text(r, QStringLiteral("Remind_bz")), m.text(r, QStringLiteral("Remind_Content"))}
                       .join(u'|');
        return out;
    }

    // Every kind on Today: what is due and what just misses.
    void fillTheDay()
    {
        // The lunar text for tomorrow, so member 2's lunar birthday falls one day ahead whatever
        // the lunar date of Today is.
        const QString lunarTomorrow = LunarDateText(1, Today.addDays(1));
        member("0000001", "04-02", 0, "");
        member("0000002", lunarTomorrow.toUtf8().constData(), 1, "");
        member("0000003", "", 0, "2026-03-31");
        // Birthday 04-04 is four days ahead and end 04-01 is one day ahead: both miss the leads of
        // 3 and 0 used in the first test.
        member("0000004", "04-04", 0, "2026-04-01");
        // On branch 02, this member and its car show in no expected line, although the car's dates
        // are Today.
        member("0000005", "", 0, "", "02"); // another branch
        car("0000001", "京A1", "2026-03-31", "");
        car("0000001", "京A2", "2026-04-02", "");
        // Insurance on 04-03 is three days ahead, one more than the lead of 2, so only A1 and A2
        // are listed.
        car("0000001", "京A3", "2026-04-03", "");
        car("0000002", "京B1", "", "2026-03-31");
        car("0000005", "京C1", "2026-03-31", "2026-03-31");
        // S1 asks for a visit 10 days after the service, and S2 for maintenance every 30 days.
        exec("insert into Services (S_ID, S_Name, S_HF, S_Hlzq) values ('S1', '洗车', 10, 0), ('S2', '打蜡', 0, 30)");
        // 03-21 plus 10 days is Today. These two identical lines must give one row.
        consumed("0000001", "2026-03-21 10:00", "S1", 1); // two equal lines of one bill
        consumed("0000001", "2026-03-21 10:00", "S1", 1);
        consumed("0000001", "2026-03-21 10:00", "S1", 2); // not a service line
        // 03-20 plus 10 is 03-30, before the window that starts Today.
        consumed("0000002", "2026-03-20 09:00", "S1", 1); // a day too early
        // Dates that do not parse must be skipped without failing the whole query.
        consumed("0000003", "garbage", "S1", 1);
        consumed("0000003", "2026-13-45 99:99", "S1", 3);
        consumed("0000001", "2026-03-01 08:00", "S2", 3);
        reminder("0000001", 0, "2026-03-31 09:00", "2026-03-31 09:00", "回访电话");
        reminder("0000001", 0, "2026-04-01 09:00", "2026-04-01 09:00", "明天的");
        // A daily reminder is listed whatever its date, with only its time shown.
        reminder("0000002", 1, "2020-01-01 08:00", "08:00", "每天检查");
        reminder("0000003", 2, "31 08:30", "31 08:30", "月底结账");
        reminder("0000003", 2, "30 08:30", "30 08:30", "不是今天");
        reminder("0000004", 3, "03-31 08:30", "03-31 08:30", "周年");
        reminder("0000004", 3, "02-05 08:30", "02-05 08:30", "不是今天");
    }
};

TEST_F(EverydayTest, EveryKindInItsOrderAndEqualLinesOnce)
{
    fillTheDay();
    // Birthday lead 3, expiry 0, insurance 2, inspection 0, visit 1, maintenance 0, as the 提前
    // figures in the expected lines confirm.
    const EverydayDays days{3, 0, 2, 0, 1, 0};
    const QString lunarTomorrow = LunarDateText(1, Today.addDays(1));
    // The rows come grouped by kind in a fixed order: birthdays, expiry, insurance, inspection,
    // visits, maintenance, then one-time, daily, monthly and yearly reminders.
    EXPECT_EQ(lines(everyday::listQuery(Today, days, QString())),
              QStringList({
                  "0000001|会员生日提醒|公历04-02|会员生日提前3天提醒",
                  "0000002|会员生日提醒|农历" + lunarTomorrow + "|会员生日提前3天提醒",
                  "0000003|会员到期提醒|2026-03-31|会员到期提前0天提醒",
                  "0000001|保险到期提醒|2026-03-31|车牌号:京A1;保险到期提前2天提醒",
                  "0000001|保险到期提醒|2026-04-02|车牌号:京A2;保险到期提前2天提醒",
                  "0000002|年审到期提醒|2026-03-31|车牌号:京B1;年审到期提前0天提醒",
                  "0000001|会员回访提醒|2026-03-21 10:00|洗车消费后10天回访;会员回访提前1天提醒",
                  "0000001|车辆保养提醒|2026-03-01 08:00|打蜡消费后30天保养;车辆保养提前0天提醒",
                  "0000001|一次性提醒|2026-03-31 09:00|回访电话",
                  "0000002|每日提醒|08:00|每天检查",
                  "0000003|每月提醒|31 08:30|月底结账",
                  "0000004|每年提醒|03-31 08:30|周年",
              }));
}

TEST_F(EverydayTest, BirthdaysAcrossTheYearEnd)
{
    const char *const birthdays[] = {"12-29", "12-30", "12-31", "01-01", "01-02", "01-03"};
    int n = 0;
    for (const char *b : birthdays)
        member(QStringLiteral("%1").arg(++n, 7, 10, QLatin1Char('0')).toUtf8().constData(), b, 0, "");
    QStringList got;
    // On 12-30 with lead 3 the window runs to 01-02 of the next year, so 12-29 (past) and 01-03
    // (four days ahead) drop out.
    for (const QString &l : lines(everyday::listQuery(QDate(2026, 12, 30), EverydayDays{3, 0, 0, 0, 0, 0}, QString())))
        got << l.section(u'|', 2, 2);
    EXPECT_EQ(got, QStringList({"公历12-30", "公历12-31", "公历01-01", "公历01-02"}));
    // A year ahead: everyone.
    EXPECT_EQ(lines(everyday::listQuery(QDate(2026, 12, 30), EverydayDays{365, 0, 0, 0, 0, 0}, QString())).size(), 6);
}

TEST_F(EverydayTest, VisitsOfEveryShiftUpToTheEdgesOfTheWindow)
{
    // 05-30 with two days ahead, across the month end: due from 05-30 to 06-01.
    member("0000001", "", 0, "2026-06-01 12:00");
    member("0000002", "", 0, "2026-06-02");
    exec("insert into Services (S_ID, S_Name, S_HF) values ('A', '甲', 7), ('B', '乙', 30), ('C', '丙', 0)");
    // For each service the two earliest and latest times inside the window are listed, next to the
    // two just outside it. For A (7 days), purchases from 05-23 00:00 to 05-25 23:59 are due. For
    // B (30 days), purchases from 04-30 to 05-02 are due, and a date without a time counts too.
    const char *const items[][2] = {
        {"A", "2026-05-23 00:00"}, {"A", "2026-05-25 23:59"}, {"A", "2026-05-22 23:59"}, {"A", "2026-05-26 00:00"},
        {"B", "2026-04-30 08:00"}, {"B", "2026-05-02"},       {"B", "2026-04-29 23:59"}, {"B", "2026-05-03 00:00"},
        {"C", "2026-05-30 08:00"},
    };
    for (const auto &i : items)
        consumed("0000001", i[1], i[0], 1);
    QStringList got;
    for (const QString &l : lines(everyday::listQuery(QDate(2026, 5, 30), EverydayDays{0, 2, 0, 0, 2, 0}, QString())))
        got << l.section(u'|', 1, 2);
    EXPECT_EQ(got, QStringList({"会员到期提醒|2026-06-01 12:00", "会员回访提醒|2026-04-30 08:00", "会员回访提醒|2026-05-02",
                                "会员回访提醒|2026-05-23 00:00", "会员回访提醒|2026-05-25 23:59"}));
}

TEST_F(EverydayTest, AManyPagedListKeepsItsOrder)
{
    // More rows than one page: the pages follow each other without losing or repeating one.
    exec("insert into Member (Member_ID, Member_Name, Member_Birthday, Member_Birthday_zt, Member_EndDate)"
         " select lpad(g::text, 7, '0'), '车主', '03-31', 0, '2026-03-31' from generate_series(1, 300) g");
    data::CursorModel m;
    // 64 rows a page, so the 600 rows take ten pages.
    m.setPageSize(64);
    m.open(everyday::listQuery(Today, EverydayDays{}, QString()));
    m.waitForCount();
    ASSERT_EQ(m.totalCount(), 600);
    while (m.canFetchMore())
        m.fetchMore();
    ASSERT_EQ(m.rowCount(), 600);
    for (int r = 0; r < 600; ++r) {
        // All birthdays come before all expiries, and each group is ordered by card number.
        EXPECT_EQ(m.text(r, QStringLiteral("lx")), r < 300 ? "会员生日提醒" : "会员到期提醒") << r;
        EXPECT_EQ(m.text(r, QStringLiteral("Member_ID")), QStringLiteral("%1").arg(r % 300 + 1, 7, 10, QLatin1Char('0')));
    }
}

TEST_F(EverydayTest, TheWindowListsTheDayAndWritesItsBoxAtOnce)
{
    fillTheDay();
    // With these system parameters the window lists 12 rows, as many as the first test expects.
    dm().SystemParams.MemberBirthday_Remind = 3;
    dm().SystemParams.MemberReturn_Remind = 2;
    dm().SystemParams.hf_Remind = 1;
    settings::write(settings::F_Everyday_Everyday, false);
    {
        // From the top bar: the box starts unticked and nothing is written.
        TF_Everyday w(false, nullptr, Today);
        auto *box = child<QCheckBox>(&w, "CheckBox2");
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(settings::read(settings::F_Everyday_Everyday));
        auto *grid = child<widgets::DataGrid>(&w, "DBGridEh1");
        EXPECT_EQ(grid->model()->rowCount(), 12);
        EXPECT_EQ(grid->model()->columnCount(), 6);
        EXPECT_EQ(grid->model()->headerData(4, Qt::Horizontal).toString(), "提醒时间");
        // Each click writes the setting at once, without waiting for the dialog to close.
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(settings::read(settings::F_Everyday_Everyday));
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_FALSE(settings::read(settings::F_Everyday_Everyday));
        QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
        // Closing rejects the dialog and closes the grid's model.
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_FALSE(grid->model()->isOpen());
    }
    // At start the box is ticked first, which writes it.
    TF_Everyday w(true, nullptr, Today);
    EXPECT_TRUE(child<QCheckBox>(&w, "CheckBox2")->isChecked());
    EXPECT_TRUE(settings::read(settings::F_Everyday_Everyday));
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

} // namespace
