/*
 * Keeps the operator's bill in progress: its lines in T_Consumption and their commission lines in
 * T_StaffTC, keyed by operator name, kind and item (and by package row for a package use), plus
 * the member's package rows in Member_Package. The list functions return a ListQuery (statement,
 * parameters, key column) for a grid to open. sums and receiptLines run that same statement
 * directly through bindList. Commission lines start pending (T_Save 0) through addCommission, then
 * keepPending turns them kept (T_Save 1) or dropPending deletes them; reopenKept and copyKept
 * bring kept lines back for editing. Package picks live in the window and reach the rows only
 * through stagePicks inside a save.
 */
#include "pos/SaleStore.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "data/StoreSql.h"
#include "util/Captions.h"

namespace kv::pos::sale {

using data::ListQuery;
using data::SaveRefused;
using data::TMyADOQuery;
using data::sql::exec;

namespace {

// The caption every SaleRefused thrown here carries, next to its message and the key of the field
// to focus.
const QString kHint = ui::HintCaption;

// The start of a text as a LIKE pattern: its own %, _ and \ escaped.
QString prefixPattern(const QString &text)
{
    // The backslash is escaped first, so the backslashes added before % and _ are not doubled
    // again: "a_1" becomes "a\_1%", which ilike matches only at the start of a value.
    QString t = text;
    t.replace(u'\\', QStringLiteral("\\\\"));
    t.replace(u'%', QStringLiteral("\\%"));
    t.replace(u'_', QStringLiteral("\\_"));
    return t + u'%';
}

// A list's statement run on its own: its parameters in the order the text names them.
void bindList(TMyADOQuery &q, const ListQuery &l)
{
    // Pairs params[i] with the i-th name paramNames() returns and stops at the shorter list, so
    // the list's parameters must be laid out in the order its text names them; the wrapping
    // selects in sums and receiptLines add no parameters of their own.
    const QStringList names = q.paramNames();
    for (int i = 0; i < l.params.size() && i < names.size(); ++i)
        q.setParam(names[i], l.params[i]);
}

// The commission lines of an editor: those of its item, and of its package row.
QString ownerWhere(const LineOwner &o, QVariantList &params)
{
    // Overwrites params: v0 operator, v1 kind as int, v2 item. A package use adds v3, the package
    // row, so one item used from two package rows keeps two separate sets of commission lines. The
    // caller's statement must alias T_StaffTC as s.
    params = {o.op, int(o.kind), o.itemId};
    QString where = QStringLiteral("s.U_Name = :v0 and s.zt = :v1 and s.T_id = :v2");
    if (o.kind == PackageUse) {
        where += QStringLiteral(" and s.Member_Package_Id = :v3");
        params << o.packageRow;
    }
    return where;
}

// head must end where the owner's where clause can follow; tail goes after it, as copyKept's "
// order by s.id" does.
void execOwned(const QString &head, const QString &tail, const LineOwner &o)
{
    QVariantList params;
    const QString where = ownerWhere(o, params);
    exec(head + where + tail, params);
}

// Each name is followed by ';': ["A", "B"] gives "A;B;", and an empty list gives an empty text.
QString staffText(const QStringList &names)
{
    QString out;
    for (const QString &n : names)
        out += n + u';';
    return out;
}

} // namespace

// Deletes every work line and every commission line of the operator, whatever their kind, item or
// T_Save.
void clearWork(const QString &op)
{
    exec(QStringLiteral("delete from T_Consumption where U_Name = :v0"), {op});
    exec(QStringLiteral("delete from T_StaffTC where U_Name = :v0"), {op});
}

// The two statements join different item tables but give the same first ten columns, so
// receiptLines can read the name and list price by position; only the product statement adds
// P_Specification. zjf and tje are there for sums.
ListQuery lines(const QString &op, Kind kind)
{
    ListQuery q;
    if (kind == Service)
        q.sql = QStringLiteral(
            "select c.id, c.T_ID as t_id, s.S_Name as s_name, s.S_Price, c.dj, c.sl, c.dj * c.sl as zje, c.tcbz, "
            "c.sl * s.s_jfzt * s.s_jf as zjf, c.dj * s.s_jfzt * c.sl as tje "
            "from T_Consumption c join Services s on s.S_ID = c.T_ID where c.U_Name = :v0 and c.zt = :v1");
    else
        q.sql = QStringLiteral(
            "select c.id, c.T_ID as t_id, p.P_Name as p_name, p.P_S_Price, c.dj, c.sl, c.dj * c.sl as zje, c.tcbz, "
            "c.sl * p.p_jfzt * p.p_jf as zjf, c.dj * p.p_jfzt * c.sl as tje, p.P_Specification "
            "from T_Consumption c join Product p on p.P_ID = c.T_ID where c.U_Name = :v0 and c.zt = :v1");
    // Any kind other than Service reads the product statement with the product code.
    q.params = {op, data::kindCode(kind == Service ? Service : Product)};
    q.key = QStringLiteral("id");
    return q;
}

// Sums the list's own statement as a subquery, so the footer figures always match the lines shown.
// coalesce turns an empty bill into 0 rather than null. The three columns come back in LineSums
// order: amount, fixed points, fixed amount.
LineSums sums(const QString &op, Kind kind)
{
    const ListQuery l = lines(op, kind);
    TMyADOQuery q;
    q.setSql(QStringLiteral("select coalesce(sum(zje), 0), coalesce(sum(zjf), 0), coalesce(sum(tje), 0) from (") + l.sql +
             QStringLiteral(") x"));
    bindList(q, l);
    q.Open();
    return {q.Fields(0).AsMoney(), q.Fields(1).AsMoney(), q.Fields(2).AsMoney()};
}

// Only services with S_zt 0. One :v0 serves all three ilike tests, so one parameter is enough. The
// left join keeps a service with no category, whose category text is then empty.
ListQuery findServices(const QString &text)
{
    ListQuery q;
    q.sql = QStringLiteral(
        "select s.S_ID, s.S_Name, coalesce(l.NoteName, '') as lb, s.S_Price from Services s "
        "left join Services_Lb l on l.Child_Num = s.Services_Lb "
        "where s.S_zt = 0 and (s.S_ID ilike :v0 or s.S_Name ilike :v0 or s.S_Name_Code ilike :v0)");
    q.params = {data::containsPattern(text)};
    q.key = QStringLiteral("S_ID");
    return q;
}

// Stock is summed over the current branch; an empty CurrentChainID makes ":v0 = ''" true and sums
// every branch. The parameters follow the text's order: v0 branch, v1 pattern, which also matches
// the bar code P_TM.
ListQuery findProducts(const QString &text)
{
    const data::Session &s = data::session();
    ListQuery q;
    q.sql = QStringLiteral(
        "select p.P_ID, p.P_Name, coalesce(l.NoteName, '') as lb, p.P_S_Price, p.P_Specification, "
        "coalesce((select sum(k.P_SL) from Stock k where k.P_ID = p.P_ID and (:v0 = '' or k.Chain_ID = :v0)), 0) "
        "as P_SL from Product p left join Product_Lb l on l.Child_Num = p.Product_Lb "
        "where p.p_zt = 0 and (p.P_ID ilike :v1 or p.P_Name ilike :v1 or p.P_Name_Code ilike :v1 or p.P_TM ilike :v1)");
    q.params = {s.CurrentChainID, data::containsPattern(text)};
    q.key = QStringLiteral("P_ID");
    return q;
}

// The lowest id among the operator's lines of that item, or 0 when none exist. zt is compared with
// int(kind) here.
int lineOf(const QString &op, Kind kind, const QString &itemId)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select id from T_Consumption where U_Name = :v0 and zt = :v1 and T_ID = :v2 order by id"));
    q.setParams({op, int(kind), itemId});
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

// The line goes by its id, limited to the operator's own lines. Then every commission line of the
// item for that operator and kind goes too, pending or kept, from any package row.
void deleteLine(const QString &op, int id, Kind kind, const QString &itemId)
{
    exec(QStringLiteral("delete from T_Consumption where id = :v0 and U_Name = :v1"), {id, op});
    exec(QStringLiteral("delete from T_StaffTC where U_Name = :v0 and zt = :v1 and T_id = :v2"), {op, int(kind), itemId});
}

// The day is passed as "yyyy-MM-dd" text. With no row the result is a zero price, no promotion and
// a rate of 1. Otherwise fields 0, 1 and 2 fill price, promotion and rate in that order.
ItemPrice priceOf(Kind kind, const QString &cardType, const QString &itemId, const QDate &day)
{
    TMyADOQuery q;
    q.setSql(kind == Service ? QStringLiteral("select * from p_Select_ServicesMoney(:v0, :v1, :v2, :v3)")
                             : QStringLiteral("select * from p_Select_ProductMoney(:v0, :v1, :v2, :v3)"));
    q.setParams({cardType, itemId, day.toString(QStringLiteral("yyyy-MM-dd")),
                 data::kindCode(kind == Service ? data::PromotionItemKind::Service : data::PromotionItemKind::Product)});
    q.Open();
    if (q.Eof())
        return {Money(), QString(), Money::fromInt(1)};
    return {q.Fields(0).AsMoney(), q.Fields(1).AsString(), q.Fields(2).AsMoney()};
}

// Same branch rule as findProducts: an empty branch ID sums every branch, and with no stock row at
// all coalesce gives 0.
Money stockOf(const QString &productId)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select coalesce(sum(P_SL), 0) from Stock where P_ID = :v0 and (:v1 = '' or Chain_ID = :v1)"));
    q.setParams({productId, data::session().CurrentChainID});
    q.Open();
    return q.Fields(0).AsMoney();
}

