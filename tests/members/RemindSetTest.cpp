/*
 * Tests reminder timing in two layers. remind::compose and remind::parseStored turn the fields of
 * each reminder type into the stored Remind_DateTime and the shown Remind_bz text, and back again.
 * The TF_M_RemindSet dialog, reached through openRemindSet, fills from and saves to Member_Remind
 * rows. The window tests answer the modal dialog with a ui::seam hook, and TearDown clears the
 * opener hook.
 */
#include "members/RemindStore.h"
#include "members/TF_M_RemindSet.h"
#include "util/Dialogs.h"
#include "widgets/MemberOpeners.h"
#include "WindowTest.h"
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>

using namespace kv;
using namespace kv::members;

namespace {

// One compose case: the reminder type, its input fields, and the expected stored and shown texts.
struct ComposeCase {
    int type;
    RemindFields fields;
    const char *dateTime;
    const char *bz;
};

TEST(RemindCompose, EachTypeStoresItsLayoutAndShowsItsText)
{
    // Fields are date, time, day, month. Type 0 stores date and time, type 1 only the time, type 2
    // a two-digit day and time (3 becomes "03", shown "03号09:15"), and type 3 month-day and time,
    // with 02-29 accepted.
    const ComposeCase cases[] = {
        {0, {QDate(2026, 3, 9), QTime(14, 5), 1, 1}, "2026-03-09 14:05", "2026-03-09 14:05"},
        {1, {QDate(2026, 3, 9), QTime(7, 0), 1, 1}, "07:00", "07:00"},
        {2, {QDate(2026, 3, 9), QTime(9, 15), 31, 1}, "31 09:15", "31号09:15"},
        {2, {QDate(2026, 3, 9), QTime(9, 15), 3, 1}, "03 09:15", "03号09:15"},
        {3, {QDate(2026, 3, 9), QTime(8, 30), 5, 2}, "02-05 08:30", "02月05号08:30"},
        {3, {QDate(2026, 3, 9), QTime(23, 59), 29, 2}, "02-29 23:59", "02月29号23:59"},
    };
    for (const ComposeCase &c : cases) {
        Reminder r;
        r.type = c.type;
        remind::compose(r, c.fields);
        EXPECT_EQ(r.dateTime, QString::fromUtf8(c.dateTime));
        EXPECT_EQ(r.bz, QString::fromUtf8(c.bz));
        // And the stored text reads back into the same fields.
        RemindFields back{QDate(2000, 1, 1), QTime(0, 0), 1, 1};
        // Each type reads back only the parts it stores, so only those fields are compared.
        remind::parseStored(c.type, r.dateTime, back);
        EXPECT_EQ(back.time, c.fields.time) << c.dateTime;
        if (c.type == 0) {
            EXPECT_EQ(back.date, c.fields.date);
        }
        if (c.type >= 2) {
            EXPECT_EQ(back.day, c.fields.day) << c.dateTime;
        }
        if (c.type == 3) {
            EXPECT_EQ(back.month, c.fields.month);
        }
    }
}

TEST(RemindCompose, APartThatDoesNotParseLeavesItsField)
{
    struct Case {
        int type;
        const char *stored;
        int day, month;
        QTime time;
    };
    // Fields start at day 7, month 4, 06:06, and each part is read on its own. "32 10:20" keeps
    // day 7 but takes the time. "13-05" takes day 5 but keeps month 4. "02-30" takes month 2 but
    // keeps day 7, since 30 does not fit February. Type 0 is all or nothing, so the impossible
    // 2026-02-30 also keeps 06:06.
    const Case cases[] = {
        {2, "xx 10:20", 7, 4, QTime(10, 20)},
        {2, "32 10:20", 7, 4, QTime(10, 20)},
        {2, "15 25:99", 15, 4, QTime(6, 6)},
        {3, "13-05 10:20", 5, 4, QTime(10, 20)},
        {3, "02-30 10:20", 7, 2, QTime(10, 20)},
        {3, "", 7, 4, QTime(6, 6)},
        {1, "later", 7, 4, QTime(6, 6)},
        {0, "2026-02-30 10:00", 7, 4, QTime(6, 6)},
    };
    for (const Case &c : cases) {
        RemindFields f{QDate(2026, 1, 1), QTime(6, 6), 7, 4};
        remind::parseStored(c.type, QString::fromUtf8(c.stored), f);
        EXPECT_EQ(f.day, c.day) << c.stored;
        EXPECT_EQ(f.month, c.month) << c.stored;
        EXPECT_EQ(f.time, c.time) << c.stored;
        // No case changes the date: types 1 to 3 never set it, and the only type 0 text is not a
        // real date.
        EXPECT_EQ(f.date, QDate(2026, 1, 1)) << c.stored;
    }
}

class RemindSetTest : public test::WindowTest {
protected:
    void TearDown() override
    {
        widgets::setRemindSetOpener({});
        WindowTest::TearDown();
    }
    // The dialog shows this 120 as "120分" and these 355000 money units as "35.50元".
    static widgets::RemindSetMember member()
    {
        return {QStringLiteral("A001"), QString::fromUtf8("张三"), 120, Money::fromUnits(355000)};
    }
    int addReminder(int type, const char *stored, const char *content)
    {
        // Remind_bz gets a placeholder. The change test shows the dialog fills its fields from
        // Remind_DateTime.
        return scalar("insert into Member_Remind (Member_ID, Remind_Type, Remind_DateTime, Remind_bz, Remind_Content)"
                      " values ('A001', :v0, :v1, 'shown', :v2) returning id",
                      {type, QString::fromUtf8(stored), QString::fromUtf8(content)})
            .toInt();
    }
    static void typeInto(QSpinBox *s, const QString &text)
    {
        // Clears the field with select-all and Backspace, then types key by key so the spin box
        // validates each keystroke.
        s->selectAll();
        QTest::keyClick(s, Qt::Key_Backspace);
        if (!text.isEmpty())
            QTest::keyClicks(s, text);
        // Leaving the field.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        // Sends the focus-out straight to the field, and its correction on leaving runs. The texts
        // checked after each typeInto are read once this is done.
        QApplication::sendEvent(s, &out);
    }
};

TEST_F(RemindSetTest, UnwiredItOpensNothing)
{
    // With no opener installed, openRemindSet returns false.
    EXPECT_FALSE(widgets::openRemindSet(nullptr, member(), 0));
}

TEST_F(RemindSetTest, ANewReminderOpensOnTodayAndSavesForTheCardShown)
{
    // Id 0 below asks for a new reminder. The day and month fields then start from today.
    widgets::setRemindSetOpener(members::openRemindSet);
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("提醒设置"));
        EXPECT_EQ(child<QLabel>(d, "Label3")->text(), "A001");
        EXPECT_EQ(child<QLabel>(d, "Label5")->text(), QString::fromUtf8("张三"));
        EXPECT_EQ(child<QLabel>(d, "Label7")->text(), QString::fromUtf8("120分"));
        EXPECT_EQ(child<QLabel>(d, "Label9")->text(), QString::fromUtf8("35.50元"));
        auto *type = child<QComboBox>(d, "AdvComboBox1");
        EXPECT_EQ(type->currentText(), QString::fromUtf8("一次性"));
        EXPECT_EQ(child<QDateEdit>(d, "DateTimePicker1")->date(), QDate::currentDate());
        EXPECT_EQ(child<QSpinBox>(d, "AdvEdit1")->value(), QDate::currentDate().day());
        EXPECT_EQ(child<QSpinBox>(d, "AdvEdit2")->value(), QDate::currentDate().month());
        // Index 3 shows the fourth page. Month 2, day 5 and 08:30 entered here give the same texts
        // as the compose table's type 3 case.
        type->setCurrentIndex(3);
        EXPECT_EQ(child<QStackedWidget>(d, "PageControl1")->currentWidget()->objectName(), "TabSheet4");
        typeInto(child<QSpinBox>(d, "AdvEdit2"), "2");
        typeInto(child<QSpinBox>(d, "AdvEdit3"), "5");
        child<QTimeEdit>(d, "DateTimePicker5")->setTime(QTime(8, 30));
        child<QPlainTextEdit>(d, "Memo1")->setPlainText(QString::fromUtf8("送生日礼"));
        QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
        return d->result();
    });
    EXPECT_TRUE(widgets::openRemindSet(nullptr, member(), 0));
    EXPECT_EQ(scalar("select Member_ID || '|' || Remind_Type || '|' || Remind_DateTime || '|' || Remind_bz || '|' || "
                     "Remind_Content from Member_Remind")
                  .toString(),
              QString::fromUtf8("A001|3|02-05 08:30|02月05号08:30|送生日礼"));
}

