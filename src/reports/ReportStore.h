#pragma once
#include "data/CursorModel.h"
#include "data/ListSql.h"
#include <QDate>
#include <QMap>
#include <QStringList>

// The lists of the report windows and the sums behind a handover's detail. Dates are
// compared as the first ten characters of the stored text, written as ranges on the
// column so that its index serves them.
namespace kv::reports {

using data::GridColumn;
using data::ListQuery;

struct Period {
    QDate from, to;
};

class ReportStore {
public:
    // ---- shift history ----
    // U_Jbtj rows that ended within the days, of the branch, of one operator unless empty.
    static ListQuery handovers(const Period &p, const QString &chainId, const QString &user);
    static QVector<GridColumn> handoverColumns();
    // The operators of the branch for the drop-down.
    static QStringList branchOperators(const QString &chainId);
    // The detail variables of a handover, each "0.00元"; begin and end compare as text.
    static QMap<QString, QString> handoverDetail(const QString &begin, const QString &end, const QString &chainId,
                                                 const QString &user);

    // ---- staff commission ----
    static QStringList activeStaff(const QString &chainId);
    // Totals per staff member; staff empty: all; chainId empty or "01": every branch.
    static ListQuery commissionTotals(const Period &p, const QString &staff, const QString &chainId);
    static QVector<GridColumn> commissionTotalColumns();
    // One staff member's lines of the period, whatever the branch.
    static ListQuery staffLines(const Period &p, const QString &staff);
    static QVector<GridColumn> staffLineColumns();
    static ListQuery commissionLines(const Period &p, const QString &staff, const QString &chainId);
    static QVector<GridColumn> commissionLineColumns();

    // ---- consumption analysis ----
    // Members whose latest item is on or before `cutoff`; chainId empty: every branch.
    static ListQuery inactiveMembers(const QDate &cutoff, const QString &search, bool allBranches,
                                     const QString &chainId);
    static QVector<GridColumn> inactiveColumns();
    static ListQuery memberRanking(const Period &p, const QString &chainName, const QString &search);
    static QVector<GridColumn> memberRankingColumns();
    // Services and package uses (zt 1 and 3), or products (zt 2), largest amount first.
    static ListQuery itemRanking(const Period &p, const QString &chainName, const QString &search, bool products);
    static QVector<GridColumn> itemRankingColumns(bool products);

    // ---- consumption statistics ----
    enum class MemberKind { All, WalkIn, CardType };
    struct Filter {
        Period period;
        QString chainName;
        QString search;
        MemberKind kind = MemberKind::All;
        QString cardType;
    };
    static QStringList cardTypes();
    static ListQuery bills(const Filter &f, bool onAccountOnly);
    static QVector<GridColumn> billColumns(bool onAccount);
    static ListQuery billLines(const QString &orderNumber);
    static QVector<GridColumn> billLineColumns();
    static ListQuery items(const Filter &f);
    static QVector<GridColumn> itemColumns();
};

} // namespace kv::reports
