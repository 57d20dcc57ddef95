#pragma once
#include "data/Tx.h"
#include "data/Ledger.h"
#include "data/Settlement.h"
#include "util/Money.h"
#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

// The checkout of a sale: how the tender and the payment window's split become the
// ledger amounts, and the one transaction that writes the whole sale. No widgets here;
// checkout() runs inside runSave's transaction.
namespace kv::pos {

// The tenders of the sale window, in the order of its radio buttons.
enum class SaleTender { Cash, Card, Credit, Voucher, Combined, OnAccount, Hold };

// Whether the tender needs a payment window for this total (cash always; combined and on
// account only for a total other than 0).
bool needsWindow(SaleTender tender, Money total);
// The amounts of one attempt, from nothing: the total, and the window's split where the
// tender opened one.
data::ledger::Amounts settle(SaleTender tender, Money total,
                             const std::optional<data::Settlement> &window = std::nullopt);

// A package use the sale holds from the moment the operator ticks it.
struct PackagePick {
    int id = 0;     // Member_Package row
    int used = 0;   // uses taken in this sale
    QString staff;  // staff names, each followed by ";"
};

// The customer fields of a walk-in sale.
struct WalkInCustomer {
    QString name, phone, address, remark;
    bool prospective = false; // "保存为意向会员" ticked on the shown tab
};

struct CheckoutInput {
    // A package use from the panel: a bill of no money, of the picks and their commission
    // alone.
    bool packageUse = false;
    QString memberId;      // "无" for a walk-in sale
    bool walkIn = false;
    data::ledger::Amounts amounts;
    qint64 points = 0;
    QString remark;        // NR
    QString plate;         // CpNO
    WalkInCustomer customer;
    QVector<PackagePick> picks;
    QVector<int> heldIds;  // TempSave_Consumption rows this desk took up and this sale settles
    bool allowBelowStock = false; // SystemParams.Stock
    QDateTime now = QDateTime::currentDateTime();
};

struct CheckoutResult {
    QString orderNo;  // DJ_ID
    QString dateTime; // "yyyy-mm-dd hh:mm"
    // The member as this sale left it, read under the sale's lock: another desk's top-up
    // while the window was open is in it.
    Money balance, spent;
    qint64 points = 0;
};

inline const QString BalanceShort = QStringLiteral("卡内金额不足，请选择其它付款方式！");
inline const QString PackageShort = QStringLiteral("消费次数大于剩余次数，请重新输入！");
inline const QString StockShort = QStringLiteral("库存数量不足，不能销售！");
inline const QString NoPick = QStringLiteral("请先选择要消费的套餐项目！");
inline const QString MemberGone = QStringLiteral("该会员信息已被修改或删除，请重新选择会员！");

// Writes the operator's bill (T_Consumption, T_StaffTC) and the picks as one sale:
// ledger and payment record, balance and total spent, points, commission, consumed
// items, stock movements and package counts; deletes the held rows it took up. Refuses
// with SaveRefused when the balance, a package or a product's stock falls short (another
// desk may have taken it meanwhile). A package use without a pick is refused. Must run
// inside a transaction.
CheckoutResult checkout(data::Tx &, const CheckoutInput &in);

// The order number of a sale made at that moment ("yyyymmddhhmmss"): the later of that
// moment and the last number any desk was given plus one second, picked in one statement
// that holds no lock beyond itself. A number is never given twice, even when its sale rolls
// back; it runs ahead of the clock only by the sales of the last seconds beyond one a second.
QString nextOrderNumber(const QDateTime &now);

} // namespace kv::pos
