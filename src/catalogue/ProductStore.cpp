/*
 * Stores products for the product editor and the product lists. It builds list queries over
 * Product joined with its category, feeds and extends the unit and specification drop-downs, and
 * reads, saves and deletes single products. save is the main path: it checks the fields, adds the
 * pick-list texts, counts duplicates under the product check lock, and then either inserts, or
 * locks the stored row and updates it. insert and update share their parameters through
 * bindProduct. Refusals are thrown as SaveRefused with a caption and a field key, and all writes
 * run in the caller's transaction.
 */
#include "catalogue/ProductStore.h"
#include "data/Kinds.h"
#include "data/SavePattern.h"
#include "data/CheckLock.h"
#include "data/DbError.h"
#include "data/ListSql.h"
#include "util/Captions.h"
#include "util/PinyinCode.h"
#include "data/Session.h"
#include "data/StoreSql.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"

namespace kv::catalogue::products {

using data::TMyADOQuery;
using data::sql::column;
using data::sql::countOf;

namespace {
// The select ends at "from Product P " and names the alias L, so every caller must append a join
// that defines L.
const QString kColumns = QStringLiteral(
    "select P.P_ID, P.P_Name, P.P_Name_Code, P.P_TM, P.Product_Lb, P.p_unit, P.P_Specification, P.p_p_price, "
    "P.P_S_Price, P.p_zt, P.p_set, P.p_bz, P.p_jfzt, P.p_jf, P.ZJ_Price, L.NoteName from Product P ");

// Inside the save's transaction: a text already offered is skipped, and the pick lists
// are as wide as the product's columns, so this fails only where the save would.
void addPickText(const char *table, const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    // The table name is used as its own column name, e.g. P_Unit(P_Unit). It comes only from the
    // literals passed by addPickTexts.
    data::sql::exec(QStringLiteral("insert into %1 (%1) values (:v0) on conflict do nothing").arg(QLatin1String(table)),
                    {text});
}

const QString kError = ui::ErrorCaption;

// Binds every parameter except the last one, which insert and update supply themselves (u_name or
// Name_Modified). Code, name and bar code are trimmed, while the name code is built from the name
// as given.
void bindProduct(TMyADOQuery &q, const ProductRecord &p)
{
    q.setParam(QStringLiteral("P_ID"), p.P_ID.trimmed());
    q.setParam(QStringLiteral("P_Name"), p.P_Name.trimmed());
    q.setParam(QStringLiteral("P_Name_Code"), GetNameCodeStr(p.P_Name, 0, 50));
    q.setParam(QStringLiteral("P_TM"), p.P_TM.trimmed());
    q.setParam(QStringLiteral("Product_Lb"), p.Product_Lb);
    q.setParam(QStringLiteral("p_unit"), p.P_Unit);
    q.setParam(QStringLiteral("P_Specification"), p.P_Specification);
    q.setParam(QStringLiteral("p_p_price"), p.P_P_Price.toString());
    q.setParam(QStringLiteral("p_s_price"), p.P_S_Price.toString());
    q.setParam(QStringLiteral("p_zt"), p.disabled ? 1 : 0);
    q.setParam(QStringLiteral("p_bz"), p.P_BZ);
    q.setParam(QStringLiteral("p_set"), 0);
}
} // namespace

data::ListQuery searchQuery(const QString &text, bool showDisabled)
{
    // The left join keeps products whose category is empty or unknown. L.NoteName is then null for
    // them.
    QString sql = kColumns + QStringLiteral("left join Product_Lb L on L.Child_Num = P.Product_Lb where P.P_ID <> ''");
    if (!showDisabled)
        sql += QStringLiteral(" and P.p_zt = 0");
    data::ListQuery q{sql, {}, QStringLiteral("P_ID"), {}};
    data::sql::addSearch(q, text, {QStringLiteral("P.P_ID"), QStringLiteral("P.P_Name"), QStringLiteral("P.P_Name_Code")});
    return q;
}

data::ListQuery categoryQuery(const QStringList &codes, bool showDisabled)
{
    // The inner join drops products whose category code is not in Product_Lb. The whole code list
    // is bound as one array parameter.
    QString sql = kColumns + QStringLiteral("join Product_Lb L on L.Child_Num = P.Product_Lb "
                                            "where P.P_ID <> '' and P.Product_Lb = any(:v0::text[])");
    if (!showDisabled)
        sql += QStringLiteral(" and P.p_zt = 0");
    return {sql, {data::TDM::codeArray(codes)}, QStringLiteral("P_ID"), {}};
}

QStringList units()
{
    return column(QStringLiteral("select P_Unit from P_Unit order by P_Unit"));
}

QStringList specifications()
{
    return column(QStringLiteral("select P_Specification from P_Specification order by P_Specification"));
}

void addPickTexts(const QString &unit, const QString &sizeText)
{
    addPickText("P_Unit", unit);
    addPickText("P_Specification", sizeText);
}

int codeCount(const QString &code)
{
    data::lockCheck(data::CheckLock::ProductName); // until the insert after it commits
    return countOf(QStringLiteral("select count(*) from Product where trim(P_ID) = :v0"), {code.trimmed()});
}

int nameCount(const QString &name, const QString &except)
{
    // This takes the same lock as codeCount, so a name check and a code check in other
    // transactions wait on each other.
    data::lockCheck(data::CheckLock::ProductName);
    // With no exception, every product counts. In modify mode the product's own code is excluded,
    // so saving a product under its unchanged name counts 0.
    if (except.trimmed().isEmpty())
        return countOf(QStringLiteral("select count(*) from Product where lower(trim(P_Name)) = lower(:v0)"),
                       {name.trimmed()});
    return countOf(QStringLiteral("select count(*) from Product where lower(trim(P_Name)) = lower(:v0) and P_ID <> :v1"),
                   {name.trimmed(), except.trimmed()});
}

void insert(data::Tx &, const ProductRecord &p, const QString &operatorName)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select p_Insert_Product(:P_ID, :P_Name, :P_Name_Code, :P_TM, :Product_Lb, :p_unit, "
                            ":P_Specification, :p_p_price, :p_s_price, :p_zt, :p_bz, :p_set, :u_name)"));
    bindProduct(q, p);
    q.setParam(QStringLiteral("u_name"), operatorName);
    q.ExecSQL();
}

