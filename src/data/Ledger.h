#pragma once
#include "data/Tx.h"
#include "data/TMyADOQuery.h"
#include "util/Money.h"
#include <QSqlDatabase>
#include <QString>

// The member ledger: one bill or money movement as the ledger function writes it (with
// the payment records it splits off and the member's totals), and a payment record of its
// own. Both run inside the caller's transaction and bind every argument by name.
namespace kv::data::ledger {

// The installed functions, as the upgrade scripts that hold them name them.
inline const QString AccountFunction = QStringLiteral("p_Insert_Member_Account");
inline const QString PaymentRecordFunction = QStringLiteral("p_Insert_Member_Account_FKJL");

// What a payment settles to: the ledger's seven amounts and, for the screen and the
// receipt, the cash handed over and the change given.
struct Amounts {
    Money due;         // YS
    Money received;    // SS
    Money discount;    // YH
    Money netCash;     // XJ
    Money card;        // CZK
    Money credit;      // XYK
    Money voucher;     // DJQ
    Money cashEntered; // the cash the customer handed over; not written
    Money change;      // not written
    Money arrears() const { return due - received - discount; }
};

// One ledger row: every argument of the function, by its name.
struct Row {
    QString memberId;               // Member_ID
    QString dateTime;               // RQ
    QString chainId;                // Chain_ID
    QString chainName;              // Chain_Name
    Amounts amounts;                // YS, SS, YH, XJ, CZK, XYK, DJQ
    QString orderNo;                // DJ_ID
    QString bz;                     // BZ
    Money cardMoney;                // Card_Money
    Money packageMoney;             // Package_Money
    QString operatorName;           // U_Name
    QString nr;                     // NR
    QString staffName;              // Staff_Name
    Money tcje;                     // tcje
    QString tcbz;                   // tcbz
    int consumptionZt = 1;          // Consumption_ZT
    qint64 consumptionIntegral = 0; // Consumption_Integral
    QString cpNo;                   // CpNO
    QString tempName;               // Temp_M_Name
    QString tempTel;                // Temp_M_Tel
    QString tempAdd;                // Temp_M_Add
    QString tempBz;                 // Temp_M_Bz
    int tempZt = 0;                 // Temp_ZT
    QString tName;                  // T_Name
    Money knje;                     // knje

    // A row at the session's branch under the session's operator.
    static Row ofSession();
};

// Writes the row on db; the new row's id.
int insert(data::Tx &, const Row &row, QSqlDatabase db = sharedConnection());

// One payment record written directly (a repayment); a received amount of 0 writes nothing.
struct PaymentRecord {
    QString memberId;      // Member_ID
    QString dateTime;      // RQ
    QString chainId;       // Chain_ID
    QString chainName;     // Chain_Name
    Amounts amounts;       // SS, YH, XJ, CZK, XYK, DJQ (due is not written)
    QString orderNo;       // DJ_ID
    QString bz;            // BZ
    QString operatorName;  // U_Name
    QString nr;            // NR
    int consumptionZt = 1; // Consumption_ZT
    int fkZt = 0;          // Fk_zt
};

void insert(data::Tx &, const PaymentRecord &record, QSqlDatabase db = sharedConnection());

} // namespace kv::data::ledger
