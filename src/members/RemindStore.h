#pragma once
#include "data/Tx.h"
#include "data/ListSql.h"
#include <QDate>
#include <QStringList>
#include <QString>
#include <QTime>
#include <optional>

namespace kv::members {

// One custom reminder of a member (Member_Remind); id 0 is a new one.
struct Reminder {
    int id = 0;
    QString memberId;
    int type = 0; // 0 one-off, 1 daily, 2 monthly, 3 yearly
    QString dateTime;
    QString bz;
    QString content;
};

// The editor's time fields, read for the reminder's type.
struct RemindFields {
    QDate date;    // one-off
    QTime time;    // the time of the chosen type
    int day = 1;   // monthly, yearly
    int month = 1; // yearly
};

// The kinds of "提醒查询", in the order of their radio buttons.
enum class RemindKind { Birthday = 1, Expiry, Insurance, Inspection, Custom, Visit, Maintenance };
// The custom reminders shown: all, or one type (the drop-down's order).
enum class CustomChoice { All, Once, Daily, Monthly, Yearly };

namespace remind {

// The kind's prefix of the reminder text: "会员生日提前" and so on (none for Custom).
QString prefix(RemindKind kind);
// The members due for that kind from today up to today + days (both included); the
// custom reminders of today by the choice. Everything typed is bound.
data::ListQuery dueQuery(RemindKind kind, int days, const QDate &today = QDate::currentDate(),
                         CustomChoice choice = CustomChoice::All);

// "提醒设置": usable members of the card type (empty: all types) whose code, name or
// name code holds the text.
data::ListQuery memberQuery(const QString &cardType, const QString &text);
// The reminders of one member.
data::ListQuery remindersOf(const QString &memberId);
// The card types in use, for the drop-down after "所有类型".
QStringList cardTypes();

// Remind_DateTime and Remind_bz of r's type from the fields: one-off "yyyy-mm-dd hh:mm",
// daily "hh:mm", monthly "dd hh:mm" shown "dd号hh:mm", yearly "mm-dd hh:mm" shown
// "mm月dd号hh:mm".
void compose(Reminder &r, const RemindFields &f);
// A stored Remind_DateTime read back into the fields of that type; each part that does
// not parse leaves its field as it was.
void parseStored(int type, const QString &dateTime, RemindFields &f);

std::optional<Reminder> read(int id);
// Inserts a new reminder (its id is set) or changes the one with r.id; a reminder
// deleted meanwhile is refused. Runs inside the caller's transaction.
void save(data::Tx &, Reminder &r);
void remove(int id);

} // namespace remind
} // namespace kv::members
