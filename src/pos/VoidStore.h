#pragma once
#include "data/Tx.h"
#include "util/Money.h"
#include <QDateTime>
#include <QString>

// The void of a settled bill. No widgets here; voidBill() runs inside runSave's
// transaction.
namespace kv::pos::voids {

inline const QString AlreadyVoided = QStringLiteral("该单据已经作废！");
inline const QString OtherBranch = QStringLiteral("非本店消费的单据不能作废！");
// A bill some of whose debt was repaid: the repayment's payment record stays, so voiding
// it would count that money twice.
QString repaidText(Money repaid);

// What the void gave back, for the panel's figures.
struct Reversal {
    QString memberId;
    Money card;     // back onto the balance
    Money spent;    // taken off the total spent (YS - YH)
    qint64 points = 0;
};

// Reverses the ledger row `id` (a member bill, or a walk-in bill): stock back (products
// and product-package uses), package uses back, the member's money, totals and points,
// then the bill's rows go. The member is locked first, as every save of a member's rows
// does, then the row is read again under its lock, so a bill is voided once (once more
// is refused with AlreadyVoided, reason AlreadyDone). A bill that has been repaid, wholly
// or partly, is refused (repaidText).
Reversal voidBill(data::Tx &, int id, bool walkIn, const QDateTime &now = QDateTime::currentDateTime());

// The refusal of a repaid bill, read without a lock for the window's first check; empty
// when the bill may be voided (or is gone: the save then says so).
QString repaidRefusal(int id);

} // namespace kv::pos::voids
