/*
 * Checks the reminder windows. solarBirthdayWindow and lunarBirthdayWindow turn today and a number
 * of days into "MM-DD" bounds with a kind: Range, Wrap across the year's end, All, or None.
 * dateWindow gives full "yyyy-MM-dd" bounds. The plain tests compare the bounds and contains().
 * The database fixture then checks that condition() and shiftedCondition(), with bind() supplying
 * the named parameters, select in SQL exactly the rows that contains() accepts.
 */
#include "data/ReminderWindows.h"
#include "data/TMyADOQuery.h"
#include "util/LunarCalendar.h"
#include "TestDb.h"

using namespace kv;
using namespace kv::data;
using Kind = BirthdayWindow::Kind;

namespace {

// One parameterized case: the start day, the number of days, and the expected kind and "MM-DD"
// bounds.
struct WindowCase {
    QDate today;
    int days;
    Kind kind;
    QString from;
    QString to;
};

// gtest calls PrintTo to name a failing parameter, so the case shows up as, for example,
// "2026-12-28 + 7".
void PrintTo(const WindowCase &c, std::ostream *os)
{
    *os << c.today.toString(Qt::ISODate).toStdString() << " + " << c.days;
}

} // namespace

class SolarWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(SolarWindow, Bounds)
{
    const WindowCase &c = GetParam();
    // The expected kind is checked before the bounds, because a Wrap window has from after to in
    // text order.
    const BirthdayWindow w = solarBirthdayWindow(c.today, c.days);
    EXPECT_EQ(w.kind, c.kind);
    EXPECT_EQ(w.from, c.from);
    EXPECT_EQ(w.to, c.to);
}

// 12-28 plus 7 days passes 12-31, so the window wraps to "01-04". A negative day count is treated
// like zero. 364 days from 05-17 end on 05-16 and still wrap, while 365 days cover every day
// (All). 2028 is a leap year, so 02-28 plus 2 ends on "03-01". From 01-01, 364 days end on 12-31
// with no wrap.
INSTANTIATE_TEST_SUITE_P(
    ReminderWindows, SolarWindow,
    ::testing::Values(WindowCase{QDate(2026, 12, 28), 7, Kind::Wrap, "12-28", "01-04"},
                      WindowCase{QDate(2026, 12, 30), 3, Kind::Wrap, "12-30", "01-02"},
                      WindowCase{QDate(2026, 5, 17), 0, Kind::Range, "05-17", "05-17"},
                      WindowCase{QDate(2026, 5, 17), 3, Kind::Range, "05-17", "05-20"},
                      WindowCase{QDate(2026, 5, 17), -2, Kind::Range, "05-17", "05-17"},
                      WindowCase{QDate(2026, 5, 17), 364, Kind::Wrap, "05-17", "05-16"},
                      WindowCase{QDate(2026, 5, 17), 365, Kind::All, "05-17", "05-17"},
                      WindowCase{QDate(2026, 5, 17), 800, Kind::All, "05-17", "07-25"},
                      WindowCase{QDate(2028, 2, 28), 2, Kind::Range, "02-28", "03-01"},
                      WindowCase{QDate(2026, 1, 1), 364, Kind::Range, "01-01", "12-31"}));

// Membership at the edges of both window shapes: each end day is inside and the day just beyond it
// is outside. The 2027 row expects "02-29" to count even though 2027 has no such day.
TEST(ReminderWindows, SolarMembership)
{
    struct Row {
        QDate today;
        int days;
        QString birthday;
        bool in;
    };
    const Row rows[] = {
        {QDate(2026, 12, 30), 3, "12-30", true},  {QDate(2026, 12, 30), 3, "12-31", true},
        {QDate(2026, 12, 30), 3, "01-01", true},  {QDate(2026, 12, 30), 3, "01-02", true},
        {QDate(2026, 12, 30), 3, "01-03", false}, {QDate(2026, 12, 30), 3, "12-29", false},
        {QDate(2026, 5, 17), 3, "05-20", true},   {QDate(2026, 5, 17), 3, "05-21", false},
        {QDate(2026, 5, 17), 3, "05-16", false},  {QDate(2026, 5, 17), 365, "05-16", true},
        {QDate(2027, 2, 27), 2, "02-29", true},   {QDate(2026, 5, 17), 0, "05-17", true},
    };
    for (const Row &r : rows)
        EXPECT_EQ(solarBirthdayWindow(r.today, r.days).contains(r.birthday), r.in)
            << r.today.toString(Qt::ISODate).toStdString() << " + " << r.days << " " << r.birthday.toStdString();
}

