#pragma once
#include "data/Tx.h"
#include "data/ListSql.h"
#include <QDate>
#include <QString>

// The member rows behind the member list: its queries, the delete and the loss report and
// its lifting. The writes run inside the caller's transaction (runSave) and refuse with
// SaveRefused; nothing here speaks to the operator.
namespace kv::members::store {

// Which members a search lists.
enum class States { Usable, All, Disabled, Expired };

// The member list's select: every member column the list and its dialogs read, the
// uses left of the member's packages (`zcs`, summed for the rows read only), the
// birthday text `Member_csrq` and the state text `Member_zt_bz`. Conditions follow
// after "where true"; no order.
QString baseSelect();

// The members in those states, of the card type (every type when empty), whose card
// number, name, name code or plates contain the text.
data::ListQuery searchQuery(States states, const QString &cardType, const QString &text);
// A query over the base select with its own conditions (" and …", parameters :v0…).
data::ListQuery baseQuery(const QString &conditions, const QVariantList &params);

// The member's package lines, service lines first, and the member's cars.
data::ListQuery packagesQuery(const QString &memberId);
data::ListQuery carsQuery(const QString &memberId);

// Removes the member with its ledger, packages, payment records, points, reminders,
// commission and cars, and writes the log line.
void remove(data::Tx &, const QString &memberId, const QString &name);

// The loss report: a disabled member is refused; else state 1, the remark line and the
// log line.
void reportLoss(data::Tx &, const QString &memberId, const QString &name);
// Lifting a loss: only a disabled member; usable again, or expired (2) when its end date
// is on or before today; the remark line and the log line.
void liftLoss(data::Tx &, const QString &memberId, const QString &name, const QDate &today = QDate::currentDate());

// The state a member gets when it is made usable: expired when its end date (text
// "yyyy-mm-dd", empty for none) is on or before today.
int usableState(const QString &endDate, const QDate &today);

} // namespace kv::members::store
