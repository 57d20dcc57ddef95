/*
 * Reads and writes commission schemes per item and staff category. One column list and one lateral
 * join build the browser rows. They serve the list query, the typed read and the staging copy. The
 * operator first stages copies of those rows into T_Deduct_Program and edits them there. The saves
 * then take the scheme table's lock and pass either one uniform value or the operator's work rows
 * to a stored procedure.
 */
#include "catalogue/CommissionStore.h"
#include "data/StoreSql.h"
#include "data/SavePattern.h"
#include "data/TMyADOQuery.h"

namespace kv::catalogue::commission {

using data::TMyADOQuery;
namespace sql = data::sql;

namespace {
// The browser's columns of one category, from the category l and its row d.
const char kRowColumns[] =
    "l.id, l.Staff_LB, "
    "case coalesce(d.Deduct_Type, 0) when 1 then '按比例提成' when 2 then '按固定金额提成' else '不提成' end as tclx, "
    "trim_scale(case when coalesce(d.Deduct_Type, 0) = 0 then 0 else coalesce(d.Deduct_Proportion, 0) end) as tcbl, "
    "case when coalesce(d.Deduct_Type, 0) = 0 then 0 else coalesce(d.Deduct_Money, 0) end as tcje, "
    "case when coalesce(d.Deduct_Type, 0) = 0 then '不提成' else coalesce(d.Deduct_bz, '') end as bz, "
    "coalesce(d.Deduct_zt, 0) as D_ZT, coalesce(d.Deduct_Type, 0) as D_Type";
// Takes at most one row per category, the lowest id, whose zt equals the kind (:v0) and whose T_ID
// equals the item code (:v1). The left join keeps categories with none.
const char kRowSource[] = "from Staff_LB l left join lateral (select * from Deduct_Program p where p.Staff_LB = l.Staff_LB "
                          "and p.zt = :v0 and p.T_ID = :v1 order by p.id limit 1) d on true";
} // namespace

// The index of each choice is its type code: 0 none, 1 percent, 2 fixed.
QStringList typeChoices()
{
    return {QStringLiteral("不提成"), QStringLiteral("按比例提成(%)"), QStringLiteral("按固定金额提成")};
}

// Both values are in Money units, so their product carries the scale twice. Dividing by Scale ×
// 100 gives units of v × price / 100. Example: v = 12.5 and price = 80 give 10. __int128 keeps the
// product from overflowing int64. C++ division truncates toward zero, so adding or subtracting
// half the divisor first rounds half away from zero, for negatives too.
Money percentOf(Money v, Money price)
{
    const __int128 n = static_cast<__int128>(v.units()) * price.units();
    const __int128 d = static_cast<__int128>(Money::Scale) * 100;
    const __int128 q = (n >= 0 ? n + d / 2 : n - d / 2) / d; // half away from zero
    return Money::fromUnits(static_cast<int64_t>(q));
}

// Example: type 1 with the value reading 10 and list price 250 gives proportion 10, money 25 and a
// description ending "10%". Any type other than 1 or 2 falls to None with zero amounts.
CommissionValues values(int type, const QString &typed, Money listPrice)
{
    CommissionValues out;
    const QString text = schemes::typedValue(typed);
    const Money v = Money::fromText(text);
    switch (type) {
    case 1:
        out.type = CommissionType::Percent;
        out.proportion = v;
        out.money = percentOf(v, listPrice);
        out.bz = QStringLiteral("按比例提成，提成比例") + text + u'%';
        break;
    case 2:
        out.type = CommissionType::Fixed;
        out.money = v;
        out.bz = QStringLiteral("按固定金额提成，提成金额") + text + QStringLiteral("元");
        break;
    default:
        out.bz = QStringLiteral("不提成");
    }
    return out;
}

data::ListQuery itemsQuery(int kind, const QString &text)
{
    return schemes::itemsQuery(schemes::Table::Commission, kind, text);
}

data::ListQuery rowsQuery(int kind, const QString &code)
{
    data::ListQuery q;
    // Parameters :v0 and :v1 of the join are the kind and the item code, in that order.
    q.sql = QStringLiteral("select ") + QString::fromUtf8(kRowColumns) + u' ' + QString::fromUtf8(kRowSource);
    q.params = {kind, code};
    q.key = QStringLiteral("id");
    return q;
}

QVector<CommissionRow> rows(int kind, const QString &code)
{
    TMyADOQuery q;
    // The fields are read by position, in the order kRowColumns lists them.
    q.setSql(QStringLiteral("select ") + QString::fromUtf8(kRowColumns) + u' ' + QString::fromUtf8(kRowSource) +
             QStringLiteral(" order by l.id"));
    q.setParams({kind, code});
    q.Open();
    QVector<CommissionRow> out;
    for (; !q.Eof(); q.Next()) {
        CommissionRow r;
        r.id = q.Fields(0).AsInteger();
        r.Staff_LB = q.Fields(1).AsString();
        r.tclx = q.Fields(2).AsString();
        r.tcbl = q.Fields(3).AsMoney();
        r.tcje = q.Fields(4).AsMoney();
        r.bz = q.Fields(5).AsString();
        r.D_ZT = q.Fields(6).AsInteger();
        r.D_Type = q.Fields(7).AsInteger();
        out << r;
    }
    return out;
}

void stage(const QString &operatorName, int kind, const QString &code)
{
    // The browser rows are wrapped as a subquery and copied in category order. The operator name
    // fills :v2, and the type caption goes to Deduct_Type_bz.
    schemes::replaceWorkRows(QStringLiteral("T_Deduct_Program"),
                             QStringLiteral("Staff_LB, Deduct_Type, Deduct_Proportion, Deduct_Money, Deduct_bz, U_Name, "
                                            "Deduct_Type_bz"),
                             QStringLiteral("select r.Staff_LB, r.D_Type, r.tcbl, r.tcje, r.bz, :v2, r.tclx from (select ") +
                                 QString::fromUtf8(kRowColumns) + u' ' + QString::fromUtf8(kRowSource) +
                                 QStringLiteral(") as r order by r.id"),
                             operatorName, kind, code);
}

data::ListQuery workQuery(const QString &operatorName)
{
    return {QStringLiteral("select id, Staff_LB, Deduct_Type, Deduct_Type_bz, trim_scale(Deduct_Proportion) as Deduct_Proportion, "
                           "Deduct_Money, Deduct_bz "
                           "from T_Deduct_Program where U_Name = :v0"),
            {operatorName}, QStringLiteral("id"), {}};
}

bool workRow(int id, const QString &operatorName, CommissionWorkRow &out)
{
    schemes::WorkRowValues r;
    if (!schemes::readWorkRow(QStringLiteral("T_Deduct_Program"),
                              QStringLiteral("id, Staff_LB, Deduct_Type, Deduct_Proportion, Deduct_Money"), id,
                              operatorName, r))
        return false;
    // The shared row's group, type, ratio and money map onto Staff_LB, Deduct_Type,
    // Deduct_Proportion and Deduct_Money.
    out = {r.id, r.group, r.type, r.ratio, r.money};
    return true;
}

void updateWorkRow(int id, const QString &operatorName, const QString &typeText, const CommissionValues &v)
{
    // The type is stored as its integer code. Amounts are passed as text and cast to numeric. The
    // message is raised when the operator's row is no longer found.
    schemes::updateWorkRow(QStringLiteral("T_Deduct_Program"),
                           QStringLiteral("Deduct_Type = :v0, Deduct_Type_bz = :v1, Deduct_Proportion = cast(:v2 as numeric), "
                                          "Deduct_Money = cast(:v3 as numeric), Deduct_bz = :v4"),
                           {int(v.type), typeText, v.proportion.toString(), v.money.toString(), v.bz}, id, operatorName,
                           QStringLiteral("该员工类别的提成设置已经不存在，请重新设置！"));
}

void saveUniform(data::Tx &, int kind, const QString &code, const CommissionValues &v, bool everyItem)
{
    // The lock comes before the procedure call so that saves of the same table do not interleave.
    schemes::lockTable(schemes::Table::Commission);
    sql::exec(QStringLiteral("select * from p_Update_Deduct_Program(cast(:v0 as integer), :v1, 0, cast(:v2 as integer), "
                             "cast(:v3 as numeric), cast(:v4 as numeric), :v5, cast(:v6 as smallint))"),
              {kind, code, int(v.type), v.proportion.toString(), v.money.toString(), v.bz, everyItem ? 1 : 0});
}

void savePerCategory(data::Tx &, int kind, const QString &code, bool everyItem, const QString &operatorName)
{
    schemes::lockTable(schemes::Table::Commission);
    // Hands the operator's name to the procedure, which reads the staged work rows; they must have
    // been staged and edited first.
    sql::exec(QStringLiteral("select * from p_Update_Deduct_Program1(cast(:v0 as integer), :v1, cast(:v2 as smallint), :v3)"),
              {kind, code, everyItem ? 1 : 0, operatorName});
}

} // namespace kv::catalogue::commission
