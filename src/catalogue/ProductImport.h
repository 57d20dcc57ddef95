#pragma once
#include "data/Tx.h"
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kv::catalogue::productimport {

// The product fields a sheet's columns map to, in the order the import window lists them.
enum Field {
    Code, Name, Unit, Category, Size, BarCode, PurchasePrice, SalePrice, Remark, Quantity, Cost,
    FieldCount
};
// "产品编号", "产品名称", … as the mapping grid shows them.
QStringList fieldNames();

// One sheet row as the mapped cells hold it; unmapped fields are empty.
struct Row {
    QString code;
    bool longNumberCode = false; // a number of more than 15 digits
    QString name, unit, category, size, barCode, purchasePrice, salePrice, remark, quantity, cost;
    bool quantityMapped = false;
};

// Inside the caller's transaction: the product through p_Insert_Product (the category
// found by its name, prices that are no number as 0), then, when the quantity is a
// number, its opening stock in the session's branch at this time (the cost 0 when it is
// no number). A code already there fails on the database; a code that was a long number
// and a negative quantity refuse. The notes say which cells were put in place of: a
// category not found, a price, quantity or cost that is no number.
QStringList importRow(data::Tx &, const Row &row, const QString &operatorName, const QDateTime &now = QDateTime::currentDateTime());

} // namespace kv::catalogue::productimport
