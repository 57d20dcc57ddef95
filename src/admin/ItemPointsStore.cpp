/*
 * Builds the list query of per-piece points over services and products, and saves one item's
 * points switch. ItemPointsQuery joins one or two SELECTs from half with union all under the outer
 * alias j; each SELECT gives the same nine columns. It numbers the search placeholders so that
 * each half's :v numbers match the params appended right after it. SaveItemPoints writes the jfzt
 * flag and jf points of a single service or product by its id.
 */
#include "admin/ItemPointsStore.h"
#include "data/Kinds.h"
#include "data/TMyADOQuery.h"

namespace kv::admin {

namespace {
// One half of the list; its three search parameters start at first.
QString half(bool services, bool filtered, int first)
{
    // The kind is a column of the list and the first part of its key.
    QString sql = services
                      ? QStringLiteral("select '%1-' || S_ID as k, S_ID as id, S_Name as name, '服务项目' as lb, S_bz as bz, "
                                       "S_Price as dj, %1 as zt, s_jfzt as jfzt, s_jf as jf from Services where S_zt=0")
                            .arg(data::kindCode(data::ItemKind::Service))
                      : QStringLiteral("select '%1-' || P_ID as k, P_ID as id, P_Name as name, '产品' as lb, p_bz as bz, "
                                       "P_S_Price as dj, %1 as zt, p_jfzt as jfzt, p_jf as jf from Product where p_zt=0")
                            .arg(data::kindCode(data::ItemKind::Product));
    // With a search, the id, name and name code are all matched by the same contains pattern; for
    // example, first=3 gives :v3, :v4 and :v5.
    if (filtered) {
        const QString p = services ? QStringLiteral("S_") : QStringLiteral("P_");
        sql += QStringLiteral(" and (%1ID ilike :v%2 or %1Name ilike :v%3 or %1Name_Code ilike :v%4)")
                   .arg(p)
                   .arg(first)
                   .arg(first + 1)
                   .arg(first + 2);
    }
    return sql;
}
} // namespace

data::ListQuery ItemPointsQuery(int kind, const QString &search)
{
    // A search of only blanks counts as none, so no placeholders and no params are added.
    const bool filtered = !search.trimmed().isEmpty();
    const QString pattern = data::containsPattern(search.trimmed());
    data::ListQuery l;
    QStringList parts;
    // Any kind other than the product code lists services, and any kind other than the service
    // code lists products. So a kind matching neither code lists both halves, services first.
    const bool services = kind != data::kindCode(data::ItemKind::Product);
    const bool products = kind != data::kindCode(data::ItemKind::Service);
    if (services)
        parts << half(true, filtered, int(l.params.size()));
    if (filtered && services)
        l.params << pattern << pattern << pattern;
    if (products)
        parts << half(false, filtered, int(l.params.size()));
    if (filtered && products)
        l.params << pattern << pattern << pattern;
    l.sql = QStringLiteral("select * from (") + parts.join(QStringLiteral(" union all ")) + QStringLiteral(") j");
    // k joins the kind code, a hyphen and the id, so a service and a product with the same id stay
    // apart as keys.
    l.key = QStringLiteral("k");
    l.order = QStringLiteral("k");
    return l;
}

void SaveItemPoints(int kind, const QString &code, bool perPiece, int points)
{
    data::TMyADOQuery q;
    const bool service = kind == data::kindCode(data::ItemKind::Service);
    // Any kind other than the service code updates Product.
    q.setSql(service ? QStringLiteral("update Services set s_jfzt=:v0,s_jf=:v1 where s_id=:v2")
                     : QStringLiteral("update Product set p_jfzt=:v0,p_jf=:v1 where p_id=:v2"));
    // Switching off stores 0 points whatever number was passed.
    q.setParams({perPiece ? 1 : 0, perPiece ? points : 0, code});
    q.ExecSQL();
}

} // namespace kv::admin
