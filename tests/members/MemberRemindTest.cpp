/*
 * Tests member reminders in two fixtures. RemindStoreTest checks remind::dueQuery for each
 * RemindKind over seeded members, cars, custom reminders and consumptions, reading one column of
 * the list sorted by its key. It also checks cardTypes and memberQuery, which feed the settings
 * tab. MemberRemindTest drives TF_Member_Remind: one look-ahead spin box per kind seeded from
 * SystemParams, a radio button per kind that selects its own grid and page, Button1 to run the
 * query, F5 to print and F6 to export. Its settings tab lists members and adds, edits and deletes
 * their reminders through scripted modal dialogs.
 */
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "members/RemindStore.h"
#include "members/TF_Member_Remind.h"
#include "util/Dialogs.h"
#include "util/LunarCalendar.h"
#include "widgets/DataGrid.h"
#include "WindowTest.h"
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

using namespace kv;
using namespace kv::members;

namespace {

class RemindStoreTest : public test::WindowTest {
protected:
    // One field of every row of the list, in the order of its key.
    QStringList rows(const data::ListQuery &list, const char *field)
    {
        data::TMyADOQuery q;
        q.setSql(u"select * from ("_qs + list.sql + u") r order by "_qs + list.key);
        for (int i = 0; i < list.params.size(); ++i)
            q.setParam(QStringLiteral("v%1").arg(i), list.params[i]);
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.FieldByName(QString::fromLatin1(field)).AsString();
        return out;
    }
    // The member's name is its id, both bound from :v0. kind is stored as the birthday kind
    // (Member_Birthday_zt) and chain as Chain_ID.
    void member(const char *id, const QString &birthday = {}, int kind = 0, const QString &end = {},
                const char *chain = "", int state = 0)
    {
        exec("insert into Member (Member_ID, Member_Name, Member_Tel, Member_Birthday, Member_Birthday_zt, "
             "Member_EndDate, Chain_ID, Member_zt) values (:v0, :v0, '138', :v1, :v2, :v3, :v4, :v5)",
             {QString::fromLatin1(id), birthday, kind, end, QString::fromLatin1(chain), state});
    }
};

TEST_F(RemindStoreTest, BirthdaysOfTheWindowAcrossTheYearEndSolarAndLunar)
{
    // A 7-day look-ahead from 12-28 covers 12-28 through 01-04. a27 is past and b05 is a day too
    // late, l09 is beyond the window, x02's kind keeps no birthday, and c00 has none. With 0 days
    // only today's a28 is left.
    const QDate today(2026, 12, 28);
    const struct {
        const char *id;
        const char *birthday;
        int kind;
    } members[] = {{"a27", "12-27", 0}, {"a28", "12-28", 0}, {"a31", "12-31", 0}, {"b01", "01-01", 0},
                   {"b04", "01-04", 0}, {"b05", "01-05", 0}, {"c00", "", 0}};
    for (const auto &m : members)
        member(m.id, QString::fromLatin1(m.birthday), m.kind);
    member("l02", LunarDateText(1, today.addDays(2)), 1);
    member("l09", LunarDateText(1, today.addDays(9)), 1);
    member("x02", today.addDays(2).toString("MM-dd"), 3); // no birthday kept
    const data::ListQuery q = remind::dueQuery(RemindKind::Birthday, 7, today);
    EXPECT_EQ(rows(q, "Member_ID"), QStringList({"a28", "a31", "b01", "b04", "l02"}));
    EXPECT_EQ(rows(q, "csrq").first(), QString::fromUtf8("公历12-28"));
    EXPECT_EQ(rows(q, "csrq").last(), QString::fromUtf8("农历") + LunarDateText(1, today.addDays(2)));
    EXPECT_EQ(rows(q, "bz").first(), QString::fromUtf8("会员生日提前7天提醒"));
    EXPECT_EQ(rows(remind::dueQuery(RemindKind::Birthday, 0, today), "Member_ID"), QStringList({"a28"}));
    // A look-ahead of 366 days takes every member with a solar or lunar birthday: a27, a28, a31,
    // b01, b04, b05, l02 and l09, eight in all.
    EXPECT_EQ(rows(remind::dueQuery(RemindKind::Birthday, 366, today), "Member_ID").size(), 8);
}

TEST_F(RemindStoreTest, ExpiriesAndCarDatesOfTheWindowWithBothEnds)
{
    const QDate today(2026, 5, 17);
    member("m1", {}, 0, "2026-05-17");
    // A 3-day look-ahead from 05-17 covers 05-17 through 05-20. A date with a time, like m2's,
    // still counts by its day; m3 is a day late, m4 is past, m5 is empty, and o1 of another chain
    // is still listed.
    member("m2", {}, 0, "2026-05-20 00:00");
    member("m3", {}, 0, "2026-05-21");
    member("m4", {}, 0, "2026-05-16");
    member("m5", {}, 0, "");
    member("o1", {}, 0, "2026-05-18", "other");
    EXPECT_EQ(rows(remind::dueQuery(RemindKind::Expiry, 3, today), "Member_ID"), QStringList({"m1", "m2", "o1"}));
    EXPECT_EQ(rows(remind::dueQuery(RemindKind::Expiry, 0, today), "Member_ID"), QStringList({"m1"}));
    EXPECT_EQ(rows(remind::dueQuery(RemindKind::Expiry, 3, today), "bz").first(),
              QString::fromUtf8("会员到期提前3天提醒"));

    // Two cars of one member give two rows; cars of another branch's members none.
    exec("insert into M_CarBasic (M_ID, M_CarNO, InsuranceDate, CensorDate) values "
         "('m1', 'A1', '2026-05-18', ''), ('m1', 'A2', '2026-05-19', '2026-05-17'), "
         "('m2', 'B1', 'soon', '2026-06-30'), ('o1', 'O1', '2026-05-18', '2026-05-18')");
    // Insurance takes A1 (05-18) and A2 (05-19). B1's unparseable date is skipped, and O1 is left
    // out because it belongs to o1.
    const data::ListQuery ins = remind::dueQuery(RemindKind::Insurance, 3, today);
    EXPECT_EQ(rows(ins, "M_CarNO"), QStringList({"A1", "A2"}));
    EXPECT_EQ(rows(ins, "InsuranceDate"), QStringList({"2026-05-18", "2026-05-19"}));
    EXPECT_EQ(rows(ins, "bz").first(), QString::fromUtf8("保险到期提前3天提醒"));
    // Only A2's inspection on 05-17 falls in the window; A1's is empty and B1's 06-30 is beyond.
    const data::ListQuery rev = remind::dueQuery(RemindKind::Inspection, 3, today);
    EXPECT_EQ(rows(rev, "M_CarNO"), QStringList({"A2"}));
    EXPECT_EQ(rows(rev, "bz").first(), QString::fromUtf8("年审到期提前3天提醒"));
}

TEST_F(RemindStoreTest, CustomRemindersOfTodayByType)
{
    member("m1");
    // Type 0 is a single date and time, 1 a daily time, 2 a day of the month, and 3 a month and
    // day, each with a time.
    exec("insert into Member_Remind (Member_ID, Remind_Type, Remind_DateTime, Remind_bz, Remind_Content) values "
         "('m1', 0, '2026-03-31 10:00', 'once', 'c1'), ('m1', 0, '2026-04-01 10:00', 'later', 'c2'), "
         "('m1', 1, '07:00', 'daily', 'c3'), ('m1', 2, '31 09:00', 'monthly31', 'c4'), "
         "('m1', 2, '30 09:00', 'monthly30', 'c5'), ('m1', 3, '03-31 08:00', 'yearly', 'c6'), "
         "('m1', 3, '02-05 08:30', 'feb', 'c7')");
    const QDate march31(2026, 3, 31);
    struct Case {
        QDate day;
        CustomChoice choice;
        QStringList contents;
    };
    const Case cases[] = {
        {march31, CustomChoice::All, {"c1", "c3", "c4", "c6"}},
        {march31, CustomChoice::Once, {"c1"}},
        {march31, CustomChoice::Daily, {"c3"}},
        {march31, CustomChoice::Monthly, {"c4"}},
        {march31, CustomChoice::Yearly, {"c6"}},
        // A reminder on the 31st waits for a month that has one.
        {QDate(2026, 4, 30), CustomChoice::All, {"c3", "c5"}},
        {QDate(2027, 2, 5), CustomChoice::All, {"c3", "c7"}},
    };
    // The look-ahead does not widen custom reminders: with 99 days, c2, set for the next day, is
    // still left out, and with 0 days all four of 03-31's reminders appear.
    for (const Case &c : cases)
        EXPECT_EQ(rows(remind::dueQuery(RemindKind::Custom, 99, c.day, c.choice), "Remind_Content"), c.contents)
            << c.day.toString("yyyy-MM-dd").toStdString() << " " << int(c.choice);
    EXPECT_EQ(rows(remind::dueQuery(RemindKind::Custom, 0, march31), "lx"),
              QStringList({QString::fromUtf8("一次性提醒"), QString::fromUtf8("每日提醒"),
                           QString::fromUtf8("每月提醒"), QString::fromUtf8("每年提醒")}));
}

TEST_F(RemindStoreTest, VisitsAndMaintenanceAfterTheServiceDays)
{
    member("m1");
    // S1 calls for a visit 8 days and maintenance 30 days after consumption; S2's zeros ask for
    // neither.
    exec("insert into Services (S_ID, S_Name, S_HF, S_Hlzq) values ('S1', '洗车', 8, 30), ('S2', '打蜡', 0, 0)");
    exec("insert into Member_Consumption (Member_ID, Date_Time, T_ID, zt, Chain_ID) values "
         "('m1', '2026-05-09 10:00:00', 'S1', 1, ''), "  // visit due 05-17
         "('m1', '2026-05-11 10:00:00', 'S1', 3, ''), "  // visit due 05-19
         "('m1', '2026-05-12 10:00:00', 'S1', 1, ''), "  // visit due 05-20, beyond
         "('m1', '2026-05-09 11:00:00', 'S1', 2, ''), "  // a product line
         "('m1', '2026-05-09 12:00:00', 'S2', 1, ''), "  // no follow-up
         "('m1', '2026-05-09 13:00:00', 'S1', 1, 'other'), "
         "('m1', 'garbage', 'S1', 1, ''), "
         "('m1', '2026-04-17 09:00:00', 'S1', 1, '')"); // maintenance due 05-17
    // Visits with a 2-day look-ahead are those whose purchase date + 8 falls in 05-17..05-19:
    // 05-09 and 05-11 qualify, 05-12 falls due on 05-20. The zt 2 line, S2, the other chain and
    // the unparseable date are left out.
    const QDate today(2026, 5, 17);
    const data::ListQuery visit = remind::dueQuery(RemindKind::Visit, 2, today);
    EXPECT_EQ(rows(visit, "xfrq"), QStringList({"2026-05-09", "2026-05-11"}));
    EXPECT_EQ(rows(visit, "S_Name").first(), QString::fromUtf8("洗车"));
    EXPECT_EQ(rows(visit, "bz").first(), QString::fromUtf8("消费后8天回访;会员回访提前2天提醒"));
    // Maintenance with a 0-day look-ahead: only 04-17 + 30 = 05-17 falls due today.
    const data::ListQuery care = remind::dueQuery(RemindKind::Maintenance, 0, today);
    EXPECT_EQ(rows(care, "xfrq"), QStringList({"2026-04-17"}));
    EXPECT_EQ(rows(care, "bz").first(), QString::fromUtf8("消费后30天保养;车辆保养提前0天提醒"));
}

TEST_F(RemindStoreTest, TheSettingsListHoldsUsableMembersByTypeAndText)
{
    exec("insert into Card_Type (ID, Card_Name, Card_zt) values ('1', '金卡', 0), ('2', '旧卡', 1), ('3', '银卡', 0)");
    exec("insert into Member (Member_ID, Member_Name, Member_Name_Code, Member_Card_Type, Member_zt) values "
         "('001', '张三', 'ZS', '金卡', 0), ('002', '李四', 'LS', '银卡', 0), ('003', '张五', 'ZW', '金卡', 1), "
         "('004', '王_六', 'WL', '银卡', 0)");
    // Only card types with Card_zt 0 are offered, so 旧卡 is missing.
    EXPECT_EQ(remind::cardTypes(), QStringList({QString::fromUtf8("金卡"), QString::fromUtf8("银卡")}));
    // Member 003, with state 1, never appears. Text matches the name code regardless of case
    // ("ls"), the name ("张"), an underscore taken literally ("_" finds only 王_六), and the ID ("00"
    // within 银卡).
    EXPECT_EQ(rows(remind::memberQuery({}, {}), "Member_ID"), QStringList({"001", "002", "004"}));
    EXPECT_EQ(rows(remind::memberQuery(QString::fromUtf8("金卡"), {}), "Member_ID"), QStringList({"001"}));
    EXPECT_EQ(rows(remind::memberQuery({}, "ls"), "Member_ID"), QStringList({"002"}));
    EXPECT_EQ(rows(remind::memberQuery({}, QString::fromUtf8("张")), "Member_ID"), QStringList({"001"}));
    EXPECT_EQ(rows(remind::memberQuery({}, "_"), "Member_ID"), QStringList({"004"}));
    EXPECT_EQ(rows(remind::memberQuery(QString::fromUtf8("银卡"), "00"), "Member_ID"), QStringList({"002", "004"}));
}

class MemberRemindTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The six look-ahead parameters are set to six different values, so each spin box's value
        // shows which parameter it was seeded from.
        data::SystemParameters &p = dm().SystemParams;
        p.MemberBirthday_Remind = 3;
        p.MemberMaturity_Remind = 5;
        p.MemberReturn_Remind = 7;
        p.MemberNursing_Remind = 9;
        p.hf_Remind = 2;
        p.by_Remind = 4;
    }
    static int rows(widgets::DataGrid *g) { return g->model()->rowCount(); }
};

