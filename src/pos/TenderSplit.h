#pragma once
#include "data/Settlement.h"
#include "util/Money.h"
#include <QString>

// The one calculation that splits an amount due over the tenders. The payment windows
// only show what it answers; nothing here touches widgets or the database.
namespace kv::pos {

// What the operator has typed (and the opener filled) in a combined window.
struct Tenders {
    Money due;      // A
    Money cash;     // C
    Money card;     // stored-value card; always 0 in TF_sf
    Money credit;   // credit card
    Money voucher;  // voucher
    Money discount; // D
};

// What the combined windows show beside the tenders.
struct Split {
    Money change;   // never below 0: what the tenders fall short of is arrears
    Money received; // SS
    Money arrears;  // due - received - discount
    Money netCash;  // XJ: cash when there are arrears, else cash - change
};

Split split(const Tenders &t);

// The ledger amounts of a combined split, as an opener reads them.
data::Settlement settlementOf(const Tenders &t);

// Net cash of a settlement: the cash tender when arrears are left, else cash less change.
Money netCash(Money cash, Money change, Money arrears);

// The main button's answer: accept, refuse with a message (and the field that takes
// the focus), or ask the arrears question first.
struct Verdict {
    enum Kind { Accept, Refuse, AskArrears };
    Kind kind = Accept;
    QString text;
    QString field; // object name of the edit that takes the focus
};

inline const QString ArrearsQuestion = QStringLiteral("本单有欠款，确定是否保存?");

inline const QString WalkInArrears = QStringLiteral("散客消费不能欠款！");

// TF_xfsf: card above the balance, tenders above the due, arrears (refused without the
// on-account right, else asked). A walk-in customer has no card to owe on: arrears are
// refused whatever the right says.
Verdict checkCombined(const Tenders &t, Money cardBalance, bool mayLeaveArrears, bool walkIn = false);
// TF_sf: the same without the card; arrears need the on-account right as in TF_xfsf.
Verdict checkPayment(const Tenders &t, bool mayLeaveArrears);

// TF_xjsf: cash only, with a discount.
struct CashTender {
    Money due;
    Money received;
    Money discount;
};
Money cashChange(const CashTender &t); // received + discount - due
Verdict checkCash(const CashTender &t);

// TF_gz: full or partial settlement on account.
struct OnAccount {
    Money amountDue;
    Money cardBalance;
    bool partial = false;
    Money paid;
    data::Tender tender = data::Tender::Cash;
};
Money onAccountLeft(const OnAccount &t); // due - paid
Verdict checkOnAccount(const OnAccount &t, bool mayLeaveArrears);

} // namespace kv::pos
