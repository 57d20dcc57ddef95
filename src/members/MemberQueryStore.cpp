/*
 * Turns the advanced member query's criteria into SQL conditions and hands them to a base select.
 * build walks the criteria in a fixed order. Each criterion that is set appends one " and …"
 * condition through the local helpers, binding its values into the same SqlBuilder so the
 * placeholders and the parameter list stay in step. The finished conditions and parameters go to
 * the caller's base, or to the member list's base select when none is given.
 */
#include "members/MemberQueryStore.h"
#include "members/MemberStore.h"
#include "data/ReminderWindows.h"
#include "data/SqlBuilder.h"
#include "util/DateFormats.h"
#include <stdexcept>

namespace kv::members::query {

// The order here is what Compare::op indexes, so reordering it changes the meaning of every index
// a window passes.
QStringList comparisons()
{
    return {QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"), QStringLiteral(">="), QStringLiteral("<="),
            QStringLiteral("<>")};
}

namespace {
// The conditions of the criteria, each added as " and …" with its values bound in order.
void contains(data::SqlBuilder &w, const char *column, const QString &text)
{
    // Matches the text anywhere in the column, case-insensitively, with the pattern
    // containsPattern builds from it.
    w.andWhere(QString::fromLatin1(column) + QStringLiteral(" ilike ") + w.bind(data::containsPattern(text)));
}
void equals(data::SqlBuilder &w, const char *column, const QVariant &v)
{
    w.andWhere(QString::fromLatin1(column) + QStringLiteral(" = ") + w.bind(v));
}
void compare(data::SqlBuilder &w, const char *column, const Compare &c, const QVariant &v)
{
    const QStringList ops = comparisons();
    // An index outside 0 to 5 throws out of build before anything is added, so no query comes back
    // with a comparison left out.
    if (c.op < 0 || c.op >= ops.size())
        throw std::invalid_argument("comparison");
    w.andWhere(QString::fromLatin1(column) + u' ' + ops[c.op] + u' ' + w.bind(v));
}
void between(data::SqlBuilder &w, const QString &column, const Range &r)
{
    // Both ends are bound as formatted date text, and between includes both, so a range whose from
    // equals its to takes exactly that day.
    const QString from = w.bind(fmt::date(r.from)), to = w.bind(fmt::date(r.to));
    w.andWhere(column + QStringLiteral(" between ") + from + QStringLiteral(" and ") + to);
}
} // namespace

data::ListQuery build(const Criteria &c, const Base &base)
{
    data::SqlBuilder w;
    if (c.cardNo)
        contains(w, "Member.Member_ID", *c.cardNo);
    if (c.name)
        contains(w, "Member_Name", *c.name);
    if (c.cardType)
        equals(w, "Member_Card_Type", *c.cardType);
    if (c.tel) {
        // The full number is always bound; the lookup value is bound only when not empty, so the
        // parameters hold just the placeholders the condition uses.
        const data::PhoneSearch phone = data::phoneSearch(*c.tel);
        const QString full = w.bind(phone.full);
        w.andWhere(phone.test(QStringLiteral("Member_Tel"), full, phone.lookup.isEmpty() ? QString() : w.bind(phone.lookup)));
    }
    if (c.money)
        compare(w, "Member_Money", *c.money, c.money->value.toString());
    if (c.spent)
        compare(w, "Member_xfje", *c.spent, c.spent->value.toString());
    // Points are compared as a whole number: units() divided by Money::Scale drops any fraction,
    // so 12.5 entered compares as 12. Money and spent are compared as their text.
    if (c.points)
        compare(w, "Member_Integral", *c.points, qlonglong(c.points->value.units() / Money::Scale));
    if (c.state)
        equals(w, "Member_zt", *c.state);
    if (c.birthday) {
        const auto window = data::BirthdayWindow::between(c.birthday->first, c.birthday->second);
        w.andWhere(window.condition(QStringLiteral("Member_Birthday"), w));
        // Past the year end the lower half would take the members without a birthday.
        if (window.kind == data::BirthdayWindow::Kind::Wrap)
            w.andWhere(QStringLiteral("Member_Birthday <> ''"));
    }
    if (c.endDate)
        between(w, QStringLiteral("Member_EndDate"), *c.endDate);
    if (c.joinDate)
        between(w, QStringLiteral("left(Member_JoinDate, 10)"), *c.joinDate);
    if (c.adviser)
        equals(w, "Member_Staff", *c.adviser);
    if (c.branch)
        equals(w, "Chain_Name", *c.branch);
    if (c.remark)
        contains(w, "Member_bz", *c.remark);
    // An empty std::function means no base was given, and the member list's own base select then
    // takes the conditions.
    return base ? base(w.sql(), w.params()) : store::baseQuery(w.sql(), w.params());
}

} // namespace kv::members::query