void update(data::Tx &, const ProductRecord &p, bool nameModified)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select p_Update_Product(:P_ID, :P_Name, :P_Name_Code, :P_TM, :Product_Lb, :p_unit, "
                            ":P_Specification, :p_p_price, :p_s_price, :p_zt, :p_bz, :p_set, :Name_Modified)"));
    bindProduct(q, p);
    q.setParam(QStringLiteral("Name_Modified"), nameModified ? 1 : 0);
    q.ExecSQL();
}

void save(data::Tx &tx, const ProductRecord &p, SaveMode mode, const QString &operatorName)
{
    using data::SaveRefused;
    if (p.P_ID.trimmed().isEmpty())
        throw SaveRefused(QStringLiteral("产品编号不能为空！"), kError, field::Code);
    if (p.P_Name.trimmed().isEmpty())
        throw SaveRefused(QStringLiteral("产品名称不能为空！"), kError, field::Name);
    // The category must be set and must still exist in Product_Lb. A code whose category was
    // deleted is refused here.
    if (p.Product_Lb.isEmpty()
        || countOf(QStringLiteral("select count(*) from Product_Lb where Child_Num = :v0"), {p.Product_Lb}) == 0)
        throw SaveRefused(QStringLiteral("产品类别不能为空！"), ui::HintCaption, field::Category);

    // These texts are added before the duplicate tests, so a save refused as a duplicate has
    // already run these inserts.
    addPickTexts(p.P_Unit, p.P_Specification);

    const QString code = p.P_ID.trimmed();
    // The code is tested only in add mode, because in modify mode it identifies the row being
    // changed.
    if (mode == SaveMode::Add && codeCount(code) > 0)
        throw SaveRefused(QStringLiteral("产品编号已经存在，请重新输入！"), kError, field::Code);
    if (nameCount(p.P_Name, mode == SaveMode::Modify ? code : QString()) > 0)
        throw SaveRefused(QStringLiteral("产品名称已经存在，请重新输入！"), kError, field::Name);
    // The copy lets the purchase price be replaced without touching the caller's record.
    ProductRecord row = p;
    if (mode == SaveMode::Add) {
        if (row.keepPurchasePrice)
            row.P_P_Price = Money();
        insert(tx, row, operatorName);
        return;
    }
    TMyADOQuery q;
    // "for update" locks the row until the transaction ends. The stored name and purchase price
    // are read under that lock.
    q.setSql(QStringLiteral("select P_Name, P_P_Price from Product where P_ID = :v0 for update"));
    q.setParams({code});
    q.Open();
    if (q.Eof())
        throw SaveRefused(QStringLiteral("该产品已经被删除，不能修改！"), kError);
    if (row.keepPurchasePrice)
        row.P_P_Price = q.Fields(1).AsMoney();
    // The names are compared trimmed, so a stored "Soap " against a typed "Soap" counts as
    // unchanged and Name_Modified is 0.
    update(tx, row, q.Fields(0).AsString().trimmed() != p.P_Name.trimmed());
}