TEST_F(MemberRemindTest, EachKindHasItsLookAheadFieldAndItsOwnList)
{
    const QDate today = QDate::currentDate();
    // b1's birthday is tomorrow, within the 3-day birthday look-ahead; e1 expires in 5 days,
    // exactly the expiry look-ahead, so lowering that to 4 must empty its list.
    exec("insert into Member (Member_ID, Member_Name, Member_Birthday, Member_EndDate) values "
         "('b1', '寿星', :v0, ''), ('e1', '到期', '', :v1)",
         {today.addDays(1).toString("MM-dd"), today.addDays(5).toString("yyyy-MM-dd")});
    exec("insert into Member_Remind (Member_ID, Remind_Type, Remind_DateTime, Remind_bz, Remind_Content) values "
         "('b1', 1, '07:00', '07:00', '每天看看')");
    TF_Member_Remind w;
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("会员提醒"));
    const struct {
        const char *radio;
        const char *field;
        int days;
        const char *grid;
    } kinds[] = {{"RadioButton1", "AdvEdit1", 3, "DBGridEh1"}, {"RadioButton2", "AdvEdit2", 5, "DBGridEh2"},
                 {"RadioButton3", "AdvEdit3", 7, "DBGridEh3"}, {"RadioButton4", "AdvEdit4", 9, "DBGridEh4"},
                 {"RadioButton6", "AdvEdit5", 2, "DBGridEh6"}, {"RadioButton7", "AdvEdit6", 4, "DBGridEh7"}};
    auto *pages = child<QStackedWidget>(&w, "PageControl2");
    for (const auto &k : kinds) {
        EXPECT_EQ(child<QSpinBox>(&w, k.field)->value(), k.days) << k.field;
        EXPECT_EQ(child<QSpinBox>(&w, k.field)->minimum(), 0) << k.field;
        child<QRadioButton>(&w, k.radio)->setChecked(true);
        // kindGrid() follows the checked radio button, and the page control shows the page holding
        // that grid.
        EXPECT_EQ(w.kindGrid()->objectName(), k.grid);
        EXPECT_TRUE(pages->currentWidget()->isAncestorOf(w.kindGrid())) << k.grid;
    }

    auto *run = child<QPushButton>(&w, "Button1");
    child<QRadioButton>(&w, "RadioButton1")->setChecked(true);
    QTest::mouseClick(run, Qt::LeftButton);
    auto *birthdays = child<widgets::DataGrid>(&w, "DBGridEh1");
    ASSERT_EQ(rows(birthdays), 1);
    EXPECT_EQ(birthdays->currentText("bz"), QString::fromUtf8("会员生日提前3天提醒"));
    // The look-ahead as typed: none today.
    auto *lead = child<QSpinBox>(&w, "AdvEdit1");
    lead->setValue(0);
    QTest::mouseClick(run, Qt::LeftButton);
    EXPECT_EQ(rows(birthdays), 0);

    child<QRadioButton>(&w, "RadioButton2")->setChecked(true);
    QTest::mouseClick(run, Qt::LeftButton);
    EXPECT_EQ(rows(child<widgets::DataGrid>(&w, "DBGridEh2")), 1);
    child<QSpinBox>(&w, "AdvEdit2")->setValue(4);
    QTest::mouseClick(run, Qt::LeftButton);
    EXPECT_EQ(rows(child<widgets::DataGrid>(&w, "DBGridEh2")), 0);

    // The custom kind has no look-ahead box. Its type filter, AdvComboBox1, at index 1 leaves out
    // b1's daily reminder.
    child<QRadioButton>(&w, "RadioButton5")->setChecked(true);
    QTest::mouseClick(run, Qt::LeftButton);
    auto *custom = child<widgets::DataGrid>(&w, "DBGridEh5");
    ASSERT_EQ(rows(custom), 1);
    EXPECT_EQ(custom->currentText("lx"), QString::fromUtf8("每日提醒"));
    child<QComboBox>(&w, "AdvComboBox1")->setCurrentIndex(1);
    QTest::mouseClick(run, Qt::LeftButton);
    EXPECT_EQ(rows(custom), 0);
    // An empty list prints and exports nothing (no dialog is scripted).
    QTest::keyClick(&w, Qt::Key_F5);
    QTest::keyClick(&w, Qt::Key_F6);
    // Each kind kept its own rows.
    EXPECT_EQ(rows(birthdays), 0);
    EXPECT_EQ(rows(child<widgets::DataGrid>(&w, "DBGridEh2")), 0);
}

