#pragma once
#include "data/Tx.h"
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kv::members::memberimport {

// The member fields a sheet's columns map to, in the order the import window lists them.
enum Field {
    Card, Name, CardType, Points, Balance, Spent, JoinDate, Birthday, EndDate, Phone, Remark, Plate, Address,
    FieldCount
};
// "会员卡号", "车主姓名", … as the mapping grid shows them.
QStringList fieldNames();

// One sheet row as the mapped cells hold it; unmapped fields are empty.
struct Row {
    QString card;
    bool longNumberCard = false; // a number of more than 15 digits
    QString name, cardType, points, balance, spent, joinDate, birthday, endDate, phone, remark, plate, address;
};

// Inside the caller's transaction: the member (dates that are no date left empty, the
// join date then today), its car when there is a plate, the opening balance as a ledger
// row when the balance is a number (0 included), the opening points when they are not 0.
// A card number already there fails on the database; a card that was a long number,
// points that are a number but not a whole one, and a negative balance or negative points
// refuse. The notes say which cells were put in place of: points, balance or total spent
// that are no number, a join date, birthday or expiry that is no date.
QStringList importRow(data::Tx &, const Row &row, const QString &operatorName, const QDateTime &now = QDateTime::currentDateTime());

// "导入会员；导入成功n个，导入失败m个" into the operation log.
void logImport(int succeeded, int failed);

} // namespace kv::members::memberimport