// Only the stored columns are filled. keepPurchasePrice keeps whatever value the caller's record
// already had.
bool read(const QString &code, ProductRecord &p)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select P_ID, P_Name, P_TM, Product_Lb, p_unit, P_Specification, p_p_price, P_S_Price, "
                            "p_zt, p_bz from Product where P_ID = :v0"));
    q.setParams({code});
    q.Open();
    if (q.Eof())
        return false;
    p.P_ID = q.Fields(0).AsString();
    p.P_Name = q.Fields(1).AsString();
    p.P_TM = q.Fields(2).AsString();
    p.Product_Lb = q.Fields(3).AsString();
    p.P_Unit = q.Fields(4).AsString();
    p.P_Specification = q.Fields(5).AsString();
    p.P_P_Price = q.Fields(6).AsMoney();
    p.P_S_Price = q.Fields(7).AsMoney();
    p.disabled = q.Fields(8).AsInteger() != 0;
    p.P_BZ = q.Fields(9).AsString();
    return true;
}

bool inUse(const QString &code)
{
    // A product counts as sold when a Member_Consumption row carries its code with the product
    // kind code in zt.
    return countOf(QStringLiteral("select count(*) from Member_Consumption where T_ID = :v0 and zt = :v1"),
                   {code, data::kindCode(data::ItemKind::Product)}) > 0;
}

void remove(data::Tx &, const QString &code, const QString &name)
{
    Q_ASSERT(data::dm());
    if (inUse(code))
        throw data::SaveRefused(QStringLiteral("该产品已经在使用，不能删除！"), ui::HintCaption);
    TMyADOQuery q;
    q.setSql(QStringLiteral("delete from Product where P_ID = :v0"));
    q.setParams({code});
    q.ExecSQL();
    q.setSql(QStringLiteral("delete from Product_Tz where t_p_id = :v0"));
    q.setParams({code});
    q.ExecSQL();
    // The log line reads "删除产品：" followed by the code, ";" and the name, as the caller passed
    // them.
    data::dm()->InsertRz(QStringLiteral("删除产品：") + code + u';' + name);
}

int countInCategory(const QString &code)
{
    // Disabled products are counted too, since p_zt is not filtered.
    return countOf(QStringLiteral("select count(*) from Product where Product_Lb = :v0"), {code});
}

} // namespace kv::catalogue::products
