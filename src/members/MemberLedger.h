#pragma once
#include "util/Money.h"
#include <QString>

// One row of the member ledger as p_Insert_Member_Account writes it (with the payment
// records it splits off and the member's totals). Runs inside the caller's transaction.
namespace kv::members::ledger {

struct Entry {
    QString memberId;
    QString dateTime; // "yyyy-MM-dd HH:mm"
    Money ys, ss, yh;
    QString djId;
    QString bz;
    Money cardMoney, packageMoney;
    Money xj, czk, xyk, djq;
    QString nr;
    QString staffName;
    Money tcje;
    QString tcbz;
    int consumptionZt = 1;
    qint64 consumptionIntegral = 0;
    QString cpNo;
    QString tempName, tempTel, tempAdd, tempBz;
    int tempZt = 0;
    QString tName;
    Money knje;
};

// Writes the row under the current operator and branch; the new row's id.
int insert(const Entry &e);

} // namespace kv::members::ledger