namespace {
// The picks as three array parameters: rows, counts, staff texts.
struct PickArrays {
    // Array literals in text form, bound as the three parameters cast to integer[], integer[] and
    // text[].
    QString ids, used, staff;
};
// The three arrays are built in one loop, so they always have the same length and order: unnest
// pairs the i-th row id with the i-th count and staff text. With no picks all three are empty and
// no row joins.
PickArrays pickArrays(const QVector<PackagePick> &picks)
{
    QVector<int> ids, used;
    QStringList staff;
    for (const PackagePick &p : picks) {
        ids << p.id;
        used << p.used;
        staff << p.staff;
    }
    return {data::sql::intArray(ids), data::sql::intArray(used), data::sql::textArray(staff)};
}
} // namespace

// The package rows left-join the window's picks by row id. The pick columns (Package_XFCS, ygtc,
// xzzt) come from the picks, not from the row's stored columns, which other desks may be staging.
// Rows with Package_SYCS 0 are left out. The same unnest join fills %3 in both halves of the
// union.
ListQuery packages(const QString &memberId, const QVector<PackagePick> &picks)
{
    const PickArrays k = pickArrays(picks);
    const QString own = QStringLiteral(
        "left join unnest(cast(:v0 as integer[]), cast(:v1 as integer[]), cast(:v2 as text[])) as k(id, used, staff) "
        "on k.id = p.id ");
    // xzzt is 1 exactly when the window picked a nonzero count on the row. %1 takes the category
    // column of each half's item table.
    const QString picked = QStringLiteral(
        "coalesce(k.used, 0) as Package_XFCS, p.Package_ZQ, p.BZ, %1, coalesce(k.staff, '') as ygtc, p.Package_LX, "
        "case when coalesce(k.used, 0) <> 0 then 1 else 0 end as xzzt ");
    ListQuery q;
    q.sql = QStringLiteral(
                "select * from (select p.id, p.S_id as s_id, s.S_Name as s_name, s.S_Price as s_price, p.Package_CS, "
                "p.Package_DJ, p.Package_SYCS * p.Package_DJ as zje, p.Package_SYCS, %1"
                "from Member_Package p join Services s on s.S_ID = p.S_id %3"
                "where p.Package_LX = :v3 and p.Package_SYCS <> 0 and p.Member_ID = :v4 "
                "union all select p.id, p.S_id, r.P_Name, r.P_S_Price, p.Package_CS, p.Package_DJ, "
                "p.Package_SYCS * p.Package_DJ, p.Package_SYCS, %2"
                "from Member_Package p join Product r on r.P_ID = p.S_id %3"
                "where p.Package_LX = :v5 and p.Package_SYCS <> 0 and p.Member_ID = :v4) x")
                .arg(picked.arg(QStringLiteral("s.Services_Lb")), picked.arg(QStringLiteral("r.Product_Lb")), own);
    // Bound in the order the text first names them.
    const int service = data::kindCode(data::PackageLineKind::Service);
    // Service rows match v3 and product rows v5; v4, the member, is used by both halves.
    const int product = data::kindCode(data::PackageLineKind::Product);
    q.params = {k.ids, k.used, k.staff, service, memberId, product};
    q.key = QStringLiteral("id");
    return q;
}