TEST(ReminderWindows, LunarAcrossTheNewYear)
{
    // Lunar 2026-01-01 is 2026-02-17.
    ASSERT_EQ(LunarDateText(1, QDate(2026, 2, 17)), "01-01");
    // Today falls three days before the lunar new year (2026-02-17), so five days cross it. from
    // is today's lunar text in the twelfth month, and to is "01-03", the lunar date of 02-19.
    const QDate today(2026, 2, 14);
    const BirthdayWindow w = lunarBirthdayWindow(today, 5);
    EXPECT_EQ(w.kind, Kind::Wrap);
    EXPECT_EQ(w.from, LunarDateText(1, today));
    EXPECT_EQ(w.to, "01-03");
    EXPECT_TRUE(w.contains(w.from));
    // "12-30" lies in the part of the wrap before the new year, and "01-01" lies after it. "12-20"
    // falls before today's lunar date, so it is outside the window.
    EXPECT_TRUE(w.contains("12-30"));
    EXPECT_TRUE(w.contains("01-01"));
    EXPECT_TRUE(w.contains("01-03"));
    EXPECT_FALSE(w.contains("01-04"));
    EXPECT_FALSE(w.contains("12-20"));
}

TEST(ReminderWindows, LunarWholeYear)
{
    // A 354-day lunar year: 360 days from its first day reach past its start again.
    ASSERT_EQ(LunarYearDays(2026), 354);
    // Starts on lunar 01-01 so that the day counts are measured against the length of the lunar
    // year.
    const QDate newYear(2026, 2, 17);
    const BirthdayWindow all = lunarBirthdayWindow(newYear, 360);
    EXPECT_EQ(all.kind, Kind::All);
    EXPECT_TRUE(all.contains("06-15"));
    EXPECT_TRUE(all.contains("12-30"));
    // 353 days stay one short of the 354-day year, so the window is still a Range starting
    // "01-01"; 354 days reach the start again and the kind becomes All.
    const BirthdayWindow most = lunarBirthdayWindow(newYear, 353);
    EXPECT_EQ(most.kind, Kind::Range);
    EXPECT_EQ(most.from, "01-01");
    EXPECT_EQ(lunarBirthdayWindow(newYear, 354).kind, Kind::All);
    // A 384-day lunar year with its leap month: 360 days are not yet a year.
    ASSERT_EQ(LunarYearDays(2025), 384);
    // 384 days before 2026-02-17 is the previous lunar new year; the next line confirms this
    // before the 384-day year is tested.
    const QDate lastNewYear = newYear.addDays(-384);
    EXPECT_EQ(LunarDateText(1, lastNewYear), "01-01");
    // In a year of 384 days, 360 days do not close the circle; only the full 384 do.
    EXPECT_NE(lunarBirthdayWindow(lastNewYear, 360).kind, Kind::All);
    EXPECT_EQ(lunarBirthdayWindow(lastNewYear, 384).kind, Kind::All);
}

TEST(ReminderWindows, LunarOutsideTheTablesMatchesNothing)
{
    // 2060 lies beyond the lunar tables, so the kind is None. condition() then gives the literal
    // "false", which makes a query select no rows.
    const BirthdayWindow w = lunarBirthdayWindow(QDate(2060, 1, 1), 3);
    EXPECT_EQ(w.kind, Kind::None);
    EXPECT_FALSE(w.contains("01-01"));
    EXPECT_EQ(w.condition("b", "f", "t"), "false");
}

TEST(ReminderWindows, DateWindowBothEndsIncluded)
{
    // Both ends are included: 12-30 plus 3 days is 2027-01-02. A text with a time on the last day,
    // such as "2027-01-02 23:59", still counts as inside.
    const DateWindow w = dateWindow(QDate(2026, 12, 30), 3);
    EXPECT_EQ(w.from, "2026-12-30");
    EXPECT_EQ(w.to, "2027-01-02");
    EXPECT_TRUE(w.contains("2026-12-30"));
    EXPECT_TRUE(w.contains("2027-01-02 23:59"));
    EXPECT_FALSE(w.contains("2027-01-03"));
    EXPECT_FALSE(w.contains("2026-12-29 08:00"));
    EXPECT_EQ(dateWindow(QDate(2026, 5, 17), 0).to, "2026-05-17");
}

