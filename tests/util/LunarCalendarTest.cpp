/*
 * Checks the conversion from solar dates to lunar year, month and day over the range covered by
 * the calendar's tables: day count 0 is 1901-01-01 (lunar 1900-11-11) and the last valid day is
 * 2051-02-10 (lunar 2050-12-29). A leap month reports the number of the month before it. Separate
 * tests cover the "MM-DD" text, invalid results outside the range, month lengths and leap months
 * per year, and agreement with a separate list of new year dates. The last test walks every single
 * day of the range.
 */
#include "util/LunarCalendar.h"
#include "QtPrint.h"
#include <gtest/gtest.h>

using kv::LunarDate;

namespace {

// Pairs a solar date with its expected lunar date; LunarDate has no leap flag, so a date in a leap
// month looks like one in the month it follows.
struct DateCase {
    QDate solar;
    LunarDate lunar;
};

// The cases sit on month and year boundaries. For example, 1903-06-24 is {1903,5,29} and the next
// day is {1903,5,1}, the first day of the leap 5th month.
const DateCase kDates[] = {
    // Start of the tables: lunar 1900 ends on 1901-02-18.
    {{1901, 1, 1}, {1900, 11, 11}},
    {{1901, 1, 19}, {1900, 11, 29}},
    {{1901, 1, 20}, {1900, 12, 1}},
    {{1901, 2, 18}, {1900, 12, 30}},
    {{1901, 2, 19}, {1901, 1, 1}},
    // Leap months carry the number of the month before them.
    {{1903, 6, 24}, {1903, 5, 29}},   // last day of the 5th month
    {{1903, 6, 25}, {1903, 5, 1}},    // first day of the leap 5th month
    {{1903, 7, 23}, {1903, 5, 29}},   // its last day
    {{1903, 7, 24}, {1903, 6, 1}},
    {{1987, 7, 25}, {1987, 6, 30}},
    {{1987, 7, 26}, {1987, 6, 1}},    // leap 6th month of 1987
    {{1987, 8, 24}, {1987, 7, 1}},
    {{2020, 5, 22}, {2020, 4, 30}},
    {{2020, 5, 23}, {2020, 4, 1}},    // leap 4th month of 2020
    {{2023, 2, 20}, {2023, 2, 1}},
    {{2023, 3, 21}, {2023, 2, 30}},
    {{2023, 3, 22}, {2023, 2, 1}},    // leap 2nd month of 2023
    {{2023, 4, 19}, {2023, 2, 29}},
    {{2023, 4, 20}, {2023, 3, 1}},
    // Year starts.
    {{1949, 1, 29}, {1949, 1, 1}},
    {{2000, 2, 4}, {1999, 12, 29}},
    {{2000, 2, 5}, {2000, 1, 1}},
    {{2024, 2, 9}, {2023, 12, 30}},
    {{2024, 2, 10}, {2024, 1, 1}},
    {{2025, 1, 28}, {2024, 12, 29}},
    {{2025, 1, 29}, {2025, 1, 1}},
    // 2025: the 3rd month has 30 days, and a leap 6th month follows the 6th.
    {{2025, 3, 29}, {2025, 3, 1}},
    {{2025, 4, 27}, {2025, 3, 30}},
    {{2025, 4, 28}, {2025, 4, 1}},
    {{2025, 5, 27}, {2025, 5, 1}},
    {{2025, 6, 25}, {2025, 6, 1}},
    {{2025, 7, 24}, {2025, 6, 30}},
    {{2025, 7, 25}, {2025, 6, 1}},
    {{2025, 8, 23}, {2025, 7, 1}},
    {{2026, 2, 17}, {2026, 1, 1}},
    // A leap month late in the year (2033 has a leap 11th month).
    {{2033, 12, 21}, {2033, 11, 30}},
    {{2033, 12, 22}, {2033, 11, 1}},
    {{2034, 1, 19}, {2033, 11, 29}},
    {{2034, 1, 20}, {2033, 12, 1}},
    {{2034, 2, 19}, {2034, 1, 1}},
    // End of the tables: lunar 2050 ends on 2051-02-10.
    {{2050, 1, 22}, {2049, 12, 29}},
    {{2050, 1, 23}, {2050, 1, 1}},
    {{2051, 1, 13}, {2050, 12, 1}},
    {{2051, 2, 10}, {2050, 12, 29}},
};

} // namespace

