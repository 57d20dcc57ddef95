#pragma once
#include "members/MemberMoneyStore.h"
#include "util/Money.h"
#include <QList>
#include <QString>
#include <optional>

class QWidget;

namespace kv::widgets { struct ReportDataset; }
namespace kv::devices { class ReceiptText; }

// The receipts of the member money windows, printed after their save has committed. Each
// window fills one value with what it shows and calls one function; the layout chosen
// in Sys_Setup.ini [Print] decides between the template and the raw 58 mm text.
namespace kv::members {

// One line of a package as the receipts list it.
struct ReceiptPackageLine {
    QString id;     // the line's id
    QString itemId; // s_id: service or product code
    QString name;
    Money listPrice; // s_price
    int count = 0;   // Package_cs: uses, or the count refunded on a refund receipt
    Money price;     // Package_dj
    Money total;     // zje
    int period = 0;  // Package_zq
    QString remark;
    QString category;
    int kind = 0; // Package_lx: 0 service, 1 product
};

// The lines as a template's dataset: id, s_id, s_name, s_price, Package_cs, Package_dj,
// zje, Package_zq, bz, Services_lb, Package_lx (and Package_TFCS, the same count).
widgets::ReportDataset packageLineDataset(const QList<ReceiptPackageLine> &lines);
// The package table of the raw receipt: heading, one line per package line, separators.
void writePackageTable(devices::ReceiptText &out, const QList<ReceiptPackageLine> &lines);
// The sum of the lines' totals.
Money linesTotal(const QList<ReceiptPackageLine> &lines);

// New member: the member receipt (kind 1), its card payment (kind 2) and its package
// (kind 3), each when [Print] CheckBox<n> is on (the card only with a card price, the
// package only with lines).
struct NewMemberReceipt {
    QString cardNo, name, cardType, phone;
    qint64 points = 0;     // opening points + points for the package
    QString cardAmount;    // stored on the card, as typed
    QString cardPrice;     // charged for the card, as typed
    QString packagePrice;  // charged for the package, as typed
    QString expiry;        // empty when the card does not expire
    QString joinDate;      // "yyyy-MM-dd"
    QString adviser;
    Money cash, credit, voucher; // as entered in the payment window
    QList<ReceiptPackageLine> lines;
};
void printNewMemberReceipts(const NewMemberReceipt &r, QWidget *parent = nullptr);

// Stored-value top-up (kind 2).
struct TopUpReceipt {
    QString cardNo, name, cardType, phone;
    QString pointsText;  // as the opener shows it, "120分"
    QString charged;     // as typed
    QString stored;      // as typed
    Money balance;       // after the top-up, as its save read it under the member's lock
    Money cash, credit, voucher;
    QString remark;
};
bool printTopUpReceipt(const TopUpReceipt &r, QWidget *parent = nullptr);

// Package purchase (kind 3).
struct PackagePurchaseReceipt {
    QString cardNo, name, phone;
    qint64 pointsBefore = 0;
    qint64 points = 0;         // of this purchase
    std::optional<Money> balance; // unset: read from the database when printed
    QString price;             // as typed
    QString valueLabel;        // as shown: "套餐总值" + total + "元"
    Money cash, card, credit, voucher;
    QString adviser;           // "无" when none was picked
    QString remark;
    QList<ReceiptPackageLine> lines;
};
bool printPackagePurchaseReceipt(const PackagePurchaseReceipt &r, QWidget *parent = nullptr);

// Stored-value refund (kind 4); amounts positive.
struct CardRefundReceipt {
    QString cardNo, name, cardType;
    QString pointsText;
    QString amount;      // taken off the card, as typed
    Money balanceAfter;
    Money cash, credit, voucher;
    QString remark;
};
bool printCardRefundReceipt(const CardRefundReceipt &r, QWidget *parent = nullptr);

// Package refund (kind 5); its template opens the preview.
struct PackageRefundReceipt {
    QString cardNo, name;
    QString balanceText;   // as the opener shows it
    qint64 pointsBefore = 0;
    qint64 pointsBack = 0;
    QString valueLabel;    // as shown: "退费总值" + total + "元"
    QString amount;        // as typed
    Money cash, credit, voucher;
    QString remark;
    QList<ReceiptPackageLine> lines; // count = the count refunded
};
bool printPackageRefundReceipt(const PackageRefundReceipt &r, QWidget *parent = nullptr);

// The lines a package refund gave back (as its save answered them, in list order) as the
// receipt lists them: count and total are those refunded.
QList<ReceiptPackageLine> receiptLines(const QVector<PackageLine> &refunded);

} // namespace kv::members
