/*
 * Builds what the commission and promotion scheme screens share: one union query over the usable
 * items, the rule for an empty typed value, helpers for each operator's work rows, and the scheme
 * table lock. itemsQuery turns every source into a subselect with the same column names, tagged
 * with the table's kind code, so both tables list the same columns. Every work-row helper filters
 * on U_Name, so an operator only reads, replaces or rewrites their own rows. replaceWorkRows
 * deletes before it inserts, and updateWorkRow turns a row it did not touch into SaveRefused.
 */
#include "catalogue/SchemeStore.h"
#include "util/Captions.h"
#include "data/Kinds.h"
#include "data/StoreSql.h"
#include "data/CheckLock.h"
#include "data/SavePattern.h"
#include "data/TMyADOQuery.h"

namespace kv::catalogue::schemes {

namespace sql = data::sql;

namespace {
// Each source's select must give six columns in the order id, name, lb, bz, dj, nc, because
// itemsQuery renames them by position.
struct Source {
    const char *sql; // id, name, lb, bz, dj, nc of the usable items
    int commissionKind;
    int promotionKind; // 0: not a promotion item
};

// A kind code of 0 leaves that source out of the table's list, so card types appear only in the
// commission list.
const Source kSources[] = {
    {"select S_ID, S_Name, '服务项目', S_Bz, S_Price, S_Name_Code from Services where S_zt = 0",
     data::kindCode(data::CommissionItemKind::Service), data::kindCode(data::PromotionItemKind::Service)},
    {"select P_ID, P_Name, '产品', P_BZ, P_S_Price, P_Name_Code from Product where p_zt = 0",
     data::kindCode(data::CommissionItemKind::Product), data::kindCode(data::PromotionItemKind::Product)},
    {"select ID, Card_Name, '会员卡', Card_BZ, Card_Price, Card_Name_Code from Card_Type where Card_zt = 0",
     data::kindCode(data::CommissionItemKind::CardType), 0},
    {"select Package_ID, Package_Name, '套餐', Package_bz, Package_Price, Package_Name_Code from Package "
     "where Package_zt = 0",
     data::kindCode(data::CommissionItemKind::Package), data::kindCode(data::PromotionItemKind::Package)},
};
} // namespace

data::ListQuery itemsQuery(Table table, int kind, const QString &text)
{
    QStringList parts;
    for (const Source &s : kSources) {
        // zt is this table's own kind code for the source, so one source can carry different codes
        // in the two tables.
        const int zt = table == Table::Commission ? s.commissionKind : s.promotionKind;
        // Skips any source the table has no kind for, and, when a kind is asked for, every source
        // of another kind; kind 0 keeps all of them.
        if (zt == 0 || (kind != 0 && kind != zt))
            continue;
        // The alias column list renames columns by position, so the union lines up whatever the
        // source's own column names are. A service row becomes (S_ID, S_Name, '服务项目', S_Bz,
        // S_Price, S_Name_Code) followed by its zt.
        parts << QStringLiteral("select x.*, %1 as zt from (%2) as x (id, name, lb, bz, dj, nc)")
                     .arg(zt)
                     .arg(QString::fromUtf8(s.sql));
    }
    // The cast placeholders keep the text, numeric and int column types that the outer select
    // expects, even though no row can come back.
    if (parts.isEmpty()) // a kind the table has not: an empty list of the same shape
        parts << QStringLiteral("select ''::text, ''::text, ''::text, ''::text, 0::numeric, ''::text, 0 where false");
    data::ListQuery q;
    // k joins the kind and the code with a dash, so a service and a product that share a code
    // still get different keys.
    q.sql = QStringLiteral("select i.zt || '-' || coalesce(i.id, '') as k, i.id, i.name, i.lb, i.bz, i.dj, i.zt "
                           "from (") +
            parts.join(QStringLiteral(" union all ")) +
            QStringLiteral(") as i (id, name, lb, bz, dj, nc, zt) where true");
    // The search columns name the outer alias i, so one condition covers every source alike.
    sql::addSearch(q, text, {QStringLiteral("i.id"), QStringLiteral("i.name"), QStringLiteral("i.nc")});
    q.key = QStringLiteral("k");
    // Ordering by zt keeps the kinds grouped; inside a kind the row order is left to the database.
    q.order = QStringLiteral("zt");
    return q;
}

QString typedValue(const QString &text)
{
    // Trimming first means a field of only spaces also counts as "0", and "  0.8 " becomes "0.8".
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
}

void replaceWorkRows(const QString &table, const QString &columns, const QString &select, const QString &operatorName,
                     int kind, const QString &code)
{
    // The operator's old rows go first, so afterwards the table holds exactly the rows the select
    // gives for this operator; other operators' rows stay.
    sql::exec(QStringLiteral("delete from ") + table + QStringLiteral(" where U_Name = :v0"), {operatorName});
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns + QStringLiteral(") ") + select);
    // By name: the parameters need not come in text order.
    q.setParam(QStringLiteral("v0"), kind);
    q.setParam(QStringLiteral("v1"), code);
    q.setParam(QStringLiteral("v2"), operatorName);
    q.ExecSQL();
}

void updateWorkRow(const QString &table, const QString &assignments, QVariantList values, int id,
                   const QString &operatorName, const QString &refusal)
{
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("update ") + table + QStringLiteral(" set ") + assignments +
             QStringLiteral(" where id = :v%1 and U_Name = :v%2").arg(values.size()).arg(values.size() + 1));
    // values was passed by value, so appending the id and the name here leaves the caller's list
    // unchanged. The where placeholders are numbered after the caller's values: with two values,
    // :v0 and :v1 are the assignments, :v2 is the id and :v3 the operator.
    values << id << operatorName;
    for (int i = 0; i < values.size(); ++i)
        q.setParam(QStringLiteral("v%1").arg(i), values[i]);
    q.ExecSQL();
    // Zero rows means the id is gone or belongs to another operator, and both cases are refused
    // with the caller's text.
    if (q.RowsAffected() == 0)
        throw data::SaveRefused(refusal, ui::HintCaption);
}

bool readWorkRow(const QString &table, const QString &columns, int id, const QString &operatorName,
                 WorkRowValues &out)
{
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("select ") + columns + QStringLiteral(" from ") + table +
             QStringLiteral(" where id = :v0 and U_Name = :v1"));
    q.setParams({id, operatorName});
    q.Open();
    // An empty result covers both a missing id and another operator's row.
    if (q.Eof())
        return false;
    // Fields are read by position, so the columns must name the id, group, type, ratio and amount
    // in that order.
    out.id = q.Fields(0).AsInteger();
    out.group = q.Fields(1).AsString();
    out.type = q.Fields(2).AsInteger();
    out.ratio = q.Fields(3).AsMoney();
    out.money = q.Fields(4).AsMoney();
    return true;
}

void lockTable(Table table)
{
    // Each table maps to its own lock key.
    data::lockCheck(table == Table::Commission ? data::CheckLock::CommissionScheme : data::CheckLock::PromotionScheme);
}

} // namespace kv::catalogue::schemes
