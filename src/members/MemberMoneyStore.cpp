/*
 * Saves and reads a member's money: stored-value top-ups and refunds, package purchases and
 * refunds, and debt repayment, plus the list queries their windows show. Each save locks the
 * member row, re-reads what the window showed and refuses with SaveRefused when it no longer
 * matches. It then writes a ledger row through the caller's transaction and changes balances,
 * package counts and debt rows with guarded updates whose row counts are checked. Package purchase
 * reads a per-operator scratch list (T_Insert_Package) that fillWorkList and removeWorkLine edit
 * beforehand. Queries bind :v0, :v1 and so on in the order the SQL uses them.
 */
#include "members/MemberMoneyStore.h"
#include "data/Kinds.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/SqlBuilder.h"
#include "data/StoreSql.h"
#include "util/Captions.h"
#include <QDateTime>

namespace kv::members {

using data::ListQuery;
using data::SaveRefused;
using data::TMyADOQuery;

namespace {
// Captions passed to SaveRefused: Info for most refusals, Prompt for an empty package list and for
// refund counts that exceed the counts left.
const QString Info = ui::InfoCaption;
const QString Prompt = ui::HintCaption;
// Separates lines inside the multi-line ledger texts that buyPackage and refundPackage build.
const QChar CR = QChar(0x0D);

QString now()
{
    // Minute precision; "hh" without an AM/PM marker gives a 24-hour clock.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

QVariant amount(Money m)
{
    // Money is bound as its text form in every query of this file.
    return m.toString();
}

// The card type and search filter both member lists of the hub take.
void filterMembers(ListQuery &q, const QString &cardType, const QString &search)
{
    // The builder appends to the query's own SQL and parameters; an empty card type adds no
    // filter, and the trimmed search is matched against four member columns.
    data::SqlBuilder s(q.sql, q.params);
    if (!cardType.isEmpty())
        s.andWhere(QStringLiteral("Member_Card_Type = ") + s.bind(cardType));
    s.contains(search.trimmed(), {QStringLiteral("Member_ID"), QStringLiteral("Member_Name"),
                                  QStringLiteral("Member_Name_Code"), QStringLiteral("Member_Skin")});
    q.sql = s.sql();
    q.params = s.params();
}

// The member columns both member lists of the hub show.
const char *const MemberColumns =
    "Member_ID, Member_Name, Member_Name_Code, Member_Add, Member_Birthday, Member_Birthday_zt, "
    "Member_Integral, Member_zt, Member_Tel, Member_EndDate, Member_Money, Member_Card_Type, Member_Staff, "
    "Member_Skin, Member_Nursing, Member_bz, Member_xfje, Chain_ID, Chain_Name, Member_U_ID, Member_JoinDate, "
    "case Member_Birthday_zt when 0 then '公历' || Member_Birthday when 1 then '农历' || Member_Birthday "
    "else '' end as Member_csrq";

// The package lines of a member: services, then products (ord keeps that order), with a
// refund window's marks as xzzt and Package_TFCS. Its parameters, in the order they
// appear (a list binds them so): memberLinesParams.
QString memberLinesSql(const QString &where)
{
    // Left join over two parallel arrays of line ids and counts: every line appears, and lines
    // that are not marked get count 0 and xzzt 0.
    const QString marks = QStringLiteral(
        "left join unnest(cast(:v0 as integer[]), cast(:v1 as integer[])) as k(id, n) on k.id = m.id ");
    // Products get ord = id + 10000000000, so ordering by ord lists all services before all
    // products, each in id order; for example, service 5 sorts as 5 and product 3 as 10000000003.
    // %1 adds an extra condition to both halves. The service half also takes a null Package_LX.
    return QStringLiteral(
               "select m.id, m.S_id, s.S_Name as s_name, s.S_Price as s_price, m.Package_CS, m.Package_DJ, "
               "m.Package_SYCS * m.Package_DJ as zje, m.Package_SYCS, m.Package_ZQ, m.BZ, s.Services_Lb as lb, "
               "coalesce(k.n, 0) as Package_TFCS, case when k.id is null then 0 else 1 end as xzzt, m.Package_LX, "
               "m.id::bigint as ord "
               "from Member_Package m join Services s on s.S_ID = m.S_id %2"
               "where m.Member_ID = :v2 and coalesce(m.Package_LX, 0) = :v3%1 "
               "union all "
               "select m.id, m.S_id, p.P_Name, p.P_S_Price, m.Package_CS, m.Package_DJ, "
               "m.Package_SYCS * m.Package_DJ, m.Package_SYCS, m.Package_ZQ, m.BZ, p.Product_Lb, "
               "coalesce(k.n, 0), case when k.id is null then 0 else 1 end, m.Package_LX, m.id::bigint + 10000000000 "
               "from Member_Package m join Product p on p.P_ID = m.S_id %2"
               "where m.Member_ID = :v2 and m.Package_LX = :v4%1")
        .arg(where, marks);
}

// A package line of the work list or of the member's lines, as the query reads it.
PackageLine lineOf(const TMyADOQuery &q)
{
    // Reads columns by their aliases, so any query fed here must provide id, s_id, s_name,
    // s_price, Package_CS, Package_DJ, zje, Package_ZQ, BZ, lb and Package_LX.
    PackageLine p;
    p.id = q.FieldByName(QStringLiteral("id")).AsInteger();
    p.itemId = q.FieldByName(QStringLiteral("s_id")).AsString();
    p.name = q.FieldByName(QStringLiteral("s_name")).AsString();
    p.listPrice = q.FieldByName(QStringLiteral("s_price")).AsMoney();
    p.count = q.FieldByName(QStringLiteral("Package_CS")).AsInteger();
    p.price = q.FieldByName(QStringLiteral("Package_DJ")).AsMoney();
    p.total = q.FieldByName(QStringLiteral("zje")).AsMoney();
    p.period = q.FieldByName(QStringLiteral("Package_ZQ")).AsInteger();
    p.remark = q.FieldByName(QStringLiteral("BZ")).AsString();
    p.category = q.FieldByName(QStringLiteral("lb")).AsString();
    p.kind = q.FieldByName(QStringLiteral("Package_LX")).AsInteger();
    return p;
}

QVariantList memberLinesParams(const QVariant &memberId, const RefundMarks &marks = {})
{
    // Order matches v0 to v4 in memberLinesSql; keys() and values() of one Qt container come in
    // the same order, so each id is paired with its count.
    return {data::sql::intArray(marks.keys().toVector()), data::sql::intArray(marks.values().toVector()), memberId,
            data::kindCode(data::PackageLineKind::Service), data::kindCode(data::PackageLineKind::Product)};
}

} // namespace

QString paymentKindText(int fkZt)
{
    // The same mapping appears as a CASE in historyQuery's SQL; the two must change together.
    switch (fkZt) {
    case 0: return QStringLiteral("储值卡交费");
    case 1: return QStringLiteral("套餐交费");
    case 2: return QStringLiteral("消费时交费");
    case 3: return QStringLiteral("会员还款");
    case 4: return QStringLiteral("储值卡退费");
    case 5: return QStringLiteral("套餐退费");
    default: return QStringLiteral("其它交费");
    }
}

QStringList paymentKindChoices()
{
    // Index 0 means all kinds and index k+1 means kind k; historyQuery subtracts 1 again, so
    // choice 4 filters Fk_zt 3.
    QStringList out{QStringLiteral("所有交费")};
    for (int k = 0; k <= 5; ++k)
        out << paymentKindText(k);
    return out;
}

Payment Payment::from(const data::Settlement &s)
{
    Payment p;
    // Every amount is rounded to 4 decimal places before a save uses it; the remark is copied as
    // is.
    p.due = s.due.rounded(4);
    p.received = s.received.rounded(4);
    p.discount = s.discount.rounded(4);
    p.netCash = s.netCash.rounded(4);
    p.card = s.card.rounded(4);
    p.credit = s.credit.rounded(4);
    p.voucher = s.voucher.rounded(4);
    p.cashEntered = s.cash.rounded(4);
    p.change = s.change.rounded(4);
    p.remark = s.remark;
    return p;
}

MemberMoneyStore::MemberMoneyStore(QSqlDatabase db, const QString &operatorName)
    : m_db(std::move(db)), m_operator(operatorName)
{
}

QString MemberMoneyStore::operatorName() const
{
    // Read on every call, so an empty operator name follows the session's current user.
    return m_operator.isEmpty() ? data::session().CurrentUser : m_operator;
}

// ---- Checks --------------------------------------------------------------------------

void MemberMoneyStore::checkTopUp(Money stored, Money charged)
{
    // Both amounts must be non-negative and at least one must be non-zero: stored 100 with charged
    // 0 passes, 0 with 0 refuses.
    if (stored < Money() || charged < Money() || (stored.isZero() && charged.isZero()))
        throw SaveRefused(QStringLiteral("请输入卡内存入金额！"), Info, moneyField::Amount);
}

// The refund's refusals are notices, before the payment window and under the lock alike.
void MemberMoneyStore::checkCardRefund(Money taken, Money returned, Money balance)
{
    // Checks run in this order, so an empty amount is reported before an amount above the balance;
    // a returned amount of 0 passes.
    if (taken <= Money())
        throw SaveRefused(QStringLiteral("请输入卡内扣除金额！"), Info, moneyField::Amount, SaveRefused::Information);
    if (taken > balance)
        throw SaveRefused(QStringLiteral("会员储值退费金额大于卡内金额，请重新输入！"), Info, moneyField::Amount,
                          SaveRefused::Information);
    if (returned < Money() || returned > taken)
        throw SaveRefused(QStringLiteral("实际退回金额不能大于卡内扣除金额！"), Info, moneyField::Returned,
                          SaveRefused::Information);
}

void MemberMoneyStore::checkRefundAmount(Money amount, Money total)
{
    // Accepts 0 up to the total, both ends included.
    if (amount < Money() || amount > total)
        throw SaveRefused(QStringLiteral("退费金额不能大于退费总值！"), Info, moneyField::Refund);
}

// ---- Save helpers --------------------------------------------------------------------

void MemberMoneyStore::lockMember(const QString &memberId, Money *balance)
{
    TMyADOQuery q(m_db);
    // "for update" holds the member row until the transaction ends, so two saves on one member run
    // one after the other; a null balance reads as 0.
    q.setSql(QStringLiteral("select coalesce(Member_Money, 0) from Member where Member_ID = :v0 for update"));
    q.setParams({memberId});
    q.Open();
    // An unknown member refuses every save before anything is written; the balance is filled only
    // when a pointer is given.
    if (q.Eof())
        throw SaveRefused(QStringLiteral("该会员不存在，请重新选择会员！"), Info);
    if (balance)
        *balance = q.Fields(0).AsMoney();
}

data::ledger::Row MemberMoneyStore::ledgerRow(const QString &memberId) const
{
    // Starts from the session's defaults, then sets member, time and operator, which every ledger
    // row of this class shares.
    data::ledger::Row l = data::ledger::Row::ofSession();
    l.memberId = memberId;
    l.dateTime = now();
    l.operatorName = operatorName();
    return l;
}

void MemberMoneyStore::points(const QString &memberId, const QString &remark, qint64 add, qint64 dec)
{
    TMyADOQuery q(m_db);
    q.setSql(QStringLiteral("select p_Inset_Member_Integral(:v0, :v1, :v2, :v3, :v4, :v5)"));
    // Adds and deductions are both passed, one of them 0 at each call site in this file.
    q.setParams({operatorName(), memberId, now(), remark, qlonglong(add), qlonglong(dec)});
    q.Open();
}

void MemberMoneyStore::commissionRow(const QString &staff, const QString &itemId, const QString &itemName,
                                     Money amount_, const QString &rule, Money base, const QString &memberId)
{
    const data::Session &s = data::session();
    TMyADOQuery q(m_db);
    // Writes zt 0, an empty DJ_ID and sl 1; the rule text is cut to 100 characters and the base
    // amount goes into dj.
    q.setSql(QStringLiteral("insert into StaffTC (Staff_name, T_ID, T_Name, tcje, tcbz, zt, Date_Time, Chain_ID, "
                            "Chain_Name, U_Name, Member_ID, DJ_ID, dj, sl) values (:v0, :v1, :v2, :v3, :v4, 0, :v5, "
                            ":v6, :v7, :v8, :v9, '', :v10, 1)"));
    q.setParams({staff, itemId, itemName, amount(amount_), rule.left(100), now(), s.CurrentChainID,
                 s.CurrentChainName, operatorName(), memberId, amount(base)});
    q.ExecSQL();
}

// ---- Top-up --------------------------------------------------------------------------

MemberMoneyStore::TopUpSaved MemberMoneyStore::topUp(data::Tx &tx, const TopUp &t)
{
    // Amounts are checked before the lock, so invalid input never waits on another desk.
    checkTopUp(t.stored, t.charged);
    const QString id = t.memberId.trimmed();
    // Another desk may have spent from the card since the window opened.
    Money before;
    lockMember(id, &before);
    // No update of Member_Money is made here; the stored amount goes into the row's knje field.
    data::ledger::Row l = ledgerRow(id);
    l.amounts.due = t.pay.due;
    l.amounts.received = t.pay.received;
    l.amounts.discount = t.pay.discount;
    l.bz = QStringLiteral("储值卡交费;") + t.pay.remark;
    // cardMoney holds the amount charged, while knje and the returned balance use the amount
    // stored.
    l.cardMoney = t.charged;
    l.amounts.netCash = t.pay.netCash;
    l.amounts.credit = t.pay.credit;
    l.amounts.voucher = t.pay.voucher;
    l.nr = QStringLiteral("卡内存入：") + t.storedText + QStringLiteral(" ;实际存入：") + t.chargedText +
           QStringLiteral(";") + t.remark;
    l.knje = t.stored;
    // The returned balance is computed from the locked balance plus the stored amount, not read
    // back: 300 before plus 100 stored gives 400.
    return {data::ledger::insert(tx, l, m_db), before + t.stored};
}

// ---- Stored-value refund ---------------------------------------------------------------

int MemberMoneyStore::cardRefund(data::Tx &tx, const CardRefund &r, Money *balanceAfter)
{
    const QString id = r.memberId.trimmed();
    Money stored;
    lockMember(id, &stored);
    // The balance of the opening may be stale: another desk may have spent it since.
    checkCardRefund(r.taken, r.returned, stored);
    TMyADOQuery q(m_db);
    // The where clause repeats the balance test, so an amount above the balance changes no row
    // instead of going negative; any count other than 1 refuses.
    q.setSql(QStringLiteral("update Member set Member_Money = Member_Money - :v0 "
                            "where Member_ID = :v1 and Member_Money >= :v0"));
    q.setParams({amount(r.taken), id});
    if (q.ExecSQL() != 1)
        throw SaveRefused(QStringLiteral("会员储值退费金额大于卡内金额，请重新输入！"), Info, moneyField::Amount,
                          SaveRefused::Information);
    data::ledger::Row l = ledgerRow(id);
    // Every payment figure is negated so refund rows subtract in sums; card money is the amount
    // returned, not the amount taken.
    l.amounts.due = -r.pay.due;
    l.amounts.received = -r.pay.received;
    l.amounts.discount = -r.pay.discount;
    l.bz = QStringLiteral("储值卡退费;") + r.pay.remark;
    l.cardMoney = -r.returned;
    l.amounts.netCash = -r.pay.netCash;
    l.amounts.credit = -r.pay.credit;
    l.amounts.voucher = -r.pay.voucher;
    // The balance left is the one this save leaves, not the one the window opened with.
    const Money left = stored - r.taken;
    l.nr = QStringLiteral("卡内扣除：") + r.takenText + QStringLiteral(";实际退回：") + r.returnedText +
           QStringLiteral(" ;卡内余额：") + left.toString(2) + QStringLiteral(";") + r.remark;
    const int accountId = data::ledger::insert(tx, l, m_db); // knje 0: the balance went down above, under its guard
    if (balanceAfter)
        *balanceAfter = left;
    return accountId;
}

// ---- Package purchase ------------------------------------------------------------------

int MemberMoneyStore::buyPackage(data::Tx &tx, const PackagePurchase &p)
{
    const QString id = p.memberId.trimmed();
    // The lock is taken without reading the balance; the card part is checked by the guarded
    // update further down.
    lockMember(id);
    const QVector<PackageLine> lines = workLines();
    if (lines.isEmpty())
        throw SaveRefused(QStringLiteral("请选择要交费的套餐！"), Prompt, moneyField::Package);
    if (p.price < Money())
        throw SaveRefused(QStringLiteral("请输入套餐售价！"), Info, moneyField::Price);

    // An adviser of "无" counts as none, so no commission is looked up or owed.
    const bool adviser = !p.adviser.isEmpty() && p.adviser != u"无";
    Money commission;
    QString note;
    if (!p.price.isZero() && adviser && !p.packageId.isEmpty()) {
        TMyADOQuery q(m_db);
        q.setSql(QStringLiteral("select * from p_Select_StaffTC(:v0, :v1, :v2, :v3)"));
        // With ygtc 0 the commission is based on the price, otherwise on the amount received; the
        // same base is written with the commission row.
        q.setParams({p.adviser, p.packageId, data::kindCode(data::CommissionItemKind::Package),
                     amount(p.ygtc == 0 ? p.price : p.pay.received)});
        q.Open();
        // No row leaves the commission at zero and the note empty, so no commission row is
        // written.
        if (!q.Eof()) {
            commission = q.Fields(0).AsMoney();
            note = q.Fields(1).AsString() + QStringLiteral("[") + p.packageName + QStringLiteral("]");
        }
    }

    // One header line, then one line per work line with its count and total, each ending in CR.
    QString nr = QStringLiteral("套餐类型：") + p.packageName + QStringLiteral(";套餐售价：") + p.priceText + CR;
    for (const PackageLine &l : lines)
        nr += QStringLiteral("护理次数：") + QString::number(l.count) + QStringLiteral(";合计金额：") +
              l.total.toString() + QStringLiteral("元") + CR;

    if (!commission.isZero())
        commissionRow(p.adviser, p.packageId, p.packageName, commission, note,
                      p.ygtc == 0 ? p.price : p.pay.received, id);

    data::ledger::Row l = ledgerRow(id);
    l.amounts.due = p.pay.due;
    l.amounts.received = p.pay.received;
    l.amounts.discount = p.pay.discount;
    l.bz = QStringLiteral("套餐交费;") + p.remark;
    l.packageMoney = p.price;
    l.amounts.netCash = p.pay.netCash;
    l.amounts.card = p.pay.card;
    l.amounts.credit = p.pay.credit;
    l.amounts.voucher = p.pay.voucher;
    l.nr = nr;
    l.staffName = p.adviser;
    l.tcje = commission;
    l.tcbz = QStringLiteral("购买套餐时提成：") + note;
    l.consumptionIntegral = p.points;
    l.tName = p.packageName;
    const int accountId = data::ledger::insert(tx, l, m_db);

    TMyADOQuery q(m_db);
    // When ygtc is 1 and less than the price was received, the unpaid part is kept against the new
    // ledger row's id; for example, price 1000 with 600 received keeps 400. repaidCommission looks
    // these rows up by that id.
    if (adviser && p.ygtc == 1 && p.price != p.pay.received) {
        q.setSql(QStringLiteral("insert into StaffTC_QK (Member_ID, Date_Time, Staff_Name, T_ID, Account_ID, QK_zt, "
                                "T_Name, qk_je) values (:v0, :v1, :v2, :v3, :v4, 1, :v5, :v6)"));
        q.setParams({id, now(), p.adviser, p.packageId, accountId, p.packageName,
                     amount(p.price - p.pay.received)});
        q.ExecSQL();
    }
    // Runs after the ledger row with the operator and member, on the same query object.
    q.setSql(QStringLiteral("select p_Insert_MemberPackage(:v0, :v1)"));
    q.setParams({operatorName(), id});
    q.Open();
    if (!p.pay.card.isZero()) {
        // The card part comes off the balance only if the balance covers it; otherwise the
        // purchase is refused.
        q.setSql(QStringLiteral("update Member set Member_Money = Member_Money - :v0 "
                                "where Member_ID = :v1 and Member_Money >= :v0"));
        q.setParams({amount(p.pay.card), id});
        if (q.ExecSQL() != 1)
            throw SaveRefused(QStringLiteral("卡内金额小于储值卡收费，请重新输入！"), Info);
    }
    if (p.points != 0)
        points(id, QStringLiteral("套餐交费时积分"), p.points, 0);
    return accountId;
}

// ---- Package refund --------------------------------------------------------------------

int MemberMoneyStore::refundPackage(data::Tx &tx, const PackageRefund &r, Money *balance, QVector<PackageLine> *refunded)
{
    const QString id = r.memberId.trimmed();
    // Refused before the lock when nothing is marked.
    if (r.lines.isEmpty())
        throw SaveRefused(QStringLiteral("请选择要退费的项目！"), Info);
    Money stored;
    lockMember(id, &stored);
    TMyADOQuery q(m_db);
    // The window's lines, taken as they stand now; a line gone from the member is a change.
    q.setSql(QStringLiteral("select id from Member_Package where Member_ID = :v0 "
                            "and id = any(cast(:v1 as integer[])) order by id for update"));
    q.setParams({id, data::sql::intArray(r.lines.keys().toVector())});
    q.Open();
    // Counts the marked lines the member still has; fewer than marked means a line has gone since
    // the window read it.
    int found = 0;
    for (; !q.Eof(); q.Next())
        ++found;
    if (found != int(r.lines.size()))
        throw SaveRefused(QStringLiteral("退费项目已经改变，请重新选择！"), Info);

    // The lines as the list shows them, in its order: the ledger text and the receipt.
    q.setSql(QStringLiteral("select * from (%1) t where xzzt = 1 order by ord").arg(memberLinesSql(QString())));
    const QVariantList params = memberLinesParams(id, r.lines);
    // Parameters are set by index, because the list SQL uses v0 to v4 positionally.
    for (int i = 0; i < params.size(); ++i)
        q.setParam(QStringLiteral("v%1").arg(i), params[i]);
    q.Open();
    QVector<PackageLine> lines;
    Money total;
    for (; !q.Eof(); q.Next()) {
        PackageLine l = lineOf(q);
        l.left = q.FieldByName(QStringLiteral("Package_SYCS")).AsInteger();
        l.refund = q.FieldByName(QStringLiteral("Package_TFCS")).AsInteger();
        l.ticked = true;
        // Each line's total is recomputed from its unit price and refund count, for example 50 × 3
        // = 150; the sum must equal the total the window showed, to the cent.
        l.total = l.price * l.refund;
        total += l.total;
        lines << l;
    }
    if (total != r.shownTotal)
        throw SaveRefused(QStringLiteral("退费项目已经改变，请重新选择！"), Info);
    // The amount refunded may be anything from 0 up to that recomputed total.
    checkRefundAmount(r.amount, total);

    QString nr = QStringLiteral("退回金额：") + r.amountText + CR;
    for (const PackageLine &l : lines)
        nr += QStringLiteral("退回次数：") + QString::number(l.refund) + CR;

    data::ledger::Row l = ledgerRow(id);
    l.amounts.due = -r.pay.due;
    l.amounts.received = -r.pay.received;
    l.amounts.discount = -r.pay.discount;
    l.bz = QStringLiteral("套餐退费;") + r.remark;
    l.packageMoney = -r.amount;
    l.amounts.netCash = -r.pay.netCash;
    l.amounts.credit = -r.pay.credit;
    l.amounts.voucher = -r.pay.voucher;
    l.nr = nr;
    // Points go in negated, and the points entry below deducts them.
    l.consumptionIntegral = -r.points;
    const int accountId = data::ledger::insert(tx, l, m_db);

    // Each line by the count its window marked, only while the line still holds it.
    q.setSql(QStringLiteral("update Member_Package p set Package_SYCS = p.Package_SYCS - k.n "
                            "from unnest(cast(:v0 as integer[]), cast(:v1 as integer[])) as k(id, n) "
                            "where p.id = k.id and p.Package_SYCS >= k.n"));
    q.setParams({data::sql::intArray(r.lines.keys().toVector()), data::sql::intArray(r.lines.values().toVector())});
    // Every marked line must still hold its count; one short line makes the count lower than the
    // number of lines and refuses.
    if (q.ExecSQL() != int(r.lines.size()))
        throw SaveRefused(QStringLiteral("退回次数不能大于可用次数！"), Prompt);
    if (r.points != 0)
        points(id, QStringLiteral("套餐退费时积分"), 0, r.points);
    if (balance)
        *balance = stored;
    if (refunded)
        *refunded = lines;
    return accountId;
}

// ---- Debt repayment --------------------------------------------------------------------

void MemberMoneyStore::repaidCommission(int accountId, Money part, const QString &memberId)
{
    // One commission still owed on the repaid row: QK_zt picks the commission kind, and left is
    // the unpaid amount.
    struct Pending {
        int id;
        QString staff, itemId, itemName;
        int kind;
        Money left;
    };
    QVector<Pending> pending;
    TMyADOQuery q(m_db);
    q.setSql(QStringLiteral("select id, Staff_Name, T_ID, T_Name, QK_zt, qk_je from StaffTC_QK "
                            "where Account_ID = :v0 order by id for update"));
    q.setParams({accountId});
    q.Open();
    for (; !q.Eof(); q.Next())
        pending.push_back({q.Fields(0).AsInteger(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                           q.Fields(3).AsString(), q.Fields(4).AsInteger(), q.Fields(5).AsMoney()});
    // Only one or two owed rows are handled; none or more than two books no commission.
    if (pending.isEmpty() || pending.size() > 2)
        return;

    // Looks up the commission for the amount x; QK_zt 0 looks it up as a card-type item, any other
    // value as a package. No row or a zero commission writes nothing and returns false.
    auto pay = [&](const Pending &row, Money x) {
        TMyADOQuery c(m_db);
        c.setSql(QStringLiteral("select * from p_Select_StaffTC(:v0, :v1, :v2, :v3)"));
        c.setParams({row.staff, row.itemId,
                     data::kindCode(row.kind == 0 ? data::CommissionItemKind::CardType
                                                  : data::CommissionItemKind::Package),
                     amount(x)});
        c.Open();
        if (c.Eof())
            return false;
        const Money commission = c.Fields(0).AsMoney();
        if (commission.isZero())
            return false;
        // A fixed commission was paid in full when the item was sold.
        const Money paid = c.Fields(2).AsInteger() == 1 ? commission : Money();
        commissionRow(row.staff, row.itemId, row.itemName, paid, QStringLiteral("还款时提成;") + c.Fields(1).AsString(),
                      x, memberId);
        return true;
    };

    // With a single owed row the whole part goes to it.
    if (pending.size() == 1) {
        pay(pending[0], part);
        return;
    }
    // With two rows the part fills the first row's owed amount, then the second's: part 500
    // against 300 and 400 gives 300 and 200.
    const Money x1 = std::min(part, pending[0].left);
    const Money x2 = std::min(part - x1, pending[1].left);
    const Money xs[2] = {x1, x2};
    for (int i = 0; i < 2; ++i) {
        if (!pay(pending[i], xs[i]))
            continue;
        // The owed amount is reduced only for a row whose commission was booked.
        q.setSql(QStringLiteral("update StaffTC_QK set qk_je = qk_je - :v0 where id = :v1"));
        q.setParams({amount(xs[i]), pending[i].id});
        q.ExecSQL();
    }
}

void MemberMoneyStore::repay(data::Tx &tx, const Repayment &r)
{
    const QString id = r.memberId.trimmed();
    Money stored;
    lockMember(id, &stored);
    struct Row {
        int id;
        Money debt;
    };
    QVector<Row> rows;
    QSet<int> ticked;
    Money total;
    TMyADOQuery q(m_db);
    // The rows this window ticked, as they stand under the lock: the walk books only these.
    q.setSql(QStringLiteral("select id, YS - SS - YH from Member_Account where Member_ID = :v0 "
                            "and id = any(cast(:v1 as integer[])) and YS - SS - YH > 0 and Consumption_ZT <> 0 "
                            "order by Date_Time, id for update"));
    // Only rows still owing and not of Consumption_ZT 0 come back, so a ticked row already settled
    // is missing from ticked.
    q.setParams({id, data::sql::intArray(r.rows.values().toVector())});
    q.Open();
    for (; !q.Eof(); q.Next()) {
        rows.push_back({q.Fields(0).AsInteger(), q.Fields(1).AsMoney()});
        ticked.insert(rows.back().id);
        total += rows.back().debt;
    }
    // Checked after the query, so the refusal message decides nothing about what was locked.
    if (r.rows.isEmpty())
        throw SaveRefused(QStringLiteral("请选择要还款的记录！"), Info);
    // A row repaid or changed since the window read it: the operator looks again.
    if (ticked != r.rows || total != r.shownTotal)
        throw SaveRefused(QStringLiteral("欠款记录已经改变，请重新选择！"), Info);
    // The card part is checked against the locked balance here and again by the guarded member
    // update at the end.
    if (r.pay.card > stored)
        throw SaveRefused(QStringLiteral("卡内金额小于储值卡收费，请重新输入！"), Info);

    // What is left of each tender, used up in a fixed order so that a row's tender
    // columns add up to what the row received.
    Money tenders[4] = {r.pay.netCash, r.pay.card, r.pay.credit, r.pay.voucher};
    Money leftDiscount = r.pay.discount;
    Money leftReceived = r.pay.received;
    // Example: debts 100 then 80, discount 30, received 150 as cash 100 and card 50. Row one gets
    // YH 30 and SS 70, all cash, leaving cash 30. Row two gets SS 80 as cash 30 and card 50, then
    // the walk stops.
    for (const Row &row : rows) {
        const Money q_ = row.debt;
        // A discount larger than the debt settles the row by discount alone and carries the
        // remainder to the next row.
        if (leftDiscount > q_) {
            q.setSql(QStringLiteral("update Member_Account set YH = YH + :v0 where id = :v1 and YS - SS - YH >= :v0"));
            q.setParams({amount(q_), row.id});
            if (q.ExecSQL() != 1)
                throw SaveRefused(QStringLiteral("欠款记录已经改变，请重新选择！"), Info);
            leftDiscount -= q_;
        } else {
            Money part;
            if (leftReceived > q_ - leftDiscount) {
                part = q_ - leftDiscount;
                leftReceived -= part;
            } else {
                part = leftReceived;
                leftReceived = Money();
            }
            Money split[4];
            Money rest = part;
            // Tenders are used in order cash, card, credit, voucher, and a negative tender is
            // treated as 0.
            for (int t = 0; t < 4 && rest > Money(); ++t) {
                const Money take = std::min(rest, std::max(tenders[t], Money()));
                split[t] = take;
                tenders[t] -= take;
                rest -= take;
            }
            split[0] += rest; // tenders that do not add up to the received amount: the rest counts as cash
            // The guard keeps the row from going below zero owing: discount plus part must not
            // exceed what the row still owes.
            q.setSql(QStringLiteral("update Member_Account set YH = YH + :v0, SS = SS + :v1, XJ = XJ + :v2, "
                                    "CZK = CZK + :v3, XYK = XYK + :v4, DJQ = DJQ + :v5 "
                                    "where id = :v6 and YS - SS - YH >= cast(:v0 as numeric) + cast(:v1 as numeric)"));
            q.setParams({amount(leftDiscount), amount(part), amount(split[0]), amount(split[1]), amount(split[2]),
                         amount(split[3]), row.id});
            if (q.ExecSQL() != 1)
                throw SaveRefused(QStringLiteral("欠款记录已经改变，请重新选择！"), Info);
            // A commission is settled only with ygtc 1 and only for the part actually received on
            // this row.
            if (r.ygtc == 1 && !part.isZero())
                repaidCommission(row.id, part, id);
            leftDiscount = Money();
        }
        // Rows after this point are left untouched; the received amount not spent on rows is
        // recorded only in the member totals below.
        if (leftReceived.isZero() && leftDiscount.isZero())
            break;
    }

    const data::Session &s = data::session();
    data::ledger::PaymentRecord record;
    record.memberId = id;
    record.dateTime = now();
    record.chainId = s.CurrentChainID;
    record.chainName = s.CurrentChainName;
    record.amounts = r.pay;
    record.bz = QStringLiteral("会员还款");
    record.operatorName = operatorName();
    record.nr = QStringLiteral("会员还款;");
    record.consumptionZt = 1;
    // Kind 3 is the repayment kind in paymentKindText and in historyQuery's CASE.
    record.fkZt = 3;
    data::ledger::insert(tx, record, m_db);
    // Member totals rise by the whole received amount and discount, and the card part comes off
    // the balance only if it is covered; otherwise the whole repayment refuses.
    q.setSql(QStringLiteral("update Member set Member_SS = coalesce(Member_SS, 0) + :v0, "
                            "Member_YH = coalesce(Member_YH, 0) + :v1, "
                            "Member_Money = coalesce(Member_Money, 0) - :v2 "
                            "where Member_ID = :v3 and coalesce(Member_Money, 0) >= :v2"));
    q.setParams({amount(r.pay.received), amount(r.pay.discount), amount(r.pay.card), id});
    if (q.ExecSQL() != 1)
        throw SaveRefused(QStringLiteral("卡内金额小于储值卡收费，请重新输入！"), Info);
}

// ---- Reads -----------------------------------------------------------------------------

QStringList MemberMoneyStore::cardTypes() const
{
    TMyADOQuery q(m_db);
    // Only card types with Card_zt 0, in ID order.
    q.setSql(QStringLiteral("select Card_Name from Card_Type where Card_zt = 0 order by ID"));
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.Fields(0).AsString();
    return out;
}

QVector<QPair<QString, QString>> MemberMoneyStore::packages() const
{
    TMyADOQuery q(m_db);
    // Pairs of package id and name for packages with Package_zt 0, in id order.
    q.setSql(QStringLiteral("select Package_ID, Package_Name from Package where Package_zt = 0 order by Package_ID"));
    q.Open();
    QVector<QPair<QString, QString>> out;
    for (; !q.Eof(); q.Next())
        out.push_back({q.Fields(0).AsString(), q.Fields(1).AsString()});
    return out;
}

QStringList MemberMoneyStore::advisers() const
{
    TMyADOQuery q(m_db);
    // A null branch on staff reads as '', so a session with an empty branch lists staff with no
    // branch.
    q.setSql(QStringLiteral("select Staff_Name from Staff where coalesce(Chain_ID, '') = :v0 and Staff_zt = 0 "
                            "order by Staff_ID"));
    q.setParams({data::session().CurrentChainID});
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.Fields(0).AsString();
    return out;
}

Money MemberMoneyStore::balance(const QString &memberId) const
{
    TMyADOQuery q(m_db);
    // An unknown member gives 0 rather than a refusal; no lock is taken.
    q.setSql(QStringLiteral("select coalesce(Member_Money, 0) from Member where Member_ID = :v0"));
    q.setParams({memberId.trimmed()});
    q.Open();
    return q.Eof() ? Money() : q.Fields(0).AsMoney();
}

MemberMoneyStore::Figures MemberMoneyStore::figures(const QString &memberId) const
{
    TMyADOQuery q(m_db);
    q.setSql(QStringLiteral("select coalesce(Member_Money, 0), coalesce(Member_Integral, 0), "
                            "coalesce(Member_xfje, 0) from Member where Member_ID = :v0"));
    q.setParams({memberId.trimmed()});
    q.Open();
    Figures f;
    // An unknown member leaves all three figures at their defaults.
    if (!q.Eof()) {
        f.balance = q.Fields(0).AsMoney();
        f.points = q.Fields(1).AsLargeInt();
        f.spent = q.Fields(2).AsMoney();
    }
    return f;
}

// ---- Work list -------------------------------------------------------------------------

void MemberMoneyStore::fillWorkList(int index, const QString &packageId)
{
    TMyADOQuery q(m_db);
    // Filling is done by p_T_Insert_Package under this operator's name; workListQuery and
    // workLines read the rows back by that name.
    q.setSql(QStringLiteral("select p_T_Insert_Package(:v0, :v1, :v2)"));
    q.setParams({operatorName(), index, packageId});
    q.Open();
}

void MemberMoneyStore::removeWorkLine(int id)
{
    TMyADOQuery q(m_db);
    // Limited to the operator's own rows, so an id from another operator's list deletes nothing.
    q.setSql(QStringLiteral("delete from T_Insert_Package where id = :v0 and U_Name = :v1"));
    q.setParams({id, operatorName()});
    q.ExecSQL();
}

ListQuery MemberMoneyStore::workListQuery() const
{
    ListQuery q;
    // Same shape and ord rule as the member lines, but from the scratch table, with zje taken from
    // the full count rather than the count left.
    q.sql = QStringLiteral(
        "select t.id, t.S_ID as s_id, s.S_Name as s_name, s.S_Price as s_price, t.Package_CS, t.Package_DJ, "
        "t.Package_CS * t.Package_DJ as zje, t.Package_ZQ, t.BZ, s.Services_Lb as lb, t.Package_LX, "
        "t.id::bigint as ord from T_Insert_Package t join Services s on s.S_ID = t.S_ID "
        "where t.U_Name = :v0 and coalesce(t.Package_LX, 0) = :v1 "
        "union all "
        "select t.id, t.S_ID, p.P_Name, p.P_S_Price, t.Package_CS, t.Package_DJ, t.Package_CS * t.Package_DJ, "
        "t.Package_ZQ, t.BZ, p.Product_Lb, t.Package_LX, t.id::bigint + 10000000000 "
        "from T_Insert_Package t join Product p on p.P_ID = t.S_ID where t.U_Name = :v0 and t.Package_LX = :v2");
    // Order must match v0 to v2 in the SQL above.
    q.params = {operatorName(), data::kindCode(data::PackageLineKind::Service),
                data::kindCode(data::PackageLineKind::Product)};
    q.key = QStringLiteral("id");
    q.order = QStringLiteral("ord");
    return q;
}

QVector<PackageLine> MemberMoneyStore::workLines() const
{
    const ListQuery l = workListQuery();
    TMyADOQuery q(m_db);
    q.setSql(QStringLiteral("select * from (%1) t order by ord").arg(l.sql));
    // Binds the list's three parameters as they are; lines come back in ord order.
    q.setParams({l.params.value(0), l.params.value(1), l.params.value(2)});
    q.Open();
    QVector<PackageLine> out;
    for (; !q.Eof(); q.Next())
        out.push_back(lineOf(q));
    return out;
}

Money MemberMoneyStore::packagePrice(const QString &cardName, const QString &packageId, const QDate &day) const
{
    TMyADOQuery q(m_db);
    q.setSql(QStringLiteral("select * from p_Select_PackageMoney(:v0, :v1, :v2, :v3)"));
    q.setParams({cardName, packageId, day.toString(QStringLiteral("yyyy-MM-dd")),
                 data::kindCode(data::PromotionItemKind::Package)});
    q.Open();
    // No price row gives 0.
    return q.Eof() ? Money() : q.Fields(0).AsMoney();
}

ListQuery MemberMoneyStore::memberServicesQuery(const QString &memberId) const
{
    ListQuery q;
    // Services only, with no product half and no ord, so product lines of the member never appear
    // here.
    q.sql = QStringLiteral("select m.id, m.S_id, s.S_Name as s_name, s.S_Price as s_price, m.Package_CS, "
                           "m.Package_DJ, m.Package_SYCS * m.Package_DJ as zje, m.Package_SYCS, m.Package_ZQ, m.BZ, "
                           "s.Services_Lb as lb from Member_Package m join Services s on s.S_ID = m.S_id "
                           "where m.Member_ID = :v0");
    q.params = {memberId.trimmed()};
    q.key = QStringLiteral("id");
    return q;
}

// ---- Refund lines ----------------------------------------------------------------------

Money MemberMoneyStore::refundTotal(const QString &memberId, const RefundMarks &marks) const
{
    TMyADOQuery q(m_db);
    // Sums count × unit price over the marked lines that belong to this member; no marks gives 0
    // through coalesce.
    q.setSql(QStringLiteral("select coalesce(sum(k.n * m.Package_DJ), 0) from Member_Package m "
                            "join unnest(cast(:v0 as integer[]), cast(:v1 as integer[])) as k(id, n) on k.id = m.id "
                            "where m.Member_ID = :v2"));
    q.setParams({data::sql::intArray(marks.keys().toVector()), data::sql::intArray(marks.values().toVector()),
                 memberId.trimmed()});
    q.Open();
    return q.Fields(0).AsMoney();
}

ListQuery MemberMoneyStore::refundLinesQuery(const QString &memberId, const RefundMarks &marks) const
{
    // The extra condition goes into both halves, hiding lines with no uses left.
    return {memberLinesSql(QStringLiteral(" and m.Package_SYCS <> 0")), memberLinesParams(memberId.trimmed(), marks),
            QStringLiteral("id"), QStringLiteral("ord")};
}

ListQuery MemberMoneyStore::packageLinesQuery(const QString &memberId) const
{
    // No marks, so every line shows xzzt 0 and refund count 0.
    return {memberLinesSql(QString()), memberLinesParams(memberId.trimmed()), QStringLiteral("id"),
            QStringLiteral("ord")};
}

// ---- Repayment rows --------------------------------------------------------------------

namespace {
// The rows a repayment lists and books: still owing, not a plain record; the member is the
// parameter named.
QString repayRows(const char *member = "v0")
{
    // The parameter name is passed in so repayRowsQuery can put the member at v1 while v0 holds
    // the ticked ids.
    return QStringLiteral("Member_ID = :%1 and YS - SS - YH > 0 and Consumption_ZT <> 0").arg(QLatin1String(member));
}
} // namespace

QSet<int> MemberMoneyStore::repayRowIds(const QString &memberId) const
{
    TMyADOQuery q(m_db);
    // Same filter as the repayment walk, so the ids listed are the ones repay accepts.
    q.setSql(QStringLiteral("select id from Member_Account where %1").arg(repayRows()));
    q.setParams({memberId.trimmed()});
    q.Open();
    QSet<int> rows;
    for (; !q.Eof(); q.Next())
        rows.insert(q.Fields(0).AsInteger());
    return rows;
}

Money MemberMoneyStore::pickedTotal(const QString &memberId, const QSet<int> &rows) const
{
    TMyADOQuery q(m_db);
    q.setSql(QStringLiteral("select coalesce(sum(YS - SS - YH), 0) from Member_Account where %1 "
                            "and id = any(cast(:v1 as integer[]))")
                 .arg(repayRows()));
    q.setParams({memberId.trimmed(), data::sql::intArray(rows.values().toVector())});
    q.Open();
    // A sum over no rows is 0 through coalesce; ticked ids that no longer qualify add nothing.
    return q.Fields(0).AsMoney();
}

ListQuery MemberMoneyStore::repayRowsQuery(const QString &memberId, const QSet<int> &ticked) const
{
    ListQuery q;
    // The parameters in the order they appear, as a list binds them.
    q.sql = QStringLiteral("select id, Date_Time, YS, SS, YH, YS - SS - YH as qk, BZ, NR, "
                           "case when id = any(cast(:v0 as integer[])) then 1 else 0 end as hkzt, XJ, CZK, XYK, DJQ, "
                           "Date_Time || '|' || lpad(id::text, 12, '0') as ord from Member_Account where %1")
                .arg(repayRows("v1"));
    q.params = {data::sql::intArray(ticked.values().toVector()), memberId.trimmed()};
    q.key = QStringLiteral("id");
    q.order = QStringLiteral("ord");
    return q;
}

ListQuery MemberMoneyStore::debtRecordsQuery(const QString &memberId) const
{
    ListQuery q;
    // Settled rows are included; rk = -id lists the highest id first.
    q.sql = QStringLiteral("select -id as rk, id, Date_Time, YS, SS, YH, YS - SS - YH as qk, BZ, NR, XJ, CZK, XYK, "
                           "DJQ from Member_Account where Member_ID = :v0 and Consumption_ZT <> 0");
    q.params = {memberId.trimmed()};
    q.key = QStringLiteral("id");
    q.order = QStringLiteral("rk");
    return q;
}

// ---- Hub lists -------------------------------------------------------------------------

ListQuery MemberMoneyStore::debtorQuery(const QString &cardType, const QString &search, bool onlyDebtors) const
{
    ListQuery q;
    // The debt figure is worked out in the subquery so the outer where can filter on the alias;
    // blank member ids are left out.
    q.sql = QStringLiteral("select * from (select %1, coalesce(Member_YS, 0) - coalesce(Member_SS, 0) - "
                           "coalesce(Member_YH, 0) as qkje, Member_YS, Member_SS, Member_YH from Member "
                           "where coalesce(Member_ID, '') <> '') m where true")
                .arg(QLatin1String(MemberColumns));
    if (onlyDebtors)
        q.sql += QStringLiteral(" and qkje > 0");
    filterMembers(q, cardType, search);
    q.key = QStringLiteral("Member_ID");
    return q;
}

ListQuery MemberMoneyStore::payMemberQuery(const QString &cardType, const QString &search) const
{
    ListQuery q;
    // Only members with Member_zt 0 or null, and no blank ids.
    q.sql = QStringLiteral("select %1 from Member where coalesce(Member_zt, 0) = 0 and coalesce(Member_ID, '') <> ''")
                .arg(QLatin1String(MemberColumns));
    filterMembers(q, cardType, search);
    q.key = QStringLiteral("Member_ID");
    return q;
}

ListQuery MemberMoneyStore::historyQuery(const QDate &from, const QDate &to, const QString &search, int kind) const
{
    ListQuery q;
    // Reads payment records whose first ten characters of Date_Time fall between the two days,
    // comparing them as text.
    q.sql = QStringLiteral(
        "select -f.id as rk, f.id, f.Member_ID, m.Member_Name, m.Member_Tel, f.Date_Time, f.SS, f.YH, f.DJ_ID, f.BZ, "
        "f.U_Name, f.Chain_Name, f.NR, f.Fk_zt, case f.Fk_zt when 0 then '储值卡交费' when 1 then '套餐交费' "
        "when 2 then '消费时交费' when 3 then '会员还款' when 4 then '储值卡退费' when 5 then '套餐退费' "
        "else '其它交费' end as Fk_nr, f.XJ, f.CZK, f.DJQ, f.XYK "
        "from Member_Account_FKJL f left join Member m on m.Member_ID = f.Member_ID "
        "where left(f.Date_Time, 10) between :v0 and :v1");
    q.params = {from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd"))};
    const QString branch = data::session().CurrentChainID;
    // The branch filter is skipped when the session branch is empty or "01".
    if (!branch.isEmpty() && branch != u"01") {
        // Each new placeholder takes the current parameter count as its index, so the numbering
        // stays v0, v1, v2 and so on.
        q.sql += QStringLiteral(" and f.Chain_ID = :v%1").arg(q.params.size());
        q.params << branch;
    }
    if (!search.trimmed().isEmpty()) {
        // One parameter is used for all four columns.
        q.sql += QStringLiteral(" and (f.Member_ID ilike :v%1 or m.Member_Name ilike :v%1 or "
                                "m.Member_Name_Code ilike :v%1 or m.Member_Skin ilike :v%1)")
                     .arg(q.params.size());
        q.params << data::containsPattern(search.trimmed());
    }
    if (kind > 0) {
        q.sql += QStringLiteral(" and f.Fk_zt = :v%1").arg(q.params.size());
        // kind is an index into paymentKindChoices: 0 adds no filter, and k filters Fk_zt k-1.
        q.params << kind - 1;
    }
    q.key = QStringLiteral("id");
    q.order = QStringLiteral("rk");
    return q;
}

} // namespace kv::members