TEST(LunarCalendar, SolarToLunarTable)
{
    // Each field is checked on its own, with the ISO solar date as the failure message, so a
    // failing row can be found.
    for (const DateCase &c : kDates) {
        const LunarDate got = kv::SolarToLunar(c.solar);
        EXPECT_EQ(got.year, c.lunar.year) << c.solar.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(got.month, c.lunar.month) << c.solar.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(got.day, c.lunar.day) << c.solar.toString(Qt::ISODate).toStdString();
    }
}

TEST(LunarCalendar, DateTextIsMonthAndDay)
{
    // The text is a two-digit month, a dash and a two-digit day with no leap marker: 2023-04-19 in
    // the leap 2nd month gives "02-29", and 1901-01-20 gives the zero-padded "12-01".
    const struct { QDate date; const char *text; } cases[] = {
        {{1901, 1, 1}, "11-11"},  {{1901, 1, 20}, "12-01"}, {{1901, 2, 19}, "01-01"},
        {{2023, 3, 22}, "02-01"}, {{2023, 4, 19}, "02-29"}, {{2023, 4, 20}, "03-01"},
        {{2024, 2, 10}, "01-01"}, {{2025, 1, 29}, "01-01"}, {{2025, 4, 27}, "03-30"},
        {{2025, 4, 28}, "04-01"}, {{2051, 2, 10}, "12-29"},
    };
    // Only 1 as the first argument gives text here; 0 and 2 give an empty string further down.
    for (const auto &c : cases)
        EXPECT_EQ(kv::LunarDateText(1, c.date), QString::fromLatin1(c.text)) << c.text;
    // The time of day does not matter.
    EXPECT_EQ(kv::LunarDateText(1, QDateTime(QDate(2025, 4, 27), QTime(23, 59, 59))), "03-30");
    EXPECT_EQ(kv::LunarDateText(1, QDateTime(QDate(2025, 4, 28), QTime(0, 0))), "04-01");
}

TEST(LunarCalendar, OutsideTheTables)
{
    // 1900-12-31 is the day before day count 0, and 2051-02-11 is the day after the last valid
    // day.
    EXPECT_FALSE(kv::SolarToLunar(QDate(1900, 12, 31)).isValid());
    EXPECT_FALSE(kv::SolarToLunar(QDate(2051, 2, 11)).isValid());
    EXPECT_FALSE(kv::SolarToLunar(QDate(9999, 12, 31)).isValid());
    EXPECT_FALSE(kv::SolarToLunar(QDate()).isValid());
    // The day count is unsigned; the largest value is far past the tables and gives an invalid
    // date.
    EXPECT_FALSE(kv::LunarFromDayCount(0xFFFFFFFFu).isValid());
    EXPECT_EQ(kv::LunarDateText(1, QDate(1900, 12, 31)), "");
    EXPECT_EQ(kv::LunarDateText(1, QDate(2051, 2, 11)), "");
    EXPECT_EQ(kv::LunarDateText(0, QDate(2025, 4, 28)), "");
    EXPECT_EQ(kv::LunarDateText(2, QDate(2025, 4, 28)), "");
}

