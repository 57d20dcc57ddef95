#pragma once
#include "util/Money.h"
#include <QList>
#include <QString>

class QWidget;

namespace kv::widgets { struct ReportDataset; }

// The receipt of a sale (receipt kind 6), printed after the sale has committed; the
// package use and the reprints print the same receipt.
namespace kv::pos {

// A service or product line of the bill.
struct SaleLine {
    QString id, itemId, name;
    Money listPrice;
    Money price; // dj
    Money count; // sl
    Money total; // zje
    QString staff; // tcbz
    QString size; // products only (P_Specification)
};

// A package use of the bill, read back from Member_Consumption.
struct PackageUse {
    QString itemId, name;
    Money price;
    Money used;     // xfcs
    int remaining = 0; // sycs
    QString staff;  // tcbz
};

// The selected car as the consumption panel shows it.
struct SaleCar {
    QString plate;
    QString carType, engineNo, shelfNo, produced, mileage, insurance, censor;
};

struct SaleReceipt {
    // A sale just settled, a package use from the panel, or the reprint of a stored bill.
    enum Kind { Settled, PackageUseBill, Reprint };
    Kind kind = Settled;
    // Package use and reprint: the panel's balance and points labels as they stand.
    QString balanceText, pointsText;
    // A walk-in sale: card number and card type print "无", name, phone and plate are the
    // walk-in fields.
    bool walkIn = false;
    QString cardNo, name, cardType, phone;
    SaleCar car;
    // A sale just settled: the member's balance and points as the checkout left them.
    Money balanceAfter;
    qint64 pointsAfter = 0;
    qint64 points = 0;  // of this sale
    Money total;
    Money cash, card, credit, voucher, change;
    Money due, received, discount;
    QString remark;
    QString operatorName; // empty: the operator logged in
    QList<SaleLine> services, products;
    QList<PackageUse> packageUses;

    Money arrears() const { return due - received - discount; }
};

// Prints through the layout of [Print] AdvComboBox6; preview opens the template's preview
// instead of printing it.
bool printSaleReceipt(const SaleReceipt &r, QWidget *parent = nullptr, bool preview = false);

// The datasets of the Consumption templates: 1 services, 2 products, 3 package uses.
widgets::ReportDataset serviceDataset(const QList<SaleLine> &lines);
widgets::ReportDataset productDataset(const QList<SaleLine> &lines);
widgets::ReportDataset packageUseDataset(const QList<PackageUse> &uses);

// The package uses of an order (Member_Consumption zt 3 of that order number).
QList<PackageUse> readPackageUses(const QString &orderNo);
// The service (kind 1) or product (kind 2) lines of a stored order.
QList<SaleLine> readOrderLines(const QString &orderNo, int kind);

} // namespace kv::pos