TEST_F(MemberRemindTest, TheSettingsTabAddsChangesAndDeletesAMembersReminders)
{
    exec("insert into Card_Type (ID, Card_Name, Card_zt) values ('1', '金卡', 0)");
    exec("insert into Member (Member_ID, Member_Name, Member_Card_Type, Member_Integral, Member_Money, Member_zt) "
         "values ('001', '张三', '金卡', 88, 12.5, 0), ('002', '李四', '', 0, 0, 0)");
    exec("insert into Member_Remind (Member_ID, Remind_Type, Remind_DateTime, Remind_bz, Remind_Content) values "
         "('002', 1, '07:00', '07:00', '李四的')");
    TF_Member_Remind w;
    auto *types = child<QComboBox>(&w, "AdvComboBox2");
    // The type list is "所有类型" plus each usable card type, here only 金卡.
    EXPECT_EQ(types->itemText(0), QString::fromUtf8("所有类型"));
    EXPECT_EQ(types->count(), 2);
    auto *membersGrid = child<widgets::DataGrid>(&w, "DBGridEh8");
    auto *reminders = child<widgets::DataGrid>(&w, "DBGridEh9");
    // Button5 lists the members. The reminder grid stays empty until a member row is selected; row
    // 1 is 李四, who has the only stored reminder.
    QTest::mouseClick(child<QPushButton>(&w, "Button5"), Qt::LeftButton);
    ASSERT_EQ(rows(membersGrid), 2);
    EXPECT_EQ(rows(reminders), 0);
    membersGrid->selectRow(1);
    EXPECT_EQ(rows(reminders), 1);
    EXPECT_EQ(reminders->currentText("lx"), QString::fromUtf8("每天提醒"));

    auto *search = child<QLineEdit>(&w, "AdvEdit7");
    search->setText(QString::fromUtf8("张"));
    QTest::keyClick(search, Qt::Key_Return);
    // Searching for "张" leaves only 张三, and the reminder grid follows the new current member, who
    // has none.
    ASSERT_EQ(rows(membersGrid), 1);
    EXPECT_EQ(rows(reminders), 0);

    // The add dialog shows the current member's ID, points and balance formatted as "88分" and
    // "12.50元". Index 2 of its type combo stores a monthly reminder, which is saved under 001.
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(child<QLabel>(d, "Label3")->text(), "001");
        EXPECT_EQ(child<QLabel>(d, "Label7")->text(), QString::fromUtf8("88分"));
        EXPECT_EQ(child<QLabel>(d, "Label9")->text(), QString::fromUtf8("12.50元"));
        child<QComboBox>(d, "AdvComboBox1")->setCurrentIndex(2);
        child<QPlainTextEdit>(d, "Memo1")->setPlainText(QString::fromUtf8("月初回访"));
        QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
        return d->result();
    });
    QTest::mouseClick(child<QPushButton>(&w, "Button6"), Qt::LeftButton);
    ASSERT_EQ(rows(reminders), 1);
    EXPECT_EQ(reminders->currentText("lx"), QString::fromUtf8("每月提醒"));
    EXPECT_EQ(scalar("select Member_ID from Member_Remind where Remind_Content = :v0", {QString::fromUtf8("月初回访")})
                  .toString(),
              "001");

    // Activating a reminder row opens the edit dialog prefilled with that reminder's type, and
    // saving it updates the row in place.
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("修改提醒"));
        EXPECT_EQ(child<QComboBox>(d, "AdvComboBox1")->currentIndex(), 2);
        child<QPlainTextEdit>(d, "Memo1")->setPlainText(QString::fromUtf8("改了"));
        QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
        return d->result();
    });
    emit reminders->rowActivated(0);
    EXPECT_EQ(reminders->currentText("Remind_Content"), QString::fromUtf8("改了"));

    // Declining the confirmation deletes nothing; accepting it removes 张三's reminder, leaving
    // 李四's.
    ui::seam::answer(false);
    QTest::mouseClick(child<QPushButton>(&w, "Button8"), Qt::LeftButton);
    EXPECT_EQ(count("Member_Remind"), 2);
    ui::seam::answer(true);
    QTest::mouseClick(child<QPushButton>(&w, "Button8"), Qt::LeftButton);
    EXPECT_EQ(count("Member_Remind"), 1);
    EXPECT_EQ(rows(reminders), 0);
    ASSERT_FALSE(ui::seam::shown().isEmpty());
    EXPECT_EQ(ui::seam::shown().last().text, QString::fromUtf8("是否要删除当前记录?"));
    EXPECT_EQ(ui::seam::shown().last().caption, QString::fromUtf8("系统提示"));

    // The card type reruns the list.
    search->clear();
    types->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which only user interaction raises, so the signal
    // is emitted by hand to rerun the list; with the search cleared, 金卡 matches only 张三.
    emit types->activated(1);
    EXPECT_EQ(rows(membersGrid), 1);
}