TEST(LunarCalendar, DayCountStartsInLunar1900)
{
    // Count 19 is 1901-01-20, the first day of the 12th month, so the 11th month of 1900 runs from
    // day 11 to day 29. Count 49 is 1901-02-19, lunar new year, so the 12th month has 30 days (49
    // - 19).
    EXPECT_EQ(kv::LunarFromDayCount(0), (LunarDate{1900, 11, 11}));
    EXPECT_EQ(kv::LunarFromDayCount(18), (LunarDate{1900, 11, 29}));
    EXPECT_EQ(kv::LunarFromDayCount(19), (LunarDate{1900, 12, 1}));
    EXPECT_EQ(kv::LunarFromDayCount(48), (LunarDate{1900, 12, 30}));
    EXPECT_EQ(kv::LunarFromDayCount(49), (LunarDate{1901, 1, 1}));
}

TEST(LunarCalendar, MonthLengthsAndLeapMonths)
{
    // Year: month lengths 1..12, the leap month and its length.
    const struct { int year; const char *lengths; int leap; int leapDays; } years[] = {
        {1901, "29 30 29 29 30 29 30 29 30 30 30 29", 0, 0},
        {1903, "29 30 29 30 29 30 29 29 30 30 29 30", 5, 29},
        {1906, "29 30 30 29 29 30 29 30 29 30 29 30", 4, 30},
        {2020, "29 30 30 30 30 29 29 30 29 30 29 30", 4, 29},
        {2023, "29 30 29 30 30 29 30 30 29 30 29 30", 2, 29},
        {2024, "29 30 29 29 30 29 30 30 29 30 30 29", 0, 0},
        {2025, "30 29 30 29 29 30 30 29 30 30 30 29", 6, 29},
        {2033, "29 30 29 29 30 29 30 29 30 30 30 30", 11, 29},
        {2050, "29 30 29 29 30 29 30 30 29 30 30 29", 3, 30},
    };
    for (const auto &y : years) {
        QStringList got;
        for (int m = 1; m <= 12; ++m) {
            // days is the length of month m, and leapDays is the length of the leap month that
            // follows m, or 0.
            const kv::LunarMonthLength l = kv::LunarMonthDays(y.year, m);
            got << QString::number(l.days);
            EXPECT_EQ(l.leapDays, m == y.leap ? y.leapDays : 0) << y.year << "-" << m;
        }
        // Joining all twelve lengths gives one readable comparison per year.
        EXPECT_EQ(got.join(' '), QString::fromLatin1(y.lengths)) << y.year;
        EXPECT_EQ(kv::LunarLeapMonth(y.year), y.leap) << y.year;
    }
    // 1900 still returns month lengths even though day counts start in its 11th month. Year 2051
    // and months 0 or 13 return 0.
    const kv::LunarMonthLength before = kv::LunarMonthDays(1900, 5);
    EXPECT_EQ(before.days, 30);
    EXPECT_EQ(before.leapDays, 0);
    EXPECT_EQ(kv::LunarMonthDays(2051, 1).days, 0);
    EXPECT_EQ(kv::LunarMonthDays(2025, 0).days, 0);
    EXPECT_EQ(kv::LunarMonthDays(2025, 13).days, 0);
    EXPECT_EQ(kv::LunarYearDays(1900), 360);
    EXPECT_EQ(kv::LunarYearDays(2051), 0);
    EXPECT_EQ(kv::LunarLeapMonth(1900), 0);
    EXPECT_EQ(kv::LunarLeapMonth(2051), 0);
}

namespace {

// Lunar new year's day of 1901 to 2051 in the solar calendar, as month * 100 + day.
const int kNewYears[151] = {
    219, 208, 129, 216, 204, 125, 213, 202, 122, 210, 130, 218, 206, 126, 214,
    203, 123, 211, 201, 220, 208, 128, 216, 205, 124, 213, 202, 123, 210, 130,
    217, 206, 126, 214, 204, 124, 211, 131, 219, 208, 127, 215, 205, 125, 213,
    202, 122, 210, 129, 217, 206, 127, 214, 203, 124, 212, 131, 218, 208, 128,
    215, 205, 125, 213, 202, 121, 209, 130, 217, 206, 127, 215, 203, 123, 211,
    131, 218, 207, 128, 216, 205, 125, 213, 202, 220, 209, 129, 217, 206, 127,
    215, 204, 123, 210, 131, 219, 207, 128, 216, 205, 124, 212, 201, 122, 209,
    129, 218, 207, 126, 214, 203, 123, 210, 131, 219, 208, 128, 216, 205, 125,
    212, 201, 122, 210, 129, 217, 206, 126, 213, 203, 123, 211, 131, 219, 208,
    128, 215, 204, 124, 212, 201, 122, 210, 130, 217, 206, 126, 214, 202, 123,
    211,
};

// Indexes by year - 1901, so only 1901 through 2051 are valid; 1901 maps to 219, giving
// 1901-02-19.
QDate newYearOf(int year)
{
    const int md = kNewYears[year - 1901];
    return QDate(year, md / 100, md % 100);
}

} // namespace