TEST_F(RemindSetTest, AChangeFillsTheStoredFieldsAndUpdatesThatRow)
{
    const int other = addReminder(1, "07:00", "other");
    const int id = addReminder(2, "31 09:15", "old");
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("修改提醒"));
        // The stored type 2 selects combo index 2 and page TabSheet3, with day 31 and 09:15 parsed
        // from "31 09:15".
        EXPECT_EQ(child<QComboBox>(d, "AdvComboBox1")->currentIndex(), 2);
        EXPECT_EQ(child<QStackedWidget>(d, "PageControl1")->currentWidget()->objectName(), "TabSheet3");
        EXPECT_EQ(child<QSpinBox>(d, "AdvEdit1")->text(), "31");
        EXPECT_EQ(child<QTimeEdit>(d, "DateTimePicker4")->time(), QTime(9, 15));
        EXPECT_EQ(child<QPlainTextEdit>(d, "Memo1")->toPlainText(), "old");
        child<QPlainTextEdit>(d, "Memo1")->setPlainText("new");
        // Leaving the day field empty turns it into 1, so the row becomes "01 09:15".
        typeInto(child<QSpinBox>(d, "AdvEdit1"), "");
        QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
        return d->result();
    });
    EXPECT_TRUE(members::openRemindSet(nullptr, member(), id));
    // Still two rows: the save updated this id, and the other reminder keeps its content.
    EXPECT_EQ(count("Member_Remind"), 2);
    EXPECT_EQ(scalar("select Remind_DateTime || '|' || Remind_bz || '|' || Remind_Content from Member_Remind where id = :v0",
                     {id})
                  .toString(),
              QString::fromUtf8("01 09:15|01号09:15|new"));
    EXPECT_EQ(scalar("select Remind_Content from Member_Remind where id = :v0", {other}).toString(), "other");
}