// Each of the member's rows joins its own pick, if any, through m. A picked row takes the pick's
// count, staff and xzzt. A row not picked but still carrying staging is reset to 0, 0 and ''. Rows
// with neither are not updated at all.
void stagePicks(data::Tx &, const QString &memberId, const QVector<PackagePick> &picks)
{
    const PickArrays k = pickArrays(picks);
    // Rows neither picked nor staged are left alone; one staged by a save that never
    // cleared it (before picks stayed in their window) is cleared here too.
    TMyADOQuery q;
    q.setSql(QStringLiteral("update Member_Package p set xzzt = case when coalesce(k.used, 0) <> 0 then 1 else 0 end, "
                            "Package_XFCS = coalesce(k.used, 0), ygtc = coalesce(k.staff, '') "
                            "from Member_Package m left join unnest(cast(:v1 as integer[]), cast(:v2 as integer[]), "
                            "cast(:v3 as text[])) as k(id, used, staff) on k.id = m.id "
                            "where m.Member_ID = :v0 and p.id = m.id and (k.id is not null or m.xzzt <> 0 "
                            "or m.Package_XFCS <> 0 or coalesce(m.ygtc, '') <> '')"));
    // Bound by name because the text uses :v1 to :v3 before :v0, so binding by position would put
    // the member into the id array.
    q.setParam(QStringLiteral("v0"), memberId);
    q.setParam(QStringLiteral("v1"), k.ids);
    q.setParam(QStringLiteral("v2"), k.used);
    q.setParam(QStringLiteral("v3"), k.staff);
    q.ExecSQL();
}

