#include "pos/VoidStore.h"
#include "data/Kinds.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/Captions.h"
#include <algorithm>

namespace kv::pos::voids {

using data::SaveRefused;
using data::TMyADOQuery;

namespace {
const QString kHint = ui::HintCaption;
const QString kWalkIn = QStringLiteral("无");

// What a repayment added to the bill since the sale: its received and discount amounts
// above those of the sale's own payment record. A sale paid nothing at all wrote no
// record; its discount cannot be told from a repayment's, so only the money counts then.
Money repaidSince(TMyADOQuery &q, const QString &order, const QString &member, const QString &seller, Money ss,
                  Money yh)
{
    q.setSql(QStringLiteral("select coalesce(sum(SS), 0), coalesce(sum(YH), 0), count(*) from Member_Account_FKJL "
                            "where DJ_ID = :v0 and Member_ID = :v1 and U_Name = :v2 and Consumption_ZT = 2"));
    q.setParams({order, member, seller});
    q.Open();
    const bool recorded = q.Fields(2).AsInteger() > 0;
    const Money paidSs = q.Fields(0).AsMoney(), paidYh = q.Fields(1).AsMoney();
    const Money bySs = std::max(ss - paidSs, Money());
    const Money byYh = recorded ? std::max(yh - paidYh, Money()) : Money();
    return bySs + byYh;
}
} // namespace

QString repaidText(Money repaid)
{
    return QStringLiteral("该单据已经还款 ") + repaid.toString(2) + QStringLiteral(" 元，不能作废！");
}

QString repaidRefusal(int id)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select Member_ID, DJ_ID, U_Name, SS, YH from Member_Account "
                            "where id = :v0 and Consumption_ZT = 2"));
    q.setParams({id});
    q.Open();
    if (q.Eof() || q.Fields(1).AsString().isEmpty())
        return {};
    const QString member = q.Fields(0).AsString(), order = q.Fields(1).AsString(), seller = q.Fields(2).AsString();
    const Money ss = q.Fields(3).AsMoney(), yh = q.Fields(4).AsMoney();
    const Money repaid = repaidSince(q, order, member, seller, ss, yh);
    return repaid > Money() ? repaidText(repaid) : QString();
}

namespace {

// The bill as it stands under its lock.
struct Bill {
    QString order, seller;
    Money ys, ss, yh;
};

// One consumed item of the bill.
struct Line {
    QString item;
    Money count, price;
    int kind, packageRow, packageKind;
};

// Whose bill it is, read without a lock: the member is taken before the bill, as every
// save of a member's money does (a repayment takes the member and then its bills).
QString billOwner(int id, bool walkIn)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select Member_ID from Member_Account where id = :v0 and Consumption_ZT = 2"));
    q.setParams({id});
    q.Open();
    if (q.Eof() || (q.Fields(0).AsString() == kWalkIn) != walkIn)
        throw SaveRefused(SaveRefused::Reason::AlreadyDone, AlreadyVoided, kHint);
    return q.Fields(0).AsString();
}

void lockMember(const QString &owner, bool walkIn)
{
    if (walkIn)
        return;
    TMyADOQuery q;
    q.setSql(QStringLiteral("select 1 from Member where Member_ID = :v0 for update"));
    q.setParams({owner});
    q.Open();
}

// The bill as it stands now, not as a list showed it: still the owner's, of this branch
// and not repaid. What the void gives back goes into r.
Bill lockBill(int id, const QString &owner, bool walkIn, Reversal &r)
{
    const data::Session &s = data::session();
    TMyADOQuery q;
    q.setSql(QStringLiteral("select Member_ID, DJ_ID, U_Name, YS, SS, YH, CZK, Consumption_Integral, Chain_ID "
                            "from Member_Account where id = :v0 and Consumption_ZT = 2 for update"));
    q.setParams({id});
    q.Open();
    if (q.Eof() || q.Fields(0).AsString() != owner)
        throw SaveRefused(SaveRefused::Reason::AlreadyDone, AlreadyVoided, kHint);
    r.memberId = owner;
    Bill b;
    b.order = q.Fields(1).AsString();
    b.seller = q.Fields(2).AsString();
    b.ys = q.Fields(3).AsMoney();
    b.ss = q.Fields(4).AsMoney();
    b.yh = q.Fields(5).AsMoney();
    r.card = walkIn ? Money() : q.Fields(6).AsMoney();
    r.points = walkIn ? 0 : q.Fields(7).AsLargeInt();
    r.spent = b.ys - b.yh;
    if (q.Fields(8).AsString() != s.CurrentChainID)
        throw SaveRefused(OtherBranch, kHint);
    if (!b.order.isEmpty()) {
        const Money repaid = repaidSince(q, b.order, r.memberId, b.seller, b.ss, b.yh);
        if (repaid > Money())
            throw SaveRefused(repaidText(repaid), kHint);
    }
    return b;
}

// The bill's commission and consumed items go; its consumed items, as they were.
QVector<Line> dropCommissionAndItems(const Bill &b, const QString &memberId)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("delete from StaffTC where DJ_ID = :v0 and Member_ID = :v1 and U_Name = :v2"));
    q.setParams({b.order, memberId, b.seller});
    q.ExecSQL();

    q.setSql(QStringLiteral(
        "select c.T_ID, c.sl, c.dj, c.zt, c.Member_Package_id, coalesce(p.Package_LX, 0) from Member_Consumption c "
        "left join Member_Package p on c.zt = :v0 and p.id = c.Member_Package_id "
        "where c.Consumption_id = :v1 and c.Member_ID = :v2 and c.U_name = :v3 order by c.id"));
    q.setParams({data::kindCode(data::ItemKind::PackageUse), b.order, memberId, b.seller});
    q.Open();
    QVector<Line> lines;
    for (; !q.Eof(); q.Next())
        lines.push_back({q.Fields(0).AsString(), q.Fields(1).AsMoney(), q.Fields(2).AsMoney(),
                         q.Fields(3).AsInteger(), q.Fields(4).AsInteger(), q.Fields(5).AsInteger()});
    q.setSql(QStringLiteral("delete from Member_Consumption where Consumption_id = :v0 and Member_ID = :v1 "
                            "and U_name = :v2"));
    q.setParams({b.order, memberId, b.seller});
    q.ExecSQL();
    return lines;
}