TEST(LunarCalendar, YearLengthsChainFromNewYearToNewYear)
{
    int leapYears = 0;
    for (int year = 1901; year <= 2050; ++year) {
        const QDate start = newYearOf(year);
        // year + 1 reaches 2051, the last entry of the list.
        const QDate next = newYearOf(year + 1);
        const int days = kv::LunarYearDays(year);
        // The gap between two new years gives the year length without using the calendar's tables.
        // For 1901, 1901-02-19 to 1902-02-08 is 354 days, which matches
        // 29+30+29+29+30+29+30+29+30+30+30+29.
        EXPECT_EQ(days, start.daysTo(next)) << year;
        int sum = 0;
        for (int m = 1; m <= 12; ++m)
            sum += kv::LunarMonthDays(year, m).days + kv::LunarMonthDays(year, m).leapDays;
        EXPECT_EQ(sum, days) << year;
        const int leap = kv::LunarLeapMonth(year);
        // A year with a leap month must have at least 383 days, and a year without one must have
        // fewer.
        EXPECT_EQ(days >= 383, leap != 0) << year << ": " << days;
        leapYears += leap != 0;
        // The walk agrees at both ends of the year.
        EXPECT_EQ(kv::SolarToLunar(start), (LunarDate{year, 1, 1})) << year;
        const LunarDate last = kv::SolarToLunar(next.addDays(-1));
        const kv::LunarMonthLength twelfth = kv::LunarMonthDays(year, 12);
        // The day before the next new year ends the 12th month. If a leap 12th month exists, that
        // day is the leap month's last day, which still reports month 12.
        EXPECT_EQ(last, (LunarDate{year, 12, twelfth.leapDays != 0 ? twelfth.leapDays : twelfth.days}))
            << year;
    }
    // The tables hold 55 years with a leap month between 1901 and 2050.
    EXPECT_EQ(leapYears, 55);
}

TEST(LunarCalendar, EveryDayAdvancesByOne)
{
    // Day by day over the whole range: the day number goes up by one, or the month turns
    // to day 1 after day 29 or 30 of a month of that length.
    LunarDate prev = kv::LunarFromDayCount(0);
    const QDate end(2051, 2, 10);
    // prev starts at day count 0 (1901-01-01), so the walk begins on the following day and runs
    // through the last valid day.
    for (QDate d(1901, 1, 2); d <= end; d = d.addDays(1)) {
        const LunarDate cur = kv::SolarToLunar(d);
        // ASSERT stops the walk at the first bad day instead of reporting a cascade of failures.
        ASSERT_TRUE(cur.isValid()) << d.toString(Qt::ISODate).toStdString();
        if (cur.day != 1) {
            ASSERT_EQ(cur.day, prev.day + 1) << d.toString(Qt::ISODate).toStdString();
            ASSERT_EQ(cur.month, prev.month);
            ASSERT_EQ(cur.year, prev.year);
        } else {
            // A new month may only follow day 29 or 30. The month number is not compared here,
            // because a leap month repeats it.
            ASSERT_TRUE(prev.day == 29 || prev.day == 30) << d.toString(Qt::ISODate).toStdString();
        }
        prev = cur;
    }
}
