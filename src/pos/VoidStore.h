#pragma once
#include "util/Money.h"
#include <QDateTime>
#include <QString>

// The void of a settled bill. No widgets here; voidBill() runs inside runSave's
// transaction.
namespace kv::pos::voids {

inline const QString AlreadyVoided = QStringLiteral("该单据已经作废！");
inline const QString OtherBranch = QStringLiteral("非本店消费的单据不能作废！");

// What the void gave back, for the panel's figures.
struct Reversal {
    QString memberId;
    Money card;     // back onto the balance
    Money spent;    // taken off the total spent (YS - YH)
    qint64 points = 0;
};

// Reverses the ledger row `id` (a member bill, or a walk-in bill): stock back (products
// and product-package uses), package uses back, the member's money, totals and points,
// then the bill's rows go. The row is read again under its lock, so a bill is voided once.
Reversal voidBill(int id, bool walkIn, const QDateTime &now = QDateTime::currentDateTime());

} // namespace kv::pos::voids
