/*
 * Reads and writes promotions, each setting a card type's price for one service, product or
 * package. Every card type is listed with at most one promotion of the item; a lateral join picks
 * it, and defaults fill in card types that have none. Per-card-type editing goes through the
 * operator's rows in T_Promotions. stage fills them from the listed rows, workRow and
 * updateWorkRow edit one of them, and savePerCardType passes the operator's name to
 * p_Update_Promotions1. saveUniform instead sends one set of values to p_Update_Promotions. values
 * turns a chosen type and the typed text into rate, price and remark, and setQuery lists saved
 * promotions over a date range.
 */
#include "catalogue/PromotionStore.h"
#include "util/Captions.h"
#include "data/Kinds.h"
#include "data/StoreSql.h"
#include "data/SavePattern.h"
#include "data/TMyADOQuery.h"

namespace kv::catalogue::promotions {

using data::TMyADOQuery;
namespace sql = data::sql;

namespace {
// A card type with no promotion shows type 0 ("不优惠"), rate 1, money 0 and empty dates. rows()
// reads these columns by position, so their order must stay as it is.
const char kRowColumns[] =
    "c.ID as id, c.Card_Name, "
    "case coalesce(d.Promotions_Type, 0) when 1 then '按折扣率优惠' when 2 then '按固定售价优惠' else '不优惠' end as yhlx, "
    "trim_scale(coalesce(d.Promotions_dzl, 1)) as dzl, coalesce(d.Promotions_Money, 0) as yhje, "
    "case when coalesce(d.Promotions_Type, 0) = 0 then '不优惠' else coalesce(d.Promotions_bz, '') end as bz, "
    "coalesce(d.Promotions_zt, 0) as D_ZT, coalesce(d.Promotions_Type, 0) as D_Type, "
    "coalesce(d.Date_Begin, '') as Date_Begin, coalesce(d.Date_End, '') as Date_End";
// :v0 is the item kind and :v1 the item code. For each card type the promotion with the lowest id
// is joined, and "on true" keeps card types that have none.
const char kRowSource[] = "from Card_Type c left join lateral (select * from Promotions p where p.C_ID = c.ID "
                          "and p.zt = :v0 and p.T_ID = :v1 order by p.id limit 1) d on true";

QString rowSelect()
{
    return QStringLiteral("select ") + QString::fromUtf8(kRowColumns) + u' ' + QString::fromUtf8(kRowSource);
}

QString day(const QDate &d)
{
    // In yyyy-MM-dd form, text order equals date order. setQuery and the stored dates rely on that
    // when they compare text.
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}
} // namespace

QStringList typeChoices()
{
    // A choice's index is its type code (0 none, 1 rate, 2 fixed), as used by values and by the
    // case expression in kRowColumns.
    return {QStringLiteral("不优惠"), QStringLiteral("按折扣率优惠"), QStringLiteral("按固定售价优惠")};
}

PromotionValues values(int type, const QString &typed, Money listPrice, const QString &field)
{
    PromotionValues out;
    QString text = schemes::typedValue(typed);
    const Money v = Money::fromText(text);
    switch (type) {
    case 1:
        out.type = PromotionType::Rate;
        out.dzl = v;
        // A rate of zero is taken as 1, meaning no discount, and the remark then shows "1".
        if (out.dzl.isZero()) {
            out.dzl = Money::fromInt(1);
            text = QStringLiteral("1");
        }
        if (out.dzl > Money::fromInt(1))
            throw data::SaveRefused(QStringLiteral("按折扣率优惠，折扣率不能大于1！"), ui::InfoCaption, field);
        // For example, a rate of 0.8 on a list price of 100 gives a price of 80 and a remark
        // ending in "0.8折".
        out.money = out.dzl * listPrice;
        out.bz = QStringLiteral("按折扣率优惠，折扣率为") + text + QStringLiteral("折");
        break;
    case 2:
        out.type = PromotionType::Fixed;
        out.money = v;
        out.bz = QStringLiteral("按固定售价优惠，优惠售价为") + text + QStringLiteral("元");
        break;
    default:
        // Any type other than 1 or 2 keeps the list price unchanged.
        out.money = listPrice;
        out.bz = QStringLiteral("不优惠");
    }
    return out;
}

data::ListQuery itemsQuery(int kind, const QString &text)
{
    return schemes::itemsQuery(schemes::Table::Promotion, kind, text);
}

QString categoryName(int kind, const QString &code)
{
    QStringList names;
    // Only services and products have categories. Any other kind returns an empty name, and so
    // does an item whose category is missing.
    if (kind == data::kindCode(data::PromotionItemKind::Service))
        names = sql::column(QStringLiteral("select l.NoteName from Services s join Services_Lb l on l.Child_Num = "
                                           "s.Services_Lb where s.S_ID = :v0 order by l.id limit 1"),
                            {code});
    else if (kind == data::kindCode(data::PromotionItemKind::Product))
        names = sql::column(QStringLiteral("select l.NoteName from Product p join Product_Lb l on l.Child_Num = "
                                           "p.Product_Lb where p.P_ID = :v0 order by l.id limit 1"),
                            {code});
    return names.isEmpty() ? QString() : names.first();
}

QStringList scopeChoices(int kind, const QString &categoryName)
{
    const QString category = QStringLiteral("所有“") + categoryName + QStringLiteral("”类都按照该方案提成");
    // The category-wide choice is offered only for kinds 1 and 2. Every other kind gets the two
    // choices for a single item or all items.
    switch (kind) {
    case 1:
        return {QStringLiteral("该方案只针对本项目"), QStringLiteral("所有服务项目都按照该方案提成"), category};
    case 2:
        return {QStringLiteral("该方案只针对本产品"), QStringLiteral("所有产品都按照该方案提成"), category};
    default:
        return {QStringLiteral("该方案只针对本套餐"), QStringLiteral("所有套餐都按照该方案提成")};
    }
}

data::ListQuery rowsQuery(int kind, const QString &code)
{
    return {rowSelect(), {kind, code}, QStringLiteral("id"), {}};
}

QVector<PromotionRow> rows(int kind, const QString &code)
{
    TMyADOQuery q;
    // Ordering by card type id keeps the rows in the same order that stage writes them.
    q.setSql(rowSelect() + QStringLiteral(" order by c.ID"));
    q.setParams({kind, code});
    q.Open();
    QVector<PromotionRow> out;
    for (; !q.Eof(); q.Next()) {
        PromotionRow r;
        r.id = q.Fields(0).AsString();
        r.Card_Name = q.Fields(1).AsString();
        r.yhlx = q.Fields(2).AsString();
        r.dzl = q.Fields(3).AsMoney();
        r.yhje = q.Fields(4).AsMoney();
        r.bz = q.Fields(5).AsString();
        r.D_ZT = q.Fields(6).AsInteger();
        r.D_Type = q.Fields(7).AsInteger();
        r.Date_Begin = q.Fields(8).AsString();
        r.Date_End = q.Fields(9).AsString();
        out << r;
    }
    return out;
}

void stage(const QString &operatorName, int kind, const QString &code)
{
    // In the select, :v2 supplies the operator's name for U_Name, after the kind and code used by
    // rowSelect.
    schemes::replaceWorkRows(QStringLiteral("T_Promotions"),
                             QStringLiteral("C_ID, C_Name, Promotions_Type, Promotions_dzl, Promotions_Money, Promotions_bz, "
                                            "U_Name, Promotions_Type_BZ"),
                             QStringLiteral("select r.id, r.Card_Name, r.D_Type, r.dzl, r.yhje, r.bz, :v2, r.yhlx from (") +
                                 rowSelect() + QStringLiteral(") as r order by r.id"),
                             operatorName, kind, code);
}

data::ListQuery workQuery(const QString &operatorName)
{
    // trim_scale drops trailing zeros from the rate, so a stored 0.80 shows as 0.8.
    return {QStringLiteral("select id, C_ID, C_Name, Promotions_Type, Promotions_Type_BZ, trim_scale(Promotions_dzl) as Promotions_dzl, "
                           "Promotions_Money, Promotions_bz from T_Promotions where U_Name = :v0"),
            {operatorName}, QStringLiteral("id"), {}};
}

bool workRow(int id, const QString &operatorName, PromotionWorkRow &out)
{
    schemes::WorkRowValues r;
    if (!schemes::readWorkRow(QStringLiteral("T_Promotions"),
                              QStringLiteral("id, C_Name, Promotions_Type, Promotions_dzl, Promotions_Money"), id,
                              operatorName, r))
        return false;
    // The positions follow the column list read above: id, card type name (group), type, rate,
    // money.
    out = {r.id, r.group, r.type, r.ratio, r.money};
    return true;
}

void updateWorkRow(int id, const QString &operatorName, const QString &typeText, const PromotionValues &v)
{
    // The rate and money are bound as text and cast to numeric in SQL. The last argument is the
    // message used when the operator's row no longer exists.
    schemes::updateWorkRow(QStringLiteral("T_Promotions"),
                           QStringLiteral("Promotions_Type = :v0, Promotions_Type_BZ = :v1, Promotions_dzl = cast(:v2 as numeric), "
                                          "Promotions_Money = cast(:v3 as numeric), Promotions_bz = :v4"),
                           {int(v.type), typeText, v.dzl.toString(), v.money.toString(), v.bz}, id, operatorName,
                           QStringLiteral("该会员卡类型的优惠设置已经不存在，请重新设置！"));
}

void saveUniform(data::Tx &, int kind, const QString &code, const PromotionValues &v, int scope, const Validity &valid,
                 const QDate &today)
{
    // The promotion table is locked before the stored function runs. The same lock is taken by
    // savePerCardType.
    schemes::lockTable(schemes::Table::Promotion);
    // When the validity is unlimited, begin and end are passed as empty strings. Today is passed
    // as yyyy-MM-dd text.
    sql::exec(QStringLiteral("select * from p_Update_Promotions(cast(:v0 as integer), :v1, 0, cast(:v2 as integer), "
                             "cast(:v3 as numeric), cast(:v4 as numeric), :v5, cast(:v6 as integer), :v7, :v8, :v9)"),
              {kind, code, int(v.type), v.dzl.toString(), v.money.toString(), v.bz, scope,
               valid.limited ? day(valid.begin) : QString(), valid.limited ? day(valid.end) : QString(), day(today)});
}

void savePerCardType(data::Tx &, int kind, const QString &code, int scope, const QString &operatorName, const Validity &valid,
                     const QDate &today)
{
    schemes::lockTable(schemes::Table::Promotion);
    sql::exec(QStringLiteral("select * from p_Update_Promotions1(cast(:v0 as integer), :v1, cast(:v2 as integer), :v3, "
                             ":v4, :v5, :v6)"),
              {kind, code, scope, operatorName, valid.limited ? day(valid.begin) : QString(),
               valid.limited ? day(valid.end) : QString(), day(today)});
}

data::ListQuery setQuery(const QDate &from, const QDate &to, const QString &text, bool showExpired, const QDate &today)
{
    data::ListQuery q;
    // The union tags services 1, products 2 and packages 3, and each promotion is joined to its
    // item by kind and code. The first ten characters of Promotions_RQ are compared against the
    // range, both ends included.
    q.sql = QStringLiteral(
        "select p.id, coalesce(p.Promotions_RQ, '') as Promotions_RQ, p.T_ID, i.name, p.C_Name, i.dj, "
        "case when coalesce(p.Date_Begin, '') = '' then '无期限' else p.Date_Begin || '至' || coalesce(p.Date_End, '') end "
        "as sj, p.Promotions_bz from Promotions p join (select S_ID, S_Name, S_Name_Code, S_Price, 1 from Services "
        "union all select P_ID, P_Name, P_Name_Code, P_S_Price, 2 from Product "
        "union all select Package_ID, Package_Name, Package_Name_Code, Package_Price, 3 from Package) as i "
        "(id, name, nc, dj, zt) on i.zt = p.zt and i.id = p.T_ID "
        "where left(p.Promotions_RQ, 10) >= :v0 and left(p.Promotions_RQ, 10) <= :v1");
    q.params = {day(from), day(to)};
    if (!showExpired) {
        // Promotions with no end date, or ending today or later, stay in the list. :v2 is bound
        // only in this branch.
        q.sql += QStringLiteral(" and (coalesce(p.Date_End, '') = '' or p.Date_End >= :v2)");
        q.params << day(today);
    }
    sql::addSearch(q, text, {QStringLiteral("i.id"), QStringLiteral("i.name"), QStringLiteral("i.nc")});
    q.key = QStringLiteral("id");
    return q;
}

} // namespace kv::catalogue::promotions