TEST_F(RemindSetTest, CancelWritesNothingAndAReminderDeletedMeanwhileDoesNotOpen)
{
    const int id = addReminder(0, "2026-05-01 10:00", "old");
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(child<QDateEdit>(d, "DateTimePicker1")->date(), QDate(2026, 5, 1));
        EXPECT_EQ(child<QTimeEdit>(d, "DateTimePicker2")->time(), QTime(10, 0));
        child<QPlainTextEdit>(d, "Memo1")->setPlainText("changed");
        // Button2 cancels: openRemindSet returns false and the changed memo is not written.
        QTest::mouseClick(child<QPushButton>(d, "Button2"), Qt::LeftButton);
        return d->result();
    });
    EXPECT_FALSE(members::openRemindSet(nullptr, member(), id));
    EXPECT_EQ(scalar("select Remind_Content from Member_Remind").toString(), "old");

    exec("delete from Member_Remind");
    // Once the row is gone, opening it shows this message and returns false.
    ui::seam::expectMessage(QString::fromUtf8("该提醒已经被删除，不能修改！"));
    EXPECT_FALSE(members::openRemindSet(nullptr, member(), id));
}

TEST_F(RemindSetTest, DayAndMonthFieldsHoldOnlyRealDates)
{
    TF_M_RemindSet w;
    auto *monthly = child<QSpinBox>(&w, "AdvEdit1");
    auto *month = child<QSpinBox>(&w, "AdvEdit2");
    auto *day = child<QSpinBox>(&w, "AdvEdit3");
    w.show();
    EXPECT_EQ(monthly->minimum(), 1);
    EXPECT_EQ(monthly->maximum(), 31);
    EXPECT_EQ(month->minimum(), 1);
    EXPECT_EQ(month->maximum(), 12);
    struct Case {
        QSpinBox *field;
        const char *typed;
        const char *shown;
    };
    // Index 2 makes the day-of-month field the one in use; it accepts 1 to 31 and shows two
    // digits.
    child<QComboBox>(&w, "AdvComboBox1")->setCurrentIndex(2);
    // An empty field comes back as 01. Typing 39 ends as 03, since the 9 would pass the maximum of
    // 31.
    const Case monthlyCases[] = {{monthly, "7", "07"}, {monthly, "31", "31"}, {monthly, "", "01"}, {monthly, "39", "03"}};
    for (const Case &c : monthlyCases) {
        typeInto(c.field, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.field->text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    child<QComboBox>(&w, "AdvComboBox1")->setCurrentIndex(3);
    // The day's maximum follows the month: 29 for month 2 whatever the year, 30 for month 4. So 30
    // and 31 keep only their first digit there, and 13 typed as a month ends as 01.
    const Case yearlyCases[] = {{month, "13", "01"}, {month, "", "01"}, {month, "2", "02"},
                                {day, "29", "29"},   {day, "30", "03"}, {month, "4", "04"},
                                {day, "31", "03"},   {day, "30", "30"}};
    for (const Case &c : yearlyCases) {
        typeInto(c.field, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.field->text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    // A day beyond the new month's length comes back to its last day.
    typeInto(month, "2");
    EXPECT_EQ(day->text(), "29");
}

} // namespace