// The SQL conditions list exactly what contains() says, over bound parameters.
class ReminderWindowsDb : public test::DbTest {
protected:
    // Each test gets a fresh rw_t: b holds "MM-DD" birthdays, d holds free date texts, and shift
    // holds a day offset.
    void SetUp() override
    {
        DbTest::SetUp();
        exec("create table rw_t (id integer primary key, b varchar(10), d varchar(30), shift integer)");
    }

    // Runs the where text with parameters set by bind, and returns the matching ids in ascending
    // order so they compare directly with an expected list.
    QList<int> ids(const QString &where, const std::function<void(TMyADOQuery &)> &bind)
    {
        TMyADOQuery q;
        q.setSql(u"select id from rw_t where "_qs + where + u" order by id"_qs);
        bind(q);
        q.Open();
        QList<int> out;
        for (; !q.Eof(); q.Next())
            out << q.FieldByName("id").AsInteger();
        return out;
    }
};

TEST_F(ReminderWindowsDb, BirthdayConditionsMatchContains)
{
    // The birthdays sit on the edges: 12-29 to 01-03 around the wrap, 05-16 to 05-21 around the
    // range, and 02-29.
    const QStringList birthdays{"01-01", "01-02", "01-03", "05-16", "05-17", "05-20", "05-21",
                                "12-29", "12-30", "12-31", "02-29"};
    for (int i = 0; i < birthdays.size(); ++i)
        exec("insert into rw_t (id, b) values (:v0, :v1)", {i, birthdays[i]});
    const BirthdayWindow windows[] = {
        solarBirthdayWindow(QDate(2026, 12, 30), 3), solarBirthdayWindow(QDate(2026, 5, 17), 3),
        solarBirthdayWindow(QDate(2026, 5, 17), 0),  solarBirthdayWindow(QDate(2026, 5, 17), 365),
        lunarBirthdayWindow(QDate(2026, 2, 14), 5),  lunarBirthdayWindow(QDate(2060, 1, 1), 5),
    };
    // For each window, the expected ids come from contains(), so the SQL must agree with it row by
    // row. The 2060 lunar window expects no rows at all.
    for (const BirthdayWindow &w : windows) {
        QList<int> expected;
        for (int i = 0; i < birthdays.size(); ++i)
            if (w.contains(birthdays[i]))
                expected << i;
        // The parameter names given to condition and to bind must be the same, or the query would
        // be left with unbound parameters.
        EXPECT_EQ(ids(w.condition("b", "bFrom", "bTo"), [&](TMyADOQuery &q) { w.bind(q, "bFrom", "bTo"); }), expected)
            << w.from.toStdString() << " " << w.to.toStdString();
    }
}

TEST_F(ReminderWindowsDb, DateConditionsSkipMalformedTexts)
{
    // Rows 4, 5, 8, 9 and 11 hold malformed, empty or null texts and must never match. Rows 6, 7,
    // 10 and 11 carry a shift.
    exec("insert into rw_t (id, d, shift) values (1, '2026-05-17 08:30', 0), (2, '2026-05-20', 0),"
         " (3, '2026-05-21 00:00', 0), (4, 'not a date', 0), (5, '2026-13-45 99:99', 0),"
         " (6, '2026-05-07 10:00', 10), (7, '2026-05-06 10:00', 10), (8, '', 0), (9, null, 0),"
         " (10, '2026-04-20 09:00', 30), (11, 'garbage', 30)");
    // The window runs from 2026-05-17 to 2026-05-20, both ends included.
    const DateWindow w = dateWindow(QDate(2026, 5, 17), 3);
    auto bind = [&](TMyADOQuery &q) { w.bind(q, "dFrom", "dTo"); };
    // Row 1 (05-17 08:30) and row 2 (05-20) match; row 3 (05-21 00:00) is one day past the end. In
    // the shifted check below, row 7 (05-06 plus 10 days is 05-16) misses, and the added "shift >
    // 0" keeps rows 1 to 3 out.
    EXPECT_EQ(ids(w.condition("d", "dFrom", "dTo"), bind), QList<int>({1, 2}));
    // A visit due `shift` days after the item: 05-07 + 10 is the first day, 04-20 + 30 the last.
    EXPECT_EQ(ids(w.shiftedCondition("d", "shift", "dFrom", "dTo") + u" and shift > 0"_qs, bind),
              QList<int>({6, 10}));
}
