#pragma once
#include "util/Money.h"
#include <QDate>
#include <QString>

// The running figures of the sale window: the bill total as the xsw setting shows it, and
// the points of the sale. Exact decimals throughout.
namespace kv::pos {

// The footer sums of the service or product lines.
struct LineSums {
    Money amount;      // zje: dj × sl
    Money fixedPoints; // zjf: sl × Jfzt × Jf
    Money fixedAmount; // tje: the amount of the lines that earn fixed points
};

// The total rounded half away from zero to xsw decimals (0, 1; 2 for any other value).
Money billTotal(Money sum, int xsw);
// "11", "10.6", "10.61" as the total field shows it.
QString billTotalText(Money sum, int xsw);

struct PointsRule {
    Money servicesPerPoint; // Services_Jf: 0 earns nothing
    Money productsPerPoint; // Product_Jf
    bool doubleToday = false;
    bool birthdayDoubles = false; // Member_Birthday of the points rules
};

// Whether the member's birthday ("mm-dd"; kind 0 solar, 1 lunar) is today.
bool birthdayIsToday(int kind, const QString &birthday, const QDate &today);

// Fixed points plus Int((amount − fixed amount) / money per point) of each kind, never
// below 0, doubled on a double-points day and again on the birthday.
qint64 salePoints(const LineSums &services, const LineSums &products, const PointsRule &rule, bool birthdayToday);

} // namespace kv::pos
