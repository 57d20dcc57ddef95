#pragma once
#include <QDate>
#include <QString>
#include <functional>

namespace kv::data {

class SqlBuilder;
class TMyADOQuery;

// The "mm-dd" birthday texts of today up to today + N days, both ends included. When
// the end sorts before the start the window runs on past the year end.
struct BirthdayWindow {
    enum class Kind {
        None,  // no bounds (a lunar date outside the tables): matches nothing
        Range, // from <= text <= to
        Wrap,  // text >= from or text <= to
        All,   // the window reaches its start date again: every birthday
    };
    Kind kind = Kind::None;
    QString from;
    QString to;

    // The texts from `from` to `to` as given: past the year end when `to` sorts first.
    static BirthdayWindow between(const QString &from, const QString &to);

    bool contains(const QString &mmdd) const;
    // The condition on `column`; its bounds are the parameters fromParam and toParam.
    QString condition(const QString &column, const QString &fromParam, const QString &toParam) const;
    // Binds the parameters the condition uses (none for None and All).
    void bind(TMyADOQuery &q, const QString &fromParam, const QString &toParam) const;
    // The condition with its bounds bound next in the builder, only when it uses them.
    QString condition(const QString &column, SqlBuilder &s) const;
};

BirthdayWindow solarBirthdayWindow(const QDate &today, int days);
// Lunar "mm-dd" texts (LunarDateText kind 1).
BirthdayWindow lunarBirthdayWindow(const QDate &today, int days);

// "yyyy-mm-dd" texts of today up to today + N days, both ends included.
struct DateWindow {
    QString from;
    QString to;

    bool contains(const QString &dateText) const;
    // left(column, 10) between the two bounds.
    QString condition(const QString &column, const QString &fromParam, const QString &toParam) const;
    // left(column, 10) between from - shift and to - shift days, where shiftColumn is an
    // integer column of the row; only the bound parameters are cast, never the stored text.
    QString shiftedCondition(const QString &column, const QString &shiftColumn, const QString &fromParam,
                             const QString &toParam) const;
    void bind(TMyADOQuery &q, const QString &fromParam, const QString &toParam) const;
    // The same two with the bounds bound next in the builder.
    QString condition(const QString &column, SqlBuilder &s) const;
    QString shiftedCondition(const QString &column, const QString &shiftColumn, SqlBuilder &s) const;
};

DateWindow dateWindow(const QDate &today, int days);

// The members' own reminders (Member_Remind) due on a day, each kind by its stored
// Remind_DateTime: 0 once on that date, 1 daily, 2 monthly on that day of the month
// ("dd hh:mm"), 3 yearly on that month and day ("mm-dd hh:mm").
struct ReminderKinds {
    bool once = true, daily = true, monthly = true, yearly = true;
};
// The condition over the table alias for the kinds asked. bind gives the placeholder of
// the text a kind compares (kinds 0, 2 and 3, in that order), in the caller's scheme.
QString dueRemindersCondition(const QString &alias, const QDate &day,
                              const std::function<QString(int kind, const QString &text)> &bind,
                              ReminderKinds kinds = {});
// The caption of a reminder's kind ("一次性提醒", "每日提醒", "每月提醒", "每年提醒") as SQL.
QString reminderKindCaption(const QString &typeColumn);

} // namespace kv::data
