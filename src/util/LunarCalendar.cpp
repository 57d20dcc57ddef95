/*
 * Converts Gregorian dates to lunar dates by counting days from 1901-01-01 and walking lunar years
 * and months from tables indexed by year - kFirstYear. kLeapMonths gives each year's leap month,
 * and kMonthWords gives each month's length as one bit. Dates before the first lunar new year are
 * worked out by hand, and dates past kLastYear give an invalid date.
 */
#include "util/LunarCalendar.h"
#include "util/LunarCalendarTables.h"
#include <bit>

namespace kv {

using namespace lunar_detail;

namespace {
// 1901-01-01 is lunar 1900-11-11; lunar 1901 begins 49 days later.
constexpr qint64 kFirstNewYear = 49;
const qint64 kDayZero = QDate(1901, 1, 1).toJulianDay();
} // namespace

int LunarLeapMonth(int year)
{
    if (year < kFirstYear || year > kLastYear)
        return 0;
    const int i = year - kFirstYear;
    const std::uint8_t pair = kLeapMonths[i / 2];
    // Two years share one byte: an even index reads the high nibble, an odd one the low nibble.
    return i % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

LunarMonthLength LunarMonthDays(int year, int month)
{
    if (month < 1 || month > 12 || year > kLastYear)
        return {};
    // Before the table every month counts as 30 days with no leap month.
    if (year < kFirstYear)
        return {30, 0};
    const unsigned word = kMonthWords[year - kFirstYear];
    const int leap = LunarLeapMonth(year);
    // Months sit in calendar order from bit 15, so a leap month shifts the later ones.
    const int bit = (leap != 0 && month > leap) ? 15 - month : 16 - month;
    LunarMonthLength r;
    r.days = (word >> bit) & 1 ? 30 : 29;
    if (month == leap)
        r.leapDays = (word >> (15 - month)) & 1 ? 30 : 29;
    return r;
}

int LunarYearDays(int year)
{
    if (year >= kFirstYear && year <= kLastYear) {
        // One bit per month from bit 15 down, set for the 30-day ones.
        const int months = LunarLeapMonth(year) != 0 ? 13 : 12;
        // 13 months give mask 0xFFF8 (bits 15 to 3); 12 give 0xFFF0.
        const unsigned mask = (0xFFFFu << (16 - months)) & 0xFFFFu;
        return 29 * months + std::popcount(unsigned(kMonthWords[year - kFirstYear]) & mask);
    }
    int sum = 0;
    for (int m = 1; m <= 12; ++m) {
        const LunarMonthLength l = LunarMonthDays(year, m);
        sum += l.days + l.leapDays;
    }
    return sum;
}

LunarDate LunarFromDayCount(quint32 count)
{
    // Counts 0 to 18 are days 11 to 29 of month 11; 19 to 48 are days 1 to 30 of month 12, so
    // count 20 gives 1900-12-02.
    if (count < kFirstNewYear) {
        if (count > 18)
            return {1900, 12, int(count) - 18};
        return {1900, 11, int(count) + 11};
    }
    qint64 rest = qint64(count) - kFirstNewYear;
    int year = kFirstYear;
    for (;; ++year) {
        if (year > kLastYear)
            return {};
        const int days = LunarYearDays(year);
        if (rest < days)
            break;
        rest -= days;
    }
    for (int month = 1; month <= 12; ++month) {
        const LunarMonthLength l = LunarMonthDays(year, month);
        if (rest < l.days)
            return {year, month, int(rest) + 1};
        rest -= l.days;
        if (l.leapDays != 0) {
            // A leap month gives the same month number as the month it repeats; LunarDate carries
            // no flag for it.
            if (rest < l.leapDays)
                return {year, month, int(rest) + 1};
            rest -= l.leapDays;
        }
    }
    Q_ASSERT(false); // the year's length covers its months
    return {};
}

LunarDate SolarToLunar(const QDate &date)
{
    if (!date.isValid())
        return {};
    const qint64 count = date.toJulianDay() - kDayZero;
    if (count < 0 || count > 0xFFFFFFFFLL)
        return {};
    return LunarFromDayCount(quint32(count));
}

QString LunarDateText(int kind, const QDate &date)
{
    if (kind != 1)
        return {};
    const LunarDate l = SolarToLunar(date);
    if (!l.isValid())
        return {};
    // Only kind 1 gives text, as "MM-DD", so lunar month 8 day 5 reads "08-05".
    return QStringLiteral("%1-%2").arg(l.month, 2, 10, QLatin1Char('0')).arg(l.day, 2, 10, QLatin1Char('0'));
}

QString LunarDateText(int kind, const QDateTime &date)
{
    return LunarDateText(kind, date.date());
}

} // namespace kv
