#include "members/MemberQueryStore.h"
#include "members/MemberStore.h"
#include "util/DateFormats.h"
#include <stdexcept>

namespace kv::members::query {

QStringList comparisons()
{
    return {QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"), QStringLiteral(">="), QStringLiteral("<="),
            QStringLiteral("<>")};
}

namespace {
// Conditions with their parameters, numbered in the order they are added.
struct Where {
    QString sql;
    QVariantList params;
    QString next(const QVariant &v)
    {
        params << v;
        return QStringLiteral(":v%1").arg(params.size() - 1);
    }
    void add(const QString &condition) { sql += QStringLiteral(" and ") + condition; }
    void contains(const char *column, const QString &text)
    {
        add(QString::fromLatin1(column) + QStringLiteral(" ilike ") + next(data::containsPattern(text)));
    }
    void equals(const char *column, const QVariant &v) { add(QString::fromLatin1(column) + QStringLiteral(" = ") + next(v)); }
    void compare(const char *column, const Compare &c, const QVariant &v)
    {
        const QStringList ops = comparisons();
        if (c.op < 0 || c.op >= ops.size())
            throw std::invalid_argument("comparison");
        add(QString::fromLatin1(column) + u' ' + ops[c.op] + u' ' + next(v));
    }
    void between(const QString &column, const Range &r)
    {
        const QString from = next(fmt::date(r.from)), to = next(fmt::date(r.to));
        add(column + QStringLiteral(" between ") + from + QStringLiteral(" and ") + to);
    }
};
} // namespace

data::ListQuery build(const Criteria &c, const Base &base)
{
    Where w;
    if (c.cardNo)
        w.contains("Member.Member_ID", *c.cardNo);
    if (c.name)
        w.contains("Member_Name", *c.name);
    if (c.cardType)
        w.equals("Member_Card_Type", *c.cardType);
    if (c.tel)
        w.contains("Member_Tel", *c.tel);
    if (c.money)
        w.compare("Member_Money", *c.money, c.money->value.toString());
    if (c.spent)
        w.compare("Member_xfje", *c.spent, c.spent->value.toString());
    if (c.points)
        w.compare("Member_Integral", *c.points, qlonglong(c.points->value.units() / Money::Scale));
    if (c.state)
        w.equals("Member_zt", *c.state);
    if (c.birthday) {
        const QString from = w.next(c.birthday->first), to = w.next(c.birthday->second);
        if (c.birthday->second < c.birthday->first)
            w.add(QStringLiteral("(Member_Birthday >= %1 or Member_Birthday <= %2) and Member_Birthday <> ''")
                      .arg(from, to));
        else
            w.add(QStringLiteral("Member_Birthday between %1 and %2").arg(from, to));
    }
    if (c.endDate)
        w.between(QStringLiteral("Member_EndDate"), *c.endDate);
    if (c.joinDate)
        w.between(QStringLiteral("left(Member_JoinDate, 10)"), *c.joinDate);
    if (c.adviser)
        w.equals("Member_Staff", *c.adviser);
    if (c.branch)
        w.equals("Chain_Name", *c.branch);
    if (c.remark)
        w.contains("Member_bz", *c.remark);
    return base ? base(w.sql, w.params) : store::baseQuery(w.sql, w.params);
}

} // namespace kv::members::query