// Updates only the member's rows that still carry staging, and resets all three pick columns.
void clearStagedPicks(data::Tx &, const QString &memberId)
{
    exec(QStringLiteral("update Member_Package set Package_XFCS = 0, xzzt = 0, ygtc = '' where Member_ID = :v0 "
                        "and (xzzt <> 0 or Package_XFCS <> 0 or coalesce(ygtc, '') <> '')"),
         {memberId});
}

// Ordered by c.id, so the receipt lists the lines in the order they were entered. Columns 2 and 3
// are read by position because their names differ between the service and the product statement.
QList<SaleLine> receiptLines(const QString &op, Kind kind)
{
    const ListQuery l = lines(op, kind);
    TMyADOQuery q;
    q.setSql(l.sql + QStringLiteral(" order by c.id"));
    bindList(q, l);
    q.Open();
    QList<SaleLine> out;
    for (; !q.Eof(); q.Next()) {
        SaleLine s;
        s.id = q.FieldByName(QStringLiteral("id")).AsString();
        s.itemId = q.FieldByName(QStringLiteral("t_id")).AsString();
        s.name = q.Fields(2).AsString();
        s.listPrice = q.Fields(3).AsMoney();
        s.price = q.FieldByName(QStringLiteral("dj")).AsMoney();
        s.count = q.FieldByName(QStringLiteral("sl")).AsMoney();
        s.total = q.FieldByName(QStringLiteral("zje")).AsMoney();
        s.staff = q.FieldByName(QStringLiteral("tcbz")).AsString();
        if (kind == Product)
            s.size = q.FieldByName(QStringLiteral("P_Specification")).AsString();
        out << s;
    }
    return out;
}

// The fields come in MemberNow's order (spent, points, balance). An unknown member gives all-zero
// defaults.
MemberNow memberNow(const QString &memberId)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select Member_xfje, Member_Integral, Member_Money from Member where Member_ID = :v0"));
    q.setParams({memberId});
    q.Open();
    if (q.Eof())
        return {};
    return {q.Fields(0).AsMoney(), q.Fields(1).AsLargeInt(), q.Fields(2).AsMoney()};
}

// A starts-with match through prefixPattern, unlike the contains match of the item searches. Only
// staff of the current branch with Staff_zt 0 are found.
ListQuery findStaff(const QString &prefix)
{
    ListQuery q;
    q.sql = QStringLiteral("select Staff_ID, Staff_Name, Staff_LB from Staff where Chain_ID = :v0 and Staff_zt = 0 and "
                           "(Staff_ID ilike :v1 or Staff_Name ilike :v1 or Staff_Name_Code ilike :v1)");
    q.params = {data::session().CurrentChainID, prefixPattern(prefix)};
    q.key = QStringLiteral("Staff_ID");
    return q;
}

