#pragma once
#include "data/ListSql.h"
#include "pos/SaleReceipt.h"
#include "util/Money.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv::data { struct SystemParameters; }

// What the consumption panel reads of a member: the search, the member row, cars, and
// the tabs' lists. No widgets here.
namespace kv::pos::panel {

// The member search of the panel: the exact card number with a card reader or exact
// search set, else a contains-test over the fields SelectTJ picks (default: card number,
// name, name code and plates).
data::ListQuery search(const QString &text, const data::SystemParameters &p);
// Up to two card numbers of that search's matches: enough to tell none, one and several
// apart, read through an index for each field.
QStringList firstMatches(const QString &text, const data::SystemParameters &p);
QString firstMatchesSql(const QString &text, const data::SystemParameters &p);

// The member row as the panel shows it.
struct MemberRow {
    QString id, name, cardType, birthday, birthdayText, tel, address, endDate, remark, password;
    int birthdayKind = 3;
    int state = 0;
    qint64 points = 0;
    Money balance, spent, arrears;
};
std::optional<MemberRow> member(const QString &id);

QStringList plates(const QString &memberId);
SaleCar car(const QString &memberId, const QString &plate);

// The orders tab: the held bill first (id 0) and the member's bills, newest first.
data::ListQuery orders(const QString &memberId);
data::ListQuery orderLines(const QString &memberId, int orderId, const QString &orderNo);
// The walk-in bills of the days from..to, newest first.
data::ListQuery walkIns(const QDate &from, const QDate &to);
data::ListQuery payments(const QString &memberId);
data::ListQuery pointsLog(const QString &memberId);

// The reminders due for the member today: birthdays (solar and lunar) within the lead
// days, continuing across the end of the year, membership end, insurance and annual
// review within theirs, and the member's own reminders of today.
struct ReminderDays {
    int birthday = 0, maturity = 0, insurance = 0, review = 0;
};
data::ListQuery reminders(const QString &memberId, const ReminderDays &days, const QDate &today);
void deleteReminder(int id);

void saveRemark(const QString &memberId, const QString &remark);

} // namespace kv::pos::panel
