/*
 * Builds the day windows that birthday, date and reminder lists filter on, all as comparisons of
 * date texts. A window is made from today and a count of days; contains() tests a text in C++, and
 * condition() writes the same test as SQL with the "C" collation so the server orders the texts as
 * QString does. The parameters are supplied either by bind() on a query after the condition is
 * used, or by the SqlBuilder overloads, which bind the bounds while writing it.
 * dueRemindersCondition joins one test per reminder kind with "or".
 */
#include "data/ReminderWindows.h"
#include "data/SqlBuilder.h"
#include "data/TMyADOQuery.h"
#include "util/LunarCalendar.h"
#include <QStringList>

namespace kv::data {

namespace {

QString param(const QString &name)
{
    // "from" becomes ":from"; a name already starting with a colon is kept as it is.
    return name.startsWith(u':') ? name : u':' + name;
}

// A window from `from` to `to`; it covers every day of the year once the end has come
// round to the start's month and day in a later year.
BirthdayWindow makeWindow(int fromYear, const QString &from, int toYear, const QString &to)
{
    BirthdayWindow w;
    w.from = from;
    w.to = to;
    // An empty bound (a lunar text that could not be made) matches nothing.
    if (from.isEmpty() || to.isEmpty())
        w.kind = BirthdayWindow::Kind::None;
    else if (toYear > fromYear + 1 || (toYear > fromYear && to >= from))
        w.kind = BirthdayWindow::Kind::All;
    else if (to < from)
        w.kind = BirthdayWindow::Kind::Wrap;
    else
        w.kind = BirthdayWindow::Kind::Range;
    return w;
}

} // namespace

BirthdayWindow BirthdayWindow::between(const QString &from, const QString &to)
{
    BirthdayWindow w;
    w.kind = to < from ? Kind::Wrap : Kind::Range;
    w.from = from;
    w.to = to;
    return w;
}

bool BirthdayWindow::contains(const QString &mmdd) const
{
    switch (kind) {
    case Kind::None:
        return false;
    case Kind::Range:
        return mmdd >= from && mmdd <= to;
    case Kind::Wrap:
        // For "12-28" to "01-03": "12-30" and "01-02" match, "06-01" does not.
        return mmdd >= from || mmdd <= to;
    case Kind::All:
        return true;
    }
    return false;
}

QString BirthdayWindow::condition(const QString &column, const QString &fromParam, const QString &toParam) const
{
    // Byte order, the same as the texts compare here.
    const QString c = column + u" collate \"C\""_qs;
    switch (kind) {
    case Kind::None:
        return u"false"_qs;
    case Kind::Range:
        return u"(%1 between %2 and %3)"_qs.arg(c, param(fromParam), param(toParam));
    case Kind::Wrap:
        return u"(%1 >= %2 or %1 <= %3)"_qs.arg(c, param(fromParam), param(toParam));
    case Kind::All:
        return u"true"_qs;
    }
    return u"false"_qs;
}

void BirthdayWindow::bind(TMyADOQuery &q, const QString &fromParam, const QString &toParam) const
{
    if (kind != Kind::Range && kind != Kind::Wrap)
        return;
    q.setParam(fromParam, from);
    q.setParam(toParam, to);
}

QString BirthdayWindow::condition(const QString &column, SqlBuilder &s) const
{
    // None and All use no parameters, so nothing is bound and the names stay empty.
    if (kind != Kind::Range && kind != Kind::Wrap)
        return condition(column, QString(), QString());
    // The start is bound before the end, so the builder's placeholders come in that order.
    const QString f = s.bind(from);
    const QString t = s.bind(to);
    return condition(column, f, t);
}

BirthdayWindow solarBirthdayWindow(const QDate &today, int days)
{
    // A negative count is taken as 0: the window is today alone.
    const QDate end = today.addDays(qMax(days, 0));
    return makeWindow(today.year(), today.toString(u"MM-dd"_qs), end.year(), end.toString(u"MM-dd"_qs));
}

BirthdayWindow lunarBirthdayWindow(const QDate &today, int days)
{
    const QDate end = today.addDays(qMax(days, 0));
    // The lunar years, not the solar ones, decide whether the window covers a whole lunar year.
    const LunarDate a = SolarToLunar(today);
    const LunarDate b = SolarToLunar(end);
    return makeWindow(a.year, LunarDateText(1, today), b.year, LunarDateText(1, end));
}

bool DateWindow::contains(const QString &dateText) const
{
    // Only the "yyyy-mm-dd" part counts, matching left(column, 10) in the SQL.
    const QString day = dateText.left(10);
    return day >= from && day <= to;
}

QString DateWindow::condition(const QString &column, const QString &fromParam, const QString &toParam) const
{
    return u"(left(%1, 10) collate \"C\" between %2 and %3)"_qs.arg(column, param(fromParam), param(toParam));
}

QString DateWindow::shiftedCondition(const QString &column, const QString &shiftColumn, const QString &fromParam,
                                     const QString &toParam) const
{
    // The shift is taken off the two bounds rather than added to the stored column, so the row's
    // text is compared as it stands and never cast.
    return u"(left(%1, 10) collate \"C\" between to_char(cast(%3 as date) - %2, 'YYYY-MM-DD')"
           " and to_char(cast(%4 as date) - %2, 'YYYY-MM-DD'))"_qs
        .arg(column, shiftColumn, param(fromParam), param(toParam));
}

QString DateWindow::condition(const QString &column, SqlBuilder &s) const
{
    const QString f = s.bind(from);
    const QString t = s.bind(to);
    return condition(column, f, t);
}

QString DateWindow::shiftedCondition(const QString &column, const QString &shiftColumn, SqlBuilder &s) const
{
    const QString f = s.bind(from);
    const QString t = s.bind(to);
    return shiftedCondition(column, shiftColumn, f, t);
}

void DateWindow::bind(TMyADOQuery &q, const QString &fromParam, const QString &toParam) const
{
    q.setParam(fromParam, from);
    q.setParam(toParam, to);
}

QString dueRemindersCondition(const QString &alias, const QDate &day,
                              const std::function<QString(int, const QString &)> &bind, ReminderKinds kinds)
{
    const QString t = alias + u".Remind_Type"_qs, at = alias + u".Remind_DateTime"_qs;
    QStringList parts;
    if (kinds.once)
        parts << u"(%1 = 0 and left(%2, 10) = %3)"_qs.arg(t, at, bind(0, day.toString(u"yyyy-MM-dd"_qs)));
    if (kinds.daily)
        parts << t + u" = 1"_qs;
    if (kinds.monthly)
        parts << u"(%1 = 2 and left(%2, 2) = %3)"_qs.arg(t, at, bind(2, day.toString(u"dd"_qs)));
    if (kinds.yearly)
        parts << u"(%1 = 3 and left(%2, 5) = %3)"_qs.arg(t, at, bind(3, day.toString(u"MM-dd"_qs)));
    // No kind asked gives "false", a condition that matches no row.
    return parts.isEmpty() ? u"false"_qs : u'(' + parts.join(u" or "_qs) + u')';
}

QString reminderKindCaption(const QString &typeColumn)
{
    // Any type other than 0, 1 or 2 is shown as yearly.
    return u"case %1 when 0 then '一次性提醒' when 1 then '每日提醒' when 2 then '每月提醒' else '每年提醒' end"_qs
        .arg(typeColumn);
}

DateWindow dateWindow(const QDate &today, int days)
{
    return {today.toString(u"yyyy-MM-dd"_qs), today.addDays(qMax(days, 0)).toString(u"yyyy-MM-dd"_qs)};
}

} // namespace kv::data