// Staff are matched by name; when several share a name, the one with the lowest Staff_ID is used.
// Type 1 takes Deduct_Proportion, type 2 takes Deduct_Money, and any other type returns with a
// zero value. With no staff row, or no row from the function, the result is nullopt.
std::optional<Commission> commissionOf(const QString &staffName, const QString &itemId, Kind kind)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select d.Deduct_Type, d.Deduct_Proportion, d.Deduct_Money from Staff s "
                            "cross join lateral p_Select_Stafftc_Hyxf(s.Staff_LB, :v1, :v2) d "
                            "where s.Staff_Name = :v0 order by s.Staff_ID limit 1"));
    q.setParam(QStringLiteral("v0"), staffName);
    q.setParam(QStringLiteral("v1"), itemId);
    q.setParam(QStringLiteral("v2"), data::kindCode(kind == Product ? data::CommissionItemKind::Product
                                                                   : data::CommissionItemKind::Service));
    q.Open();
    if (q.Eof())
        return std::nullopt;
    const int type = q.Fields(0).AsInteger();
    if (type == 1)
        return Commission{1, q.Fields(1).AsMoney()};
    if (type == 2)
        return Commission{2, q.Fields(2).AsMoney()};
    return Commission{type, Money()};
}

// ownerWhere writes straight into q.params, so the list's parameters are exactly the owner's v0 to
// v2 (or v3).
ListQuery pendingCommission(const LineOwner &o)
{
    ListQuery q;
    q.sql = QStringLiteral("select s.id, s.Staff_name, s.bz, s.tcbl, s.tcje from T_StaffTC s where s.T_Save = 0 and ") +
            ownerWhere(o, q.params);
    q.key = QStringLiteral("id");
    return q;
}

// Binds v0, v1 … by index, matching how ownerWhere numbers them. Reading in id order keeps
// staffText's names in the order they were added.
QStringList pendingStaff(const LineOwner &o)
{
    const ListQuery l = pendingCommission(o);
    TMyADOQuery q;
    q.setSql(l.sql + QStringLiteral(" order by s.id"));
    for (int i = 0; i < l.params.size(); ++i)
        q.setParam(QStringLiteral("v%1").arg(i), l.params[i]);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.FieldByName(QStringLiteral("Staff_name")).AsString();
    return out;
}

// The checks run in order: empty name, name already among the pending lines (kept lines are not
// checked), then no staff member of that name. The first that fails throws, before anything is
// written.
void addCommission(const LineOwner &o, const QString &staff, Money value, bool rate, const QString &caption)
{
    if (staff.isEmpty())
        throw SaveRefused(QStringLiteral("服务员工不能为空，请重新输入！"), kHint, field::Staff);
    if (pendingStaff(o).contains(staff))
        throw SaveRefused(QStringLiteral("该员工已经添加过提成，请重新输入！"), kHint, field::Staff);
    TMyADOQuery q;
    q.setSql(QStringLiteral("select count(*) from Staff where Staff_Name = :v0"));
    q.setParams({staff});
    q.Open();
    if (q.Fields(0).AsInteger() == 0)
        throw SaveRefused(QStringLiteral("服务员工输入有误，请重新输入！"), kHint, field::Staff);
    // The query object is reused: the count query is replaced by the insert.
    q.setSql(QStringLiteral("insert into T_StaffTC (Staff_name, T_id, zt, tclx, tcbl, tcje, bz, T_Save, U_Name, "
                            "Member_Package_Id) values (:v0, :v1, :v2, :v3, cast(:v4 as numeric), "
                            "cast(:v5 as numeric), :v6, 0, :v7, :v8)"));
    // tclx is 1 for a rate and 2 for an amount. The other figure is stored as "0", so a 5 rate
    // gives tcbl 5, tcje 0 and a bz of caption, the value's edit text and "%". Member_Package_Id
    // is a typed null unless the owner is a package use.
    q.setParams({staff, o.itemId, int(o.kind), rate ? 1 : 2, rate ? value.toString() : QStringLiteral("0"),
                 rate ? QStringLiteral("0") : value.toString(),
                 caption + value.toEditText() + (rate ? QStringLiteral("%") : QStringLiteral("元")), o.op,
                 o.kind == PackageUse ? QVariant(o.packageRow) : QVariant(QMetaType(QMetaType::Int))});
    q.ExecSQL();
}

// By id alone, whatever the operator or T_Save of the line.
void deleteCommission(int id)
{
    exec(QStringLiteral("delete from T_StaffTC where id = :v0"), {id});
}

void dropPending(const LineOwner &o)
{
    // Only pending lines of this owner; its kept lines stay.
    execOwned(QStringLiteral("delete from T_StaffTC s where s.T_Save = 0 and "), QString(), o);
}

