#pragma once
#include "data/Kinds.h"
#include "data/ListSql.h"
#include "data/Tx.h"
#include "pos/CheckoutStore.h"
#include "pos/SaleReceipt.h"
#include "pos/SaleTotals.h"
#include "util/Money.h"
#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

// The bill being entered: the operator's work tables T_Consumption and T_StaffTC and the
// member's packages; the held bill is HeldBillStore's. No widgets here; statements that
// write more than one row of money run inside runSave's transaction.
namespace kv::pos::sale {

// The keys of the fields that refusals of a sale line and its commission focus; each
// window maps them to its widgets.
namespace field {
inline const QString Staff = QStringLiteral("sale.staff");
inline const QString Count = QStringLiteral("sale.count");
} // namespace field

using Kind = data::ItemKind;
using enum data::ItemKind;

// ---- Sale window ---------------------------------------------------------------------
void clearWork(const QString &op);
data::ListQuery lines(const QString &op, Kind kind);
LineSums sums(const QString &op, Kind kind);
// Usable services (products) whose code, name or name code (or bar code) holds the text.
data::ListQuery findServices(const QString &text);
data::ListQuery findProducts(const QString &text);
// The operator's line of that item, 0 when the bill has none.
int lineOf(const QString &op, Kind kind, const QString &itemId);
// The line and the commission lines of its item.
void deleteLine(const QString &op, int id, Kind kind, const QString &itemId);

struct ItemPrice {
    Money price;
    QString promotion;
    Money rate;
};
// p_Select_ServicesMoney / p_Select_ProductMoney for the card type on the day.
ItemPrice priceOf(Kind kind, const QString &cardType, const QString &itemId, const QDate &day);
// The product's stock at the current branch; 0 without a row.
Money stockOf(const QString &productId);

// The member's packages with uses left, services then products, with the window's own
// picks as xzzt, Package_XFCS and ygtc: every desk picks on the same rows, so what one
// window picked is never read from them.
data::ListQuery packages(const QString &memberId, const QVector<PackagePick> &picks = {});
// The rows' pick columns carry these picks for the rest of the save's transaction, for the
// functions that read them there (the commission of package uses, the held bill); every
// save that stages them clears them before it commits.
void stagePicks(data::Tx &, const QString &memberId, const QVector<PackagePick> &picks);
void clearStagedPicks(data::Tx &, const QString &memberId);

// The lines as the receipt prints them.
QList<SaleLine> receiptLines(const QString &op, Kind kind);
// The member's figures as the last save left them.
struct MemberNow {
    Money spent;
    qint64 points = 0;
    Money balance;
};
MemberNow memberNow(const QString &memberId);

// ---- Line editors --------------------------------------------------------------------
// Staff of the current branch in use whose code, name or name code starts with the text.
data::ListQuery findStaff(const QString &prefix);
struct Commission {
    int type = 0; // 1 rate (percent), 2 fixed amount
    Money value;
};
// The commission a staff member (by name) earns on the item; none when the category
// earns nothing or there is no such staff member.
std::optional<Commission> commissionOf(const QString &staffName, const QString &itemId, Kind kind);

// Whose commission lines an editor works on: the lines of its item, and for a package use
// of its package row.
struct LineOwner {
    QString op;
    Kind kind = Service;
    QString itemId;
    int packageRow = 0;
};
data::ListQuery pendingCommission(const LineOwner &o);
QStringList pendingStaff(const LineOwner &o);
// Refuses an empty staff text, a name already in the list and a name of no staff member.
void addCommission(const LineOwner &o, const QString &staff, Money value, bool rate, const QString &caption);
void deleteCommission(int id);
void dropPending(const LineOwner &o);
void keepPending(const LineOwner &o);
// Modify mode: the kept lines of the item become pending.
void reopenKept(const LineOwner &o);
// A ticked package use opened again: its kept lines are listed as pending copies, so
// that cancelling leaves the kept ones as they were.
void copyKept(const LineOwner &o);

struct LineInput {
    int id = 0; // 0 adds a line
    QString itemId, name;
    Money price, count;
};
// The line with the staff of its pending commission; a product beyond its stock is
// refused unless selling below stock is allowed.
void saveLine(const LineOwner &o, const LineInput &line, bool allowBelowStock);
// A package use picked on the row, with the staff of its pending commission, which
// replaces the row's kept lines; never more than the row has left now. The pick is the
// window's: nothing is written on the row. Both lock the member and the row, and the
// package use writes more than once, so they run inside a save.
PackagePick savePackageUse(data::Tx &, const LineOwner &o, int count, int remaining);
PackagePick saveProductPackage(data::Tx &, int rowId, int count, int remaining);

} // namespace kv::pos::sale