TEST_F(MemberRemindTest, EnterInALookAheadFieldMovesToTheQueryAndAFullListPrintsAndExports)
{
    exec("insert into Member (Member_ID, Member_Name, Member_Birthday, Member_EndDate) values ('b1', '寿星', :v0, '')",
         {QDate::currentDate().toString("MM-dd")});
    TF_Member_Remind w;
    w.show();
    auto *lead = child<QSpinBox>(&w, "AdvEdit1");
    lead->setFocus();
    lead->selectAll();
    // The spin box is edited by key so that Return reaches its handler, which moves focus to the
    // query button and keeps the typed 0.
    QTest::keyClicks(lead, "0");
    QTest::keyClick(lead, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), child<QPushButton>(&w, "Button1"));
    EXPECT_EQ(lead->value(), 0);
    QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    // With a 0-day look-ahead, b1's birthday today gives one row.
    ASSERT_EQ(rows(w.kindGrid()), 1);

    // F5 on a full list opens the print preview with the list's title; the scripted answer closes
    // it.
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "PrintPreview");
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("会员提醒查询"));
        return int(QDialog::Rejected);
    });
    QTest::keyClick(&w, Qt::Key_F5);
    const QString path = programDir() + "/提醒";
    // The scripted file path has no extension; F6 writes the export to that path with ".xlsx"
    // added and reports completion.
    ui::seam::file(path);
    ui::seam::expectMessage(QString::fromUtf8("导出完成！"));
    QTest::keyClick(&w, Qt::Key_F6);
    EXPECT_TRUE(QFile::exists(path + ".xlsx"));
}

} // namespace