// Package uses go back to the member's rows, in key order, as a sale takes them.
void givePackageUsesBack(const QVector<Line> &lines, const QString &memberId)
{
    QVector<Line> uses;
    for (const Line &l : lines)
        if (l.kind == data::kindCode(data::ItemKind::PackageUse))
            uses << l;
    std::stable_sort(uses.begin(), uses.end(),
                     [](const Line &a, const Line &b) { return a.packageRow < b.packageRow; });
    TMyADOQuery w;
    for (const Line &l : uses) {
        w.setSql(QStringLiteral("update Member_Package set Package_SYCS = Package_SYCS + cast(:v0 as numeric) "
                                "where id = :v1 and Member_ID = :v2 and S_id = :v3"));
        w.setParams({l.count.toString(), l.packageRow, memberId, l.item});
        w.ExecSQL();
    }
}

// Products, and uses of product packages, go back to stock in product code order, as a
// sale takes them, so a void and a sale never wait for each other.
void giveStockBack(const QVector<Line> &lines, const QString &memberId, const QString &movement,
                   const QString &dateTime)
{
    const data::Session &s = data::session();
    QVector<Line> stock;
    for (const Line &l : lines)
        if (l.kind == data::kindCode(data::ItemKind::Product) ||
            (l.kind == data::kindCode(data::ItemKind::PackageUse) &&
             l.packageKind == data::kindCode(data::PackageLineKind::Product)))
            stock << l;
    std::stable_sort(stock.begin(), stock.end(), [](const Line &a, const Line &b) { return a.item < b.item; });
    TMyADOQuery w;
    for (const Line &l : stock) {
        w.setSql(QStringLiteral("select p_Insert_Stock(:v0, cast(:v1 as numeric), cast(:v2 as numeric), :v3, "
                                ":v4, :v5, :v6, :v7, :v8, '消费作废退回', :v9)"));
        w.setParams({l.item, l.count.toString(), l.price.toString(), movement, dateTime, s.CurrentUser,
                     s.CurrentChainID, s.CurrentChainName, data::kindCode(data::StockMovement::SaleReturn), memberId});
        w.Open();
    }
}

// The member's balance, total spent and ledger totals back, and the bill's points off.
void reverseMember(const Reversal &r, const Bill &b, const QString &dateTime)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("update Member set Member_Money = Member_Money + cast(:v0 as numeric), "
                            "Member_xfje = Member_xfje - cast(:v1 as numeric), "
                            "Member_YS = Member_YS - cast(:v2 as numeric), Member_SS = Member_SS - cast(:v3 as numeric), "
                            "Member_YH = Member_YH - cast(:v4 as numeric) where Member_ID = :v5"));
    q.setParams({r.card.toString(), r.spent.toString(), b.ys.toString(), b.ss.toString(), b.yh.toString(),
                 r.memberId});
    q.ExecSQL();
    if (r.points != 0) {
        q.setSql(QStringLiteral("select p_Inset_Member_Integral(:v0, :v1, :v2, '单据作废积分减少', 0, :v3)"));
        q.setParams({data::session().CurrentUser, r.memberId, dateTime, r.points});
        q.Open();
    }
}

// The ledger row goes, and with it the sale's own payment record.
void deleteBill(int id, const Bill &b, const QString &memberId)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("delete from Member_Account where id = :v0"));
    q.setParams({id});
    q.ExecSQL();
    if (!b.order.isEmpty()) {
        q.setSql(QStringLiteral("delete from Member_Account_FKJL where DJ_ID = :v0 and Member_ID = :v1 and U_Name = :v2 "
                                "and Consumption_ZT = 2"));
        q.setParams({b.order, memberId, b.seller});
        q.ExecSQL();
    }
}

} // namespace

Reversal voidBill(data::Tx &, int id, bool walkIn, const QDateTime &now)
{
    const QString owner = billOwner(id, walkIn);
    lockMember(owner, walkIn);
    Reversal r;
    const Bill b = lockBill(id, owner, walkIn, r);

    const QString dateTime = now.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    const QString movement = now.toString(QStringLiteral("yyyyMMddhhmmss"));
    // Order numbers repeat across desks within a second, and every walk-in is "无": the
    // bill's rows are those of its number, member and operator.
    if (!b.order.isEmpty()) {
        const QVector<Line> lines = dropCommissionAndItems(b, r.memberId);
        // The member's package rows first, then stock.
        if (!walkIn)
            givePackageUsesBack(lines, r.memberId);
        giveStockBack(lines, r.memberId, movement, dateTime);
    }
    if (!walkIn)
        reverseMember(r, b, dateTime);
    deleteBill(id, b, r.memberId);
    data::dm()->InsertRz(walkIn ? QStringLiteral("单据作废：散客 消费金额 ") + r.spent.toString() + QStringLiteral("元")
                                : QStringLiteral("单据作废：会员卡号 ") + r.memberId + QStringLiteral(" 消费金额 ") +
                                      r.spent.toString() + QStringLiteral("元"));
    return r;
}

} // namespace kv::pos::voids
