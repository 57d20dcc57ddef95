#include "pos/CheckoutStore.h"
#include "data/Kinds.h"
#include "data/Ledger.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "pos/HeldBillStore.h"
#include "pos/SaleStore.h"
#include "data/StoreSql.h"
#include "util/Captions.h"
#include <QMap>
#include <algorithm>

namespace kv::pos {

using data::SaveRefused;
using data::TMyADOQuery;
using data::sql::intArray;

namespace {

const QString kHint = ui::HintCaption;

QString money(Money m)
{
    return m.toString();
}

struct ProductLine {
    QString id;
    Money price;
    Money count;
};

struct PickedRow {
    PackagePick pick;
    QString itemId, itemName;
    Money price;
    int remaining = 0;
    int kind = 0; // Package_LX: 0 service, 1 product
};

void stockMove(const CheckoutInput &in, const CheckoutResult &r, const QString &product, Money count, Money price,
               const QString &text)
{
    const data::Session &s = data::session();
    TMyADOQuery q;
    q.setSql(QStringLiteral("select p_Insert_Stock(:v0, cast(:v1 as numeric), cast(:v2 as numeric), :v3, :v4, :v5, "
                            ":v6, :v7, :v8, :v9, :v10)"));
    q.setParams({product, money(-count), money(price), r.orderNo, r.dateTime, s.CurrentUser, s.CurrentChainID,
                 s.CurrentChainName, data::kindCode(data::StockMovement::Sale), text, in.memberId});
    q.Open();
}

} // namespace

bool needsWindow(SaleTender tender, Money total)
{
    switch (tender) {
    case SaleTender::Cash:
        return true;
    case SaleTender::Combined:
    case SaleTender::OnAccount:
        return !total.isZero();
    default:
        return false;
    }
}

data::ledger::Amounts settle(SaleTender tender, Money total, const std::optional<data::Settlement> &w)
{
    data::ledger::Amounts a;
    a.due = total;
    a.received = total;
    switch (tender) {
    case SaleTender::Cash:
        if (w) {
            a.cashEntered = w->cash;
            a.discount = w->discount;
            a.received = total - w->discount;
            a.netCash = total - w->discount;
            a.change = w->change;
        }
        break;
    case SaleTender::Card:
        a.card = total;
        break;
    case SaleTender::Credit:
        a.credit = total;
        break;
    case SaleTender::Voucher:
        a.voucher = total;
        break;
    case SaleTender::Combined:
        if (w) {
            a.due = w->due;
            a.received = w->received;
            a.discount = w->discount;
            a.netCash = w->arrears > Money() ? w->cash : w->cash - w->change;
            a.cashEntered = w->cash;
            a.card = w->card;
            a.credit = w->credit;
            a.voucher = w->voucher;
            a.change = w->change;
        }
        break;
    case SaleTender::OnAccount:
        if (w) {
            a.received = w->partial ? w->paid : Money();
            if (w->partial) {
                switch (w->tender) {
                case data::Tender::Cash:
                    a.netCash = w->paid;
                    a.cashEntered = w->paid;
                    break;
                case data::Tender::Card:
                    a.card = w->paid;
                    break;
                case data::Tender::Credit:
                    a.credit = w->paid;
                    break;
                case data::Tender::Voucher:
                    a.voucher = w->paid;
                    break;
                }
            }
        }
        break;
    case SaleTender::Hold:
        break;
    }
    return a;
}

QString nextOrderNumber(const QDateTime &now)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select p_Next_Order_Number(:v0)"));
    q.setParams({now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
    q.Open();
    return q.Fields(0).AsString();
}

namespace {

// The member first: every save that moves this member's money waits here.
void lockMember(const CheckoutInput &in)
{
    if (in.walkIn)
        return;
    TMyADOQuery q;
    q.setSql(QStringLiteral("select Member_Money from Member where Member_ID = :v0 for update"));
    q.setParams({in.memberId});
    q.Open();
    if (q.Eof())
        throw SaveRefused(MemberGone, kHint);
}

// The picks, in key order; a row that is gone or no longer the member's holds no use.
QVector<PickedRow> lockPicks(const CheckoutInput &in)
{
    QVector<PickedRow> picked;
    QMap<int, PackagePick> byId;
    for (const PackagePick &p : in.picks) {
        if (p.used <= 0)
            continue;
        if (byId.contains(p.id))
            byId[p.id].used += p.used;
        else
            byId.insert(p.id, p);
    }
    if (!byId.isEmpty() && !in.walkIn) {
        TMyADOQuery q;
        q.setSql(QStringLiteral(
            "select p.id, p.S_id, p.Package_SYCS, p.Package_DJ, p.Package_LX, "
            "coalesce(case when p.Package_LX = :v0 then r.P_Name else v.S_Name end, '') as name "
            "from Member_Package p left join Services v on v.S_ID = p.S_id left join Product r on r.P_ID = p.S_id "
            "where p.Member_ID = :v1 and p.id = any(cast(:v2 as integer[])) order by p.id for update of p"));
        q.setParams({data::kindCode(data::PackageLineKind::Product), in.memberId, intArray(byId.keys().toVector())});
        q.Open();
        for (; !q.Eof(); q.Next()) {
            PickedRow row;
            row.pick = byId.take(q.FieldByName(QStringLiteral("id")).AsInteger());
            row.itemId = q.FieldByName(QStringLiteral("S_id")).AsString();
            row.remaining = q.FieldByName(QStringLiteral("Package_SYCS")).AsInteger();
            row.price = q.FieldByName(QStringLiteral("Package_DJ")).AsMoney();
            row.kind = q.FieldByName(QStringLiteral("Package_LX")).AsInteger();
            row.itemName = q.FieldByName(QStringLiteral("name")).AsString();
            picked << row;
        }
    }
    if (!byId.isEmpty())
        throw SaveRefused(PackageShort, kHint);
    return picked;
}

// The operator's product lines of the bill; a package use sells none.
QVector<ProductLine> billProducts(const CheckoutInput &in)
{
    QVector<ProductLine> products;
    if (in.packageUse)
        return products;
    TMyADOQuery q;
    q.setSql(QStringLiteral("select T_ID, dj, sl from T_Consumption where U_Name = :v0 and zt = :v1 order by id"));
    q.setParams({data::session().CurrentUser, data::kindCode(data::ItemKind::Product)});
    q.Open();
    for (; !q.Eof(); q.Next())
        products << ProductLine{q.Fields(0).AsString(), q.Fields(1).AsMoney(), q.Fields(2).AsMoney()};
    return products;
}

// Every stock row the sale moves is taken now, in product code order whatever the
// settings say, as the void and the purchase take theirs, so two saves never hold each
// one a row the other waits for. A row that is missing is made here, empty and at the
// cost the movement would give it, so that making it keeps the order too. Then what the
// sale takes is checked against what the rows hold.
void takeStock(const CheckoutInput &in, const QVector<ProductLine> &products, const QVector<PickedRow> &picked)
{
    const data::Session &s = data::session();
    // What the sale takes from stock, per product.
    QMap<QString, Money> taken;
    QMap<QString, Money> firstPrice; // the cost a row made by the movement would start at
    for (const ProductLine &l : products) {
        taken[l.id] += l.count;
        if (!firstPrice.contains(l.id))
            firstPrice.insert(l.id, l.price);
    }
    for (const PickedRow &p : picked)
        if (p.kind == data::kindCode(data::PackageLineKind::Product)) {
            taken[p.itemId] += Money::fromInt(p.pick.used);
            if (!firstPrice.contains(p.itemId))
                firstPrice.insert(p.itemId, p.price);
        }
    TMyADOQuery q;
    QMap<QString, Money> held;
    for (auto it = firstPrice.cbegin(); it != firstPrice.cend(); ++it) {
        q.setSql(QStringLiteral("insert into Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) "
                                "values (:v0, :v1, :v2, 0, cast(:v3 as numeric)) "
                                "on conflict (P_ID, Chain_ID) do update set P_SL = Stock.P_SL returning P_SL"));
        q.setParams({it.key(), s.CurrentChainID, s.CurrentChainName, money(it.value())});
        q.Open();
        held.insert(it.key(), q.Fields(0).AsMoney());
    }
    // Product-package uses count against stock like sold products, from whichever window.
    if (!in.allowBelowStock)
        for (auto it = taken.cbegin(); it != taken.cend(); ++it)
            if (held.value(it.key()) < it.value())
                throw SaveRefused(StockShort, kHint);
}

// The ledger row and its payment record.
void writeLedger(data::Tx &tx, const CheckoutInput &in, const CheckoutResult &r)
{
    const data::ledger::Amounts &a = in.amounts;
    const QString text = in.packageUse ? QStringLiteral("会员消费套餐") : QStringLiteral("会员消费时交费");
    data::ledger::Row l = data::ledger::Row::ofSession();
    l.memberId = in.memberId;
    l.dateTime = r.dateTime;
    l.amounts.due = a.due;
    l.amounts.received = a.received;
    l.amounts.discount = a.discount;
    l.orderNo = r.orderNo;
    l.bz = text;
    l.amounts.netCash = a.netCash;
    l.amounts.card = a.card;
    l.amounts.credit = a.credit;
    l.amounts.voucher = a.voucher;
    l.nr = in.packageUse ? text : in.remark;
    l.staffName = QStringLiteral("0");
    l.consumptionZt = 2;
    l.consumptionIntegral = in.packageUse ? 0 : int(in.points);
    l.cpNo = in.packageUse ? QString() : in.plate;
    if (in.walkIn) {
        l.tempName = in.customer.name.trimmed();
        l.tempTel = in.customer.phone;
        l.tempAdd = in.customer.address;
        l.tempBz = in.customer.remark;
        l.tempZt = in.customer.prospective ? 1 : 0;
    }
    data::ledger::insert(tx, l);
}

// The member's balance (the card part, only while it holds it), total spent and points.
void chargeMember(const CheckoutInput &in, const CheckoutResult &r)
{
    if (in.walkIn || in.packageUse)
        return;
    const data::ledger::Amounts &a = in.amounts;
    TMyADOQuery q;
    q.setSql(QStringLiteral("update Member set Member_Money = Member_Money - cast(:v0 as numeric), "
                            "Member_xfje = Member_xfje + cast(:v1 as numeric) where Member_ID = :v2 "
                            "and (cast(:v0 as numeric) <= 0 or Member_Money >= cast(:v0 as numeric))"));
    q.setParam(QStringLiteral("v0"), money(a.card));
    q.setParam(QStringLiteral("v1"), money(a.due - a.discount));
    q.setParam(QStringLiteral("v2"), in.memberId);
    if (q.ExecSQL() == 0)
        throw SaveRefused(BalanceShort, kHint);

    if (in.points != 0) {
        q.setSql(QStringLiteral("select p_Inset_Member_Integral(:v0, :v1, :v2, :v3, :v4, 0)"));
        q.setParams({data::session().CurrentUser, in.memberId, r.dateTime, QStringLiteral("会员消费时积分"),
                     in.points});
        q.Open();
    }
}

// The commission lines of the bill, then its consumed items (a package use writes its
// own below and drops the staged lines instead).
void writeCommissionAndItems(const CheckoutInput &in, const CheckoutResult &r)
{
    const data::Session &s = data::session();
    const QString op = s.CurrentUser;
    TMyADOQuery q;
    q.setSql(QStringLiteral("select p_Inset_StaffTC(:v0, :v1, :v2, :v3, :v4, :v5)"));
    q.setParams({op, in.memberId, r.dateTime, s.CurrentChainID, s.CurrentChainName, r.orderNo});
    q.Open();

    if (in.packageUse) {
        q.setSql(QStringLiteral("delete from T_StaffTC where U_Name = :v0 and zt = :v1"));
        q.setParams({op, data::kindCode(data::ItemKind::PackageUse)});
        q.ExecSQL();
    } else {
        q.setSql(QStringLiteral("select p_Inset_MemberConsumption(:v0, :v1, :v2, :v3, :v4, :v5, :v6)"));
        q.setParams({op, in.memberId, r.dateTime, s.CurrentChainID, s.CurrentChainName, r.orderNo, in.plate});
        q.Open();
    }
}

// Each package use: its consumed item, its stock movement for a product package, and the
// count it takes, only while the count holds it.
void usePackages(const CheckoutInput &in, const CheckoutResult &r, const QVector<PickedRow> &picked)
{
    const data::Session &s = data::session();
    TMyADOQuery q;
    for (const PickedRow &p : picked) {
        q.setSql(QStringLiteral(
            "insert into Member_Consumption (Member_ID, Date_Time, T_ID, T_Name, zt, dj, sl, Chain_ID, Chain_Name, "
            "U_name, Consumption_id, tcyg, Member_Package_id, sycs) values (:v0, :v1, :v2, :v3, :v13, "
            "cast(:v4 as numeric), :v5, :v6, :v7, :v8, :v9, :v10, :v11, :v12)"));
        q.setParams({in.memberId, r.dateTime, p.itemId, p.itemName, data::kindCode(data::ItemKind::PackageUse),
                     money(p.price), p.pick.used, s.CurrentChainID, s.CurrentChainName, s.CurrentUser, r.orderNo,
                     p.pick.staff, p.pick.id, p.remaining - p.pick.used});
        q.ExecSQL();
        if (p.kind == data::kindCode(data::PackageLineKind::Product))
            stockMove(in, r, p.itemId, Money::fromInt(p.pick.used), p.price, QStringLiteral("产品套餐消费"));
        q.setSql(QStringLiteral("update Member_Package set Package_SYCS = Package_SYCS - :v0, Package_XFCS = 0 "
                                "where id = :v1 and Package_SYCS >= :v0"));
        q.setParam(QStringLiteral("v0"), p.pick.used);
        q.setParam(QStringLiteral("v1"), p.pick.id);
        if (q.ExecSQL() == 0)
            throw SaveRefused(PackageShort, kHint);
    }
}

} // namespace

CheckoutResult checkout(data::Tx &tx, const CheckoutInput &in)
{
    if (in.packageUse && in.picks.isEmpty())
        throw SaveRefused(NoPick, kHint);
    CheckoutResult r;
    r.dateTime = in.now.toString(QStringLiteral("yyyy-MM-dd hh:mm"));

    lockMember(in);
    const QVector<PickedRow> picked = lockPicks(in);
    const QVector<ProductLine> products = billProducts(in);
    takeStock(in, products, picked);
    // Once nothing can refuse before the rows that carry it, so a refusal spends no number.
    r.orderNo = nextOrderNumber(in.now);
    writeLedger(tx, in, r);
    chargeMember(in, r);
    // The commission of the package uses reads the picks from the member's rows: they
    // carry this sale's picks only until its own writes are done.
    if (!in.walkIn) {
        QVector<PackagePick> staged;
        for (const PickedRow &p : picked)
            staged << p.pick;
        sale::stagePicks(tx, in.memberId, staged);
    }
    writeCommissionAndItems(in, r);
    for (const ProductLine &l : products)
        stockMove(in, r, l.id, l.count, l.price, QStringLiteral("产品消费"));
    usePackages(in, r, picked);
    if (!in.walkIn)
        sale::clearStagedPicks(tx, in.memberId);
    if (!in.walkIn) {
        held::settle(tx, in.memberId, in.heldIds);
        const sale::MemberNow now = sale::memberNow(in.memberId);
        r.balance = now.balance;
        r.spent = now.spent;
        r.points = now.points;
    }
    return r;
}

} // namespace kv::pos
