/*
 * Works out the sale window's figures from exact Money values. The bill total is rounded to the
 * decimals the xsw setting allows. The sale's points come from each kind's line sums: fixed
 * points, plus whole points on the amount not covered by fixed-point lines, then doubled by the
 * rule's day and birthday flags.
 */
#include "pos/SaleTotals.h"
#include "util/LunarCalendar.h"

namespace kv::pos {

namespace {
// 0 stays 0 and 1 stays 1; any other value, such as -1 or 3, gives 2 decimals.
int decimalsOf(int xsw)
{
    return xsw == 0 || xsw == 1 ? xsw : 2;
}

// Int(amount / perPoint), toward zero, on the exact values.
qint64 wholePoints(Money amount, Money perPoint)
{
    // Both values have the same scale, so dividing their units gives the quotient, cut toward
    // zero: 25.00 over 10.00 gives 2.
    return amount.units() / perPoint.units();
}

qint64 kindPoints(const LineSums &s, Money perPoint)
{
    // A zero rate earns nothing and is returned before the division.
    if (perPoint.isZero())
        return 0;
    // Fixed points 3, amount 50, fixed amount 20 and rate 10 give 3 + Int(30 / 10) = 6.
    return s.fixedPoints.rounded(0).units() / Money::Scale + wholePoints(s.amount - s.fixedAmount, perPoint);
}
} // namespace

Money billTotal(Money sum, int xsw)
{
    return sum.rounded(decimalsOf(xsw));
}

QString billTotalText(Money sum, int xsw)
{
    return sum.toString(decimalsOf(xsw));
}

bool birthdayIsToday(int kind, const QString &birthday, const QDate &today)
{
    // Kind 0 compares with today's "MM-dd"; kind 1 compares with the lunar text of today. Any
    // other kind, such as the 3 a cleared panel sets, never matches.
    if (kind == 0)
        return birthday == today.toString(QStringLiteral("MM-dd"));
    if (kind == 1)
        return birthday == LunarDateText(1, today);
    return false;
}

qint64 salePoints(const LineSums &services, const LineSums &products, const PointsRule &rule, bool birthdayToday)
{
    // A negative sum becomes 0. Then 6 points with a double day and a doubling birthday become 12,
    // then 24.
    qint64 points = kindPoints(services, rule.servicesPerPoint) + kindPoints(products, rule.productsPerPoint);
    if (points < 0)
        points = 0;
    if (rule.doubleToday)
        points *= 2;
    if (points != 0 && rule.birthdayDoubles && birthdayToday)
        points *= 2;
    return points;
}

} // namespace kv::pos
