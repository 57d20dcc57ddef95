#pragma once
#include "util/Money.h"
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kv::data {

// The tender a payment went to in the on-account window.
enum class Tender { Cash, Card, Credit, Voucher };

// What a payment window hands its opener after mrOk: the ledger amounts of the split.
struct Settlement {
    Money due;      // YS
    Money received; // SS
    Money discount; // YH
    Money arrears;  // YS - SS - YH
    Money cash;
    Money card;     // CZK; 0 where the window has no card
    Money credit;   // XYK
    Money voucher;  // DJQ
    Money change;
    Money netCash;  // XJ: cash when arrears > 0, else cash - change
    QString remark; // TF_sf only
    // On account (TF_gz): partial settlement, what was paid now and by which tender.
    bool partial = false;
    Money paid;
    Tender tender = Tender::Cash;
    Money onAccount;
};

// The payment windows the member money windows open; they live in pos, which members
// must not link, so the application installs the opener.
enum class PaymentWindow {
    Payment,  // TF_sf: new member, top-up, refunds
    Combined, // TF_xfsf: package purchase, repayment
};
struct PaymentRequest {
    PaymentWindow window = PaymentWindow::Payment;
    Money due;
    Money cardBalance; // TF_xfsf
};
using PaymentOpener = std::function<std::optional<Settlement>(const PaymentRequest &, QWidget *parent)>;
void setPaymentOpener(PaymentOpener opener);
// Shows the window modally; nothing when the operator left it (or none is installed).
std::optional<Settlement> openPayment(const PaymentRequest &request, QWidget *parent = nullptr);

} // namespace kv::data
