/*
 * Loads and saves the points rules kept in the jfsz table. LoadPointsRules returns defaults when
 * the table has no row. SavePointsRules checks the amounts and the double-points dates, then
 * updates every row of jfsz in one statement, blanking the fields the chosen mode does not use.
 */
#include "admin/PointsStore.h"
#include "util/Captions.h"
#include "data/SavePattern.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"

namespace kv::admin {

PointsRules LoadPointsRules()
{
    PointsRules r;
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("select * from jfsz"));
    q.Open();
    if (q.Eof())
        return r;
    // Amounts are read as 64-bit values to fit the qint64 fields.
    r.services = q.FieldByName(QStringLiteral("Services_Jf")).value().toLongLong();
    r.product = q.FieldByName(QStringLiteral("Product_Jf")).value().toLongLong();
    r.package = q.FieldByName(QStringLiteral("Package_JF")).value().toLongLong();
    r.birthday = q.FieldByName(QStringLiteral("Member_Birthday")).value().toInt() != 0;
    r.mode = q.FieldByName(QStringLiteral("Double_zt")).AsInteger();
    // Dates are stored as yyyy-MM-dd text; empty or other text gives an invalid QDate.
    r.begin = QDate::fromString(q.FieldByName(QStringLiteral("Double_Begin")).AsString(), QStringLiteral("yyyy-MM-dd"));
    r.end = QDate::fromString(q.FieldByName(QStringLiteral("Double_End")).AsString(), QStringLiteral("yyyy-MM-dd"));
    r.week = q.FieldByName(QStringLiteral("Double_Week")).AsString();
    return r;
}

void SavePointsRules(const PointsRules &r)
{
    // Pairs each amount with its field key, so the refusal focuses the first negative one in the
    // order services, product, package.
    const struct {
        qint64 v;
        const QString &field;
    } amounts[] = {{r.services, pointsField::Services}, {r.product, pointsField::Product},
                   {r.package, pointsField::Package}};
    for (const auto &a : amounts)
        if (a.v < 0)
            throw data::SaveRefused(QStringLiteral("积分金额不能为负数！"), ui::InfoCaption, a.field);
    // Only the date-range mode requires both dates; the week string of mode 2 is not checked.
    if (r.mode == 1 && (!r.begin.isValid() || !r.end.isValid()))
        throw data::SaveRefused(QStringLiteral("请选择双倍积分的日期！"), ui::InfoCaption,
                                pointsField::DoubleDates);
    const QString fmt = QStringLiteral("yyyy-MM-dd");
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("update jfsz set Services_Jf=:v0,Product_Jf=:v1,Package_JF=:v2,"
                            "Member_Birthday=:v3,Double_zt=:v4,Double_Begin=:v5,Double_End=:v6"
                            ",Double_Week=:v7"));
    // Outside mode 1 both dates are written as null strings, and outside mode 2 the week is too.
    // So switching from range to weekdays clears the stored range.
    q.setParams({r.services, r.product, r.package, r.birthday ? 1 : 0, r.mode,
                 r.mode == 1 ? r.begin.toString(fmt) : QString(), r.mode == 1 ? r.end.toString(fmt) : QString(),
                 r.mode == 2 ? r.week : QString()});
    q.ExecSQL();
}

} // namespace kv::admin