void keepPending(const LineOwner &o)
{
    // Makes the owner's pending lines kept. Lines already kept stay as they are, so callers that
    // replace them delete them first, as savePackageUse does.
    execOwned(QStringLiteral("update T_StaffTC s set T_Save = 1 where s.T_Save = 0 and "), QString(), o);
}

void reopenKept(const LineOwner &o)
{
    // The reverse of keepPending for this owner.
    execOwned(QStringLiteral("update T_StaffTC s set T_Save = 0 where s.T_Save = 1 and "), QString(), o);
}

void copyKept(const LineOwner &o)
{
    // New T_Save 0 rows copy every kept line in id order, while the kept ones stay until
    // savePackageUse deletes them. If the editor is cancelled, dropPending removes only the
    // copies.
    execOwned(QStringLiteral("insert into T_StaffTC (Staff_name, T_id, zt, tclx, tcbl, tcje, bz, T_Save, U_Name, "
                             "Member_Package_Id) select s.Staff_name, s.T_id, s.zt, s.tclx, s.tcbl, s.tcje, s.bz, 0, "
                             "s.U_Name, s.Member_Package_Id from T_StaffTC s where s.T_Save = 1 and "),
              QStringLiteral(" order by s.id"), o);
}

void saveLine(const LineOwner &o, const LineInput &line, bool allowBelowStock)
{
    // Only products, and only when selling below stock is not allowed. The count is compared with
    // stockOf, which counts the current branch (or every branch when no branch is set).
    if (o.kind == Product && !allowBelowStock && stockOf(line.itemId) < line.count)
        throw SaveRefused(QStringLiteral("销售数量大于库存数量，请重新输入！"), kHint, field::Count);
    // The staff text is read from the pending commission before the line is written, and is stored
    // with the line.
    const QString staff = staffText(pendingStaff(o));
    TMyADOQuery q;
    q.setSql(QStringLiteral("select p_Inset_T_Consumption(:v0, :v1, cast(:v2 as numeric), cast(:v3 as numeric), "
                            ":v4, :v5, :v6, :v7)"));
    // Price and count go as text cast to numeric, so the exact decimals reach the database.
    // line.id of 0 adds a line.
    q.setParams({line.itemId, int(o.kind), line.price.toString(), line.count.toString(), staff, o.op, line.id,
                 line.name});
    q.Open();
}

namespace {
// The member of a package row first, as every save of a member's rows takes it, then the
// row: a pick takes no more than the row has left now, whatever the window was shown.
int lockedUsesLeft(int rowId)
{
    // Locks the member before the package row, the same order each save of the member's rows
    // takes, and returns the row's Package_SYCS, or 0 when the row is gone.
    exec(QStringLiteral("select 1 from Member m join Member_Package p on p.Member_ID = m.Member_ID "
                        "where p.id = :v0 for update of m"),
         {rowId});
    TMyADOQuery q;
    q.setSql(QStringLiteral("select Package_SYCS from Member_Package where id = :v0 for update"));
    q.setParams({rowId});
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}
} // namespace

PackagePick savePackageUse(data::Tx &, const LineOwner &o, int count, int remaining)
{
    // Refused when the count exceeds either the figure the window showed or the locked figure now.
    // If the window showed 3 and another desk has since used 2, the locked figure is 1, so a count
    // of 2 is refused.
    if (count > remaining || count > lockedUsesLeft(o.packageRow))
        throw SaveRefused(QStringLiteral("消费次数大于剩余次数，请重新输入！"), kHint, field::Count);
    // The staff text must be read while the lines are still pending: after keepPending below they
    // are kept and pendingStaff no longer sees them.
    const PackagePick pick{o.packageRow, count, staffText(pendingStaff(o))};
    // The row's earlier kept lines are deleted first, so the pending ones replace them rather than
    // being added to them.
    execOwned(QStringLiteral("delete from T_StaffTC s where s.T_Save = 1 and "), QString(), o);
    keepPending(o);
    return pick;
}

PackagePick saveProductPackage(data::Tx &, int rowId, int count, int remaining)
{
    // The same two-way check as savePackageUse, with no commission lines: the pick carries an
    // empty staff text.
    if (remaining < count || lockedUsesLeft(rowId) < count)
        throw SaveRefused(QStringLiteral("消费数量大于剩余数量！"), kHint, field::Count);
    return PackagePick{rowId, count, QString()};
}

} // namespace kv::pos::sale
