#pragma once
#include "util/Money.h"
#include <QDate>
#include <QMap>
#include <QString>
#include <QVariantList>

// The business figures of a period: what the shift receipt and the overall statistics
// show, computed on the server in a few aggregate queries, in exact money.
namespace kv::reports {

// Which rows the figures take.
struct StatisticsFilter {
    // The operator's rows whose Date_Time text lies between the two bounds (both
    // included); the new-member count takes the members joined on the bounds' dates.
    static StatisticsFilter shift(const QString &operatorName, const QString &from, const QString &to);
    // The branch's rows of the days from..to, both included.
    static StatisticsFilter overall(const QDate &from, const QDate &to, const QString &chainId);

    bool byOperator = false;
    QString who; // operator name, or branch id
    QString from, to;          // Date_Time bounds
    QString joinFrom, joinTo;  // Member_JoinDate days
    bool toIsExclusive = false; // `to` is the first text after the last day
};

enum Figure {
    NewMembers,
    NewCard, NewPackage, NewPaid, NewCash, NewCredit, NewVoucher,
    PayCard, PayPackage, PayPaid, PayCash, PayCredit, PayVoucher, PayStored,
    RefundCard, RefundPackage, RefundPaid, RefundCash, RefundCredit, RefundVoucher,
    SaleService, SaleProduct, SalePackage, SalePaid, SaleCash, SaleCredit, SaleVoucher, SaleStored,
    RepayCash, RepayCredit, RepayVoucher, RepayStored, RepayTotal,
    Total, TotalCash, TotalCredit, TotalVoucher,
    NewArrears, PayArrears, SaleArrears,
    FigureCount
};

// The figure's report variable, the group and caption it has on screen.
struct FigureInfo {
    Figure figure;
    const char *variable;
    const char *group;
    const char *caption;
    bool printed = true; // the arrears are kept off screen and paper
};
const FigureInfo &figureInfo(Figure f);

class Figures {
public:
    Figures();
    int newMembers() const { return m_members; }
    Money value(Figure f) const { return m_values[f]; }
    // As shown: amounts with two decimals, the count followed by "人".
    QString text(Figure f) const;
    // Every printed figure by its report variable.
    QMap<QString, QString> variables() const;

    void setNewMembers(int n) { m_members = n; }
    void set(Figure f, Money v) { m_values[f] = v; }
    // The four totals from the figures as shown.
    void computeTotals();

private:
    int m_members = 0;
    Money m_values[FigureCount];
};

// Runs the queries on the shared connection; a database error throws DbError.
Figures computeFigures(const StatisticsFilter &filter);

// The rows of the filter as the figures' queries select them: the Date_Time bounds and the
// operator (in `operatorColumn`) or branch, as :v0 to :v2, and the values of the three.
QString periodCondition(const StatisticsFilter &f, const char *operatorColumn);
QVariantList periodParams(const StatisticsFilter &f);

// The first text that sorts after every text starting with the day ("2024-01-09" gives
// "2024-01-0:"), so `x >= from and x < dayEnd(to)` is the prefix range an index serves.
QString dayEnd(const QString &day);

} // namespace kv::reports
