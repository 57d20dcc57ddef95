#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

namespace kv {

// Chinese lunar calendar over the lunar years 1901 to 2050, used to test lunar birthdays.
// A day in a leap month carries the number of the regular month before it.
struct LunarDate {
    int year = 0;
    int month = 0; // 0: the date lies outside the tables
    int day = 0;
    bool isValid() const { return month != 0; }
    bool operator==(const LunarDate &) const = default;
};

struct LunarMonthLength {
    int days = 0;     // 29 or 30
    int leapDays = 0; // the leap month after it, 0 when the month has none
};

// Kind 1: the lunar month and day as "mm-dd". Other kinds, and dates outside the
// tables, give the empty text.
QString LunarDateText(int kind, const QDateTime &date);
QString LunarDateText(int kind, const QDate &date);

LunarDate SolarToLunar(const QDate &date);
inline LunarDate SolarToLunar(const QDateTime &date) { return SolarToLunar(date.date()); }

// Count: whole days from 1901-01-01 (lunar 1900-11-11).
LunarDate LunarFromDayCount(quint32 count);

int LunarLeapMonth(int year);
// Years up to 1900 give 30 and 0; years after 2050 and months outside 1..12 give 0 and 0.
LunarMonthLength LunarMonthDays(int year, int month);
int LunarYearDays(int year);

} // namespace kv
