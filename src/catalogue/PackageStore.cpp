/*
 * Reads and writes packages and their lines in Package_mx. The lines of a package not yet saved
 * have an empty Package_id and belong to the operator who added them. A line added to an existing
 * package is written with ZT 1, and those lines together with the settled ZT 0 ones make up what
 * save hands to the update procedure. discardStaged drops the operator's unsaved lines.
 * T_Insert_Package is a separate staging table per operator with its own add, modify and read.
 * linesSql builds every line query, and linesParams gives its parameter order.
 */
#include "catalogue/PackageStore.h"
#include "data/Kinds.h"
#include "data/SavePattern.h"
#include "data/StoreSql.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/Captions.h"
#include "util/PinyinCode.h"

namespace kv::catalogue::packages {

using data::SaveRefused;
using data::TMyADOQuery;
namespace sql = data::sql;

namespace {
const QString kHint = ui::HintCaption;

// The owner's lines, as a condition on Package_mx m with its parameters from :v0.
QString ownerClause(const LineOwner &owner, QVariantList &params)
{
    // Appends exactly one parameter, which the returned condition names as :v0; callers rely on
    // that name.
    if (owner.isNew()) {
        params << owner.operatorName;
        return QStringLiteral("m.Package_id = '' and m.U_Name = :v0");
    }
    params << owner.packageCode;
    return QStringLiteral("m.Package_id = :v0");
}

// table: Package_mx, or T_Insert_Package for the sale staging.
QString linesSql(const QString &where, const char *table = "Package_mx")
{
    // Unions service lines and product lines. Lines whose Package_LX is null count as service
    // lines. The condition is spliced into both branches, so its parameters are shared by name.
    // zje is count × unit price. The union is wrapped as t so that callers can order by its output
    // names.
    return QStringLiteral(
               "select * from (select m.id, m.S_ID as s_id, s.S_Name as s_name, s.S_Price as s_price, m.Package_CS, "
               "m.Package_DJ, m.Package_CS * m.Package_DJ as zje, m.Package_ZQ, m.BZ, s.Services_Lb, "
               "coalesce(l.NoteName, '') as category, coalesce(m.Package_LX, 0) as Package_lx "
               "from %2 m join Services s on s.S_ID = m.S_ID left join Services_Lb l on l.Child_Num = s.Services_Lb "
               "where coalesce(m.Package_LX, 0) = :serviceLine and %1 "
               "union all select m.id, m.S_ID, p.P_Name, p.P_S_Price, m.Package_CS, m.Package_DJ, "
               "m.Package_CS * m.Package_DJ, m.Package_ZQ, m.BZ, p.Product_Lb, coalesce(l.NoteName, ''), m.Package_LX "
               "from %2 m join Product p on p.P_ID = m.S_ID left join Product_Lb l on l.Child_Num = p.Product_Lb "
               "where m.Package_LX = :productLine and %1) t")
        .arg(where, QLatin1String(table));
}

// The parameters of linesSql in the order its text names them: the line kinds around
// those of the condition.
QVariantList linesParams(const QVariantList &where)
{
    // readLines binds by position against the query's parameter names, so this order must follow
    // the order of first appearance in the text. For a new owner that is service code, operator
    // name, product code.
    return QVariantList{data::kindCode(LineKind::Service)} + where + QVariantList{data::kindCode(LineKind::Product)};
}

PackageLine lineFrom(const TMyADOQuery &q)
{
    PackageLine l;
    l.id = q.FieldByName(QStringLiteral("id")).AsInteger();
    l.S_ID = q.FieldByName(QStringLiteral("s_id")).AsString();
    l.s_name = q.FieldByName(QStringLiteral("s_name")).AsString();
    l.category = q.FieldByName(QStringLiteral("category")).AsString();
    l.s_price = q.FieldByName(QStringLiteral("s_price")).AsMoney();
    l.Package_CS = q.FieldByName(QStringLiteral("package_cs")).AsInteger();
    l.Package_DJ = q.FieldByName(QStringLiteral("package_dj")).AsMoney();
    l.Package_ZQ = q.FieldByName(QStringLiteral("package_zq")).AsInteger();
    l.BZ = q.FieldByName(QStringLiteral("bz")).AsString();
    // Any Package_LX other than the product code, including null read as 0, is taken as a service
    // line.
    const bool product = q.FieldByName(QStringLiteral("package_lx")).AsInteger() == data::kindCode(LineKind::Product);
    l.kind = product ? LineKind::Product : LineKind::Service;
    return l;
}

QVector<PackageLine> readLines(const QString &where, const QVariantList &params)
{
    TMyADOQuery q;
    // Lines come grouped by kind, then by id.
    q.setSql(linesSql(where) + QStringLiteral(" order by Package_lx, id"));
    const QStringList names = q.paramNames();
    const QVariantList all = linesParams(params);
    // Only as many parameters are bound as both lists hold.
    for (int i = 0; i < all.size() && i < names.size(); ++i)
        q.setParam(names[i], all[i]);
    q.Open();
    QVector<PackageLine> out;
    for (; !q.Eof(); q.Next())
        out.push_back(lineFrom(q));
    return out;
}

// "name;name;…" of the lines a package holds once saved.
QString lineText(const QVector<PackageLine> &lines)
{
    // Example: lines "A" and "B" give "A;B;", keeping the trailing separator. No lines give an
    // empty text.
    QString text;
    for (const PackageLine &l : lines)
        text += l.s_name + u';';
    return text;
}

// The lines an existing package holds for good, and the operator's lines it will hold
// once this save settles them.
QVector<PackageLine> heldLines(const QString &code, const QString &operatorName, bool withStaged)
{
    // With withStaged, every line of the operator counts, whether ZT is 0 or 1, besides the
    // settled lines of others. Without it only ZT 0 lines count.
    return withStaged ? readLines(QStringLiteral("m.Package_id = :v0 and (m.ZT = 0 or m.U_Name = :v1)"), {code, operatorName})
                      : readLines(QStringLiteral("m.Package_id = :v0 and m.ZT = 0"), {code});
}

// A clash focuses the service or product line field, by the line's kind.
void refuseDuplicate(bool taken, LineKind kind)
{
    if (taken)
        throw SaveRefused(kind == LineKind::Service ? QStringLiteral("该服务项目已存在！") : QStringLiteral("该产品已存在！"),
                          kHint, kind == LineKind::Service ? field::ServiceLine : field::ProductLine);
}

data::ListQuery itemSearch(const QString &select, const QString &text, const QStringList &columns, const QString &key)
{
    data::ListQuery q{select, {}, key, {}};
    sql::addSearch(q, text, columns);
    return q;
}

// The inner joins leave out items whose category row is missing. Only enabled items with a code
// are offered.
const QString kServices = QStringLiteral(
    "select S.S_ID, S.S_Name, L.NoteName, S.S_Price, S.S_Hlzq from Services S join Services_Lb L "
    "on L.Child_Num = S.Services_Lb where S.S_ID <> '' and S.S_zt = 0");
const QString kProducts = QStringLiteral(
    "select P.P_ID, P.P_Name, P.p_unit, L.NoteName, P.P_S_Price from Product P join Product_Lb L "
    "on L.Child_Num = P.Product_Lb where P.P_ID <> '' and P.p_zt = 0");
const QStringList kServiceColumns{QStringLiteral("S.S_ID"), QStringLiteral("S.S_Name"), QStringLiteral("S.S_Name_Code")};
const QStringList kProductColumns{QStringLiteral("P.P_ID"), QStringLiteral("P.P_Name"), QStringLiteral("P.P_Name_Code")};

bool firstItem(const data::ListQuery &lq, const QString &order, PickItem &out, bool product)
{
    TMyADOQuery q;
    q.setSql(lq.sql + QStringLiteral(" order by ") + order + QStringLiteral(" limit 1"));
    // Only the first search parameter is bound.
    if (!lq.params.isEmpty())
        q.setParams({lq.params.first()});
    q.Open();
    if (q.Eof())
        return false;
    out.code = q.Fields(0).AsString();
    out.name = q.Fields(1).AsString();
    // The column positions differ: products carry a unit at position 2, and services carry a care
    // period in their last column.
    if (product) {
        out.unit = q.Fields(2).AsString();
        out.category = q.Fields(3).AsString();
        out.price = q.Fields(4).AsMoney();
    } else {
        out.category = q.Fields(2).AsString();
        out.price = q.Fields(3).AsMoney();
        out.period = q.Fields(4).AsInteger();
    }
    return true;
}
} // namespace

data::ListQuery searchQuery(const QString &text, bool showDisabled)
{
    // Rows with an empty code never appear. Disabled packages are filtered unless showDisabled is
    // true.
    data::ListQuery q{QStringLiteral("select Package_ID, Package_Name, Package_Name_Code, Package_Value, Package_Price, "
                                     "Package_zt, Package_mx, Package_bz, Package_QX from Package where Package_ID <> ''"),
                      {}, QStringLiteral("Package_ID"), {}};
    if (!showDisabled)
        q.sql += QStringLiteral(" and Package_zt = 0");
    sql::addSearch(q, text,
                   {QStringLiteral("Package_ID"), QStringLiteral("Package_Name"), QStringLiteral("Package_Name_Code")});
    return q;
}

data::ListQuery linesQuery(const LineOwner &owner)
{
    data::ListQuery q;
    QVariantList where;
    q.sql = linesSql(ownerClause(owner, where));
    // The owner condition's parameter sits between the two line kinds, as linesParams orders them.
    q.params = linesParams(where);
    q.key = QStringLiteral("id");
    return q;
}

QVector<PackageLine> lines(const LineOwner &owner)
{
    QVariantList params;
    const QString where = ownerClause(owner, params);
    return readLines(where, params);
}

void save(data::Tx &, const PackageRecord &p, SaveMode mode, const LineOwner &owner)
{
    const QString code = p.Package_id.trimmed();
    if (code.isEmpty())
        throw SaveRefused(QStringLiteral("套餐编号不能为空！"), kHint, field::Code);
    if (p.Package_Name.trimmed().isEmpty())
        throw SaveRefused(QStringLiteral("套餐名称不能为空！"), kHint, field::Name);
    // Add mode takes the owner's lines. Modify takes the settled lines plus the operator's staged
    // ones, so Package_mx below lists what the package will hold. A package with no line is
    // refused.
    const QVector<PackageLine> held =
        mode == SaveMode::Add ? lines(owner) : heldLines(code, owner.operatorName, true);
    if (held.isEmpty())
        throw SaveRefused(QStringLiteral("请选择套餐中包含的项目！"), kHint);
    TMyADOQuery q;
    // The mode picks the stored procedure, and both take the same parameter list.
    q.setSql(QStringLiteral("select %1(:Package_ID, :Package_Name, :Package_Name_Code, cast(:Package_Value as numeric), "
                            "cast(:Package_Price as numeric), :Package_zt, :Package_mx, :Package_bz, :Package_QX, :U_Name)")
                 .arg(mode == SaveMode::Add ? QStringLiteral("p_Insert_Package") : QStringLiteral("p_Update_Package")));
    q.setParam(QStringLiteral("Package_ID"), code);
    q.setParam(QStringLiteral("Package_Name"), p.Package_Name.trimmed());
    // The name code is built from the untrimmed name.
    q.setParam(QStringLiteral("Package_Name_Code"), GetNameCodeStr(p.Package_Name, 0, 50));
    q.setParam(QStringLiteral("Package_Value"), p.Package_Value.toString());
    q.setParam(QStringLiteral("Package_Price"), p.Package_Price.toString());
    q.setParam(QStringLiteral("Package_zt"), p.disabled ? 1 : 0);
    q.setParam(QStringLiteral("Package_mx"), lineText(held));
    q.setParam(QStringLiteral("Package_bz"), p.Package_bz.trimmed());
    q.setParam(QStringLiteral("Package_QX"), p.Package_QX);
    q.setParam(QStringLiteral("U_Name"), owner.operatorName);
    q.ExecSQL();
}

void discardStaged(const QString &operatorName)
{
    // Removes the operator's lines of an unsaved package and the operator's staged (ZT 1) lines of
    // saved packages. Settled lines stay.
    sql::exec(QStringLiteral("delete from Package_mx where U_Name = :v0 and (Package_id = '' or ZT = 1)"), {operatorName});
}

void deleteLine(data::Tx &, int id, const LineOwner &owner)
{
    QVariantList params;
    const QString where = ownerClause(owner, params);
    TMyADOQuery q;
    // The owner's parameter is :v0 and the line id is :v1, so the id is bound by name after the
    // condition.
    q.setSql(QStringLiteral("delete from Package_mx m where m.id = :v1 and ") + where);
    q.setParam(QStringLiteral("v0"), params.first());
    q.setParam(QStringLiteral("v1"), id);
    q.ExecSQL();
    // A new package has no stored line text, and when nothing was deleted the text is already
    // right.
    if (owner.isNew() || q.RowsAffected() == 0)
        return;
    // The stored text is rebuilt from settled lines only, without staged ones.
    sql::exec(QStringLiteral("update Package set Package_mx = :v0 where Package_ID = :v1"),
              {lineText(heldLines(owner.packageCode, owner.operatorName, false)), owner.packageCode});
}

void addLine(data::Tx &, const LineOwner &owner, const LineInput &line)
{
    bool taken = false;
    // A duplicate is the same code with the same kind, so one code may appear once as a service
    // and once as a product.
    for (const PackageLine &l : lines(owner))
        taken = taken || (l.S_ID == line.S_ID && l.kind == line.kind);
    refuseDuplicate(taken, line.kind);
    // Products store a period of 0. A line added to a saved package gets ZT 1, so it stays staged
    // until that package is saved.
    sql::exec(QStringLiteral("insert into Package_mx (Package_id, S_ID, Package_CS, Package_DJ, Package_ZQ, BZ, U_Name, ZT, "
                             "Package_LX) values (:v0, :v1, :v2, cast(:v3 as numeric), :v4, :v5, :v6, :v7, :v8)"),
              {owner.packageCode, line.S_ID, line.Package_CS, line.Package_DJ.toString(),
               line.kind == LineKind::Service ? line.Package_ZQ : 0, line.BZ, owner.operatorName, owner.isNew() ? 0 : 1,
               int(line.kind)});
}

void modifyLine(data::Tx &, int id, const LineOwner &owner, const LineInput &line)
{
    QVariantList params;
    const QString where = ownerClause(owner, params);
    TMyADOQuery q;
    // The period is rewritten only when the input's kind value is 0; otherwise the stored period
    // stays. The owner condition keeps the update to that owner's lines.
    q.setSql(QStringLiteral("update Package_mx m set Package_CS = :v1, Package_DJ = cast(:v2 as numeric), BZ = :v3, "
                            "Package_ZQ = case when :v4 = 0 then :v5 else m.Package_ZQ end where m.id = :v6 and ") + where);
    q.setParam(QStringLiteral("v0"), params.first());
    q.setParam(QStringLiteral("v1"), line.Package_CS);
    q.setParam(QStringLiteral("v2"), line.Package_DJ.toString());
    q.setParam(QStringLiteral("v3"), line.BZ);
    q.setParam(QStringLiteral("v4"), int(line.kind));
    q.setParam(QStringLiteral("v5"), line.Package_ZQ);
    q.setParam(QStringLiteral("v6"), id);
    q.ExecSQL();
}

void stageLine(const QString &operatorName, const LineInput &line)
{
    // Duplicates are tested only among this operator's staged rows, by code and kind.
    refuseDuplicate(sql::countOf(QStringLiteral("select count(*) from T_Insert_Package where U_Name = :v0 and S_ID = :v1 "
                                                "and coalesce(Package_LX, 0) = :v2"),
                                 {operatorName, line.S_ID, int(line.kind)}) > 0,
                    line.kind);
    // Staged rows always carry an empty Package_id.
    sql::exec(QStringLiteral("insert into T_Insert_Package (Package_id, S_ID, Package_CS, Package_DJ, Package_ZQ, BZ, U_Name, "
                             "Package_LX) values ('', :v0, :v1, cast(:v2 as numeric), :v3, :v4, :v5, :v6)"),
              {line.S_ID, line.Package_CS, line.Package_DJ.toString(),
               line.kind == LineKind::Service ? line.Package_ZQ : 0, line.BZ, operatorName, int(line.kind)});
}

void modifyStaged(int id, const QString &operatorName, const LineInput &line)
{
    // The operator name in the condition keeps an operator from rewriting another's staged row.
    sql::exec(QStringLiteral("update T_Insert_Package set Package_CS = :v0, Package_DJ = cast(:v1 as numeric), BZ = :v2, "
                             "Package_ZQ = case when :v3 = 0 then :v4 else Package_ZQ end "
                             "where id = :v5 and U_Name = :v6"),
              {line.Package_CS, line.Package_DJ.toString(), line.BZ, int(line.kind), line.Package_ZQ, id, operatorName});
}

bool stagedLine(int id, const QString &operatorName, PackageLine &out)
{
    TMyADOQuery q;
    q.setSql(linesSql(QStringLiteral("m.id = :v0 and m.U_Name = :v1"), "T_Insert_Package"));
    // Positional values follow the text's order: service code, id (:v0), operator (:v1), product
    // code.
    q.setParams({data::kindCode(LineKind::Service), id, operatorName, data::kindCode(LineKind::Product)});
    q.Open();
    if (q.Eof())
        return false;
    out = lineFrom(q);
    return true;
}

data::ListQuery serviceSearch(const QString &text)
{
    return itemSearch(kServices, text, kServiceColumns, QStringLiteral("S_ID"));
}

data::ListQuery productSearch(const QString &text)
{
    return itemSearch(kProducts, text, kProductColumns, QStringLiteral("P_ID"));
}

// Returns the match with the lowest code. false means nothing matched.
bool firstService(const QString &text, PickItem &out)
{
    return firstItem(serviceSearch(text), QStringLiteral("S.S_ID"), out, false);
}

bool firstProduct(const QString &text, PickItem &out)
{
    return firstItem(productSearch(text), QStringLiteral("P.P_ID"), out, true);
}

void remove(data::Tx &, const QString &code, const QString &name)
{
    // Deletes every line of the package too, whatever its ZT or operator. The log line carries the
    // code and the name.
    sql::exec(QStringLiteral("delete from Package where Package_ID = :v0"), {code});
    sql::exec(QStringLiteral("delete from Package_mx where Package_id = :v0"), {code});
    data::dm()->InsertRz(QStringLiteral("删除套餐：") + code + u';' + name);
}

} // namespace kv::catalogue::packages
