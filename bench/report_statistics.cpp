// The statistics at size: 1,000,000 rows in each of the payment records, the bills, the
// consumed items and the commission lines, over about three years (at 1,500,000, the
// commission lines of five years of a busy shop). For each report: the
// median time the program takes, printed beside the bare SQL that reads the same rows,
// selected by the same condition as the program's statement (its date range included).
//
// Usage: kv_bench_reports [cluster info file] [rows]
// The cluster info file is the one kv_test_cluster writes (default: $KV_TEST_CLUSTER);
// a scratch copy of its kv_template database is made and dropped.
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "reports/ReportStore.h"
#include "reports/Statistics.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "BenchMain.h"
#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <functional>

using namespace kv;
using namespace kv::data;
using namespace kv::reports;

namespace {
using bench::bare;
using bench::inlined;
using bench::ms;
using bench::timed;
using bench::whereOf;

// The over mark depends only on the 1000 ms goal, not on the ratio. The ratio prints as 0.0 when
// the bare time is zero.
void line(const char *what, double value, double bareValue)
{
    std::printf("  %-52s %8.1f ms   bare SQL %8.1f ms  (x%.1f)   goal < 1000 ms%s\n", what, value, bareValue,
                bareValue > 0 ? value / bareValue : 0.0, value < 1000 ? "" : "  ** over **");
}

// The list on screen: its first page and, where asked, its footer totals.
void openList(QApplication &app, widgets::DataGrid &grid, const ListQuery &q, bool totals)
{
    // The processEvents call brings the first page onto the screen inside the timed span. With
    // totals, the wait for the footer totals is timed too.
    grid.open(q);
    app.processEvents();
    if (totals)
        grid.model()->waitForTotals();
}
} // namespace

int main(int argc, char **argv)
{
    return bench::windowBench(argc, argv, "kv_bench_reports", "[rows]", [](bench::Run &run) {
        QApplication &app = run.app;
        QSqlDatabase db = run.db;
        // The row count defaults to 1,000,000, and every figure below is the result of timed over
        // seven runs.
        const int rows = run.arg(0, 1000000);
        const int runs = 7;
        // This timer covers the inserts and the vacuum, printed in seconds.
        QElapsedTimer fill;
        fill.start();
        // One row every 90 seconds from 2024-01-01, 5,000 members, 40 items, 8 operators, 20 staff.
        const QString when = QStringLiteral("to_char(timestamp '2024-01-01' + g * interval '90 seconds', 'YYYY-MM-DD HH24:MI')");
        // Row g is stamped 2024-01-01 plus g × 90 s, so 1,000,000 rows span about 1,042 days, into
        // late 2026. Every tenth bill and item is walk-in ('无'). DJ_ID and Consumption_id are both
        // g in 14 digits, which links row g of the bills to row g of the items.
        execScript(db, QStringLiteral(
            "insert into Member (Member_ID, Member_Name, Member_Name_Code, Member_Card_Type, Member_JoinDate) "
            "  select lpad(g::text, 7, '0'), '会员' || g, 'HY' || g, '金卡', "
            "         to_char(date '2024-01-01' + (g % 1000), 'YYYY-MM-DD') from generate_series(1, 5000) g;"
            "insert into Member_Account_FKJL (Member_ID, Date_Time, SS, YH, BZ, XJ, CZK, XYK, DJQ, U_Name, Consumption_ZT, Fk_zt) "
            "  select lpad((1 + g % 5000)::text, 7, '0'), %1, g % 300, 0, "
            "         (array['添加会员时交费;', '储值卡交费;', '套餐交费;', '消费', '还款', '储值卡退费;'])[1 + g % 6], "
            "         g % 200, g % 50, g % 30, g % 20, 'op' || (g % 8), 1 + g % 2, "
            "         (array[0, 0, 1, 2, 3, 4])[1 + g % 6] from generate_series(1, %2) g;"
            "insert into Member_Account (Member_ID, Date_Time, YS, SS, YH, XJ, CZK, XYK, DJQ, DJ_ID, U_Name, Consumption_ZT, CpNO) "
            "  select case when g % 10 = 0 then '无' else lpad((1 + g % 5000)::text, 7, '0') end, %1, g % 300, g % 300 - g % 3, 0, "
            "         g % 200, g % 100, 0, 0, to_char(g, 'FM00000000000000'), 'op' || (g % 8), 2, '粤B' || (g % 9000) "
            "  from generate_series(1, %2) g;"
            "insert into Member_Consumption (Member_ID, Date_Time, T_ID, T_Name, zt, dj, sl, Consumption_id, U_name) "
            "  select case when g % 10 = 0 then '无' else lpad((1 + g % 5000)::text, 7, '0') end, %1, "
            "         lpad((g % 40)::text, 5, '0'), '项目' || (g % 40), 1 + g % 3, 10 + g % 90, 1 + g % 2, "
            "         to_char(g, 'FM00000000000000'), 'op' || (g % 8) from generate_series(1, %2) g;"
            "insert into StaffTC (Staff_name, T_ID, T_Name, tcje, Date_Time, dj, sl, U_Name) "
            "  select '员工' || (g % 20), lpad((g % 40)::text, 5, '0'), '项目' || (g % 40), g % 17, %1, 10 + g % 90, 1, "
            "         'op' || (g % 8) from generate_series(1, %2) g;")
                                .arg(when).arg(rows));
        // Gives the planner statistics for the filled tables before timing.
        execScript(db, QStringLiteral("vacuum analyze"));
        std::printf("filled %d rows in each of four tables in %.1f s\n\n", rows, ms(fill) / 1000);

        bench::SharedDesk desk(db);

        // June 2025 lies inside the filled span. At one row per 90 s that is 30 × 86,400 / 90 =
        // 28,800 rows in each table. all ends at today, so its share of rows depends on the run
        // date.
        const QDate monthFrom(2025, 6, 1), monthTo(2025, 6, 30);
        const Period month{monthFrom, monthTo};
        const Period all{QDate(2000, 1, 1), QDate::currentDate()};
        // The payment records of the figures, as the program selects them.
        const auto payments = [](const StatisticsFilter &f) {
            // The condition is inlined with its own parameters, so the bare statement selects the
            // same rows, date range included.
            return inlined(periodCondition(f, "U_Name"), periodParams(f));
        };

        std::printf("overall statistics of a month\n");
        // The filter is built with an empty operator string.
        const StatisticsFilter monthFigures = StatisticsFilter::overall(monthFrom, monthTo, QString());
        line("every figure (three aggregate queries)", timed(runs, [&] { computeFigures(monthFigures); }),
             timed(runs, [&] {
                 bare(db, "select sum(ss), sum(xj), sum(xyk), sum(djq), sum(czk) from Member_Account_FKJL where " +
                              payments(monthFigures));
             }));
        std::printf("one shift (an operator's day)\n");
        // Within these 12 hours fall 43,200 / 90 = 480 payment rows. U_Name cycles over eight
        // operators, so about 60 belong to op3.
        const StatisticsFilter shift = StatisticsFilter::shift("op3", "2025-06-10 08:00", "2025-06-10 20:00:00");
        line("every figure", timed(runs, [&] { computeFigures(shift); }), timed(runs, [&] {
                 bare(db, "select sum(ss), sum(xj) from Member_Account_FKJL where " + payments(shift));
             }));

        // One grid serves every list. setColumns is called before each open so the columns fit
        // that query.
        widgets::DataGrid grid;
        grid.resize(1000, 700);
        grid.show();
        app.processEvents();

        std::printf("member consumption statistics of a month\n");
        ReportStore::Filter f;
        f.period = month;
        grid.setColumns(ReportStore::billColumns(false));
        // The bare side reads the page and the totals as two statements, mirroring the grid's
        // first page plus its footer.
        const QString bills = whereOf(ReportStore::bills(f, false));
        line("bills: first rows with the footer totals",
             timed(runs, [&] { openList(app, grid, ReportStore::bills(f, false), true); }),
             timed(runs, [&] {
                 bare(db, "select * from Member_Account a where " + bills + " order by a.Date_Time desc limit 256");
                 bare(db, "select count(*), sum(a.YS), sum(a.YH), sum(a.xj), sum(a.czk) from Member_Account a where " +
                              bills);
             }));
        grid.setColumns(ReportStore::itemColumns());
        const QString items = whereOf(ReportStore::items(f));
        line("items: first rows with the footer totals",
             timed(runs, [&] { openList(app, grid, ReportStore::items(f), true); }),
             timed(runs, [&] {
                 bare(db, "select * from Member_Consumption c where " + items + " order by c.Date_Time desc limit 256");
                 bare(db, "select count(*), sum(c.sl), sum(c.dj * c.sl) from Member_Consumption c where " + items);
             }));

        std::printf("rankings over 所有\n");
        grid.setColumns(ReportStore::memberRankingColumns());
        // Rankings open without footer totals.
        line("member ranking",
             timed(runs, [&] { openList(app, grid, ReportStore::memberRanking(all, QString(), QString()), false); }),
             timed(runs, [&] {
                 // The bare member ranking groups and stops at 256 groups without ordering them.
                 bare(db, "select c.Member_ID, sum(c.dj * c.sl), count(*) from Member_Consumption c where " +
                              whereOf(ReportStore::memberRanking(all, QString(), QString())) +
                              " group by c.Member_ID limit 256");
             }));
        grid.setColumns(ReportStore::itemRankingColumns(false));
        // The bare service and product statements differ only in the condition whereOf takes from
        // each query.
        line("service ranking",
             timed(runs, [&] { openList(app, grid, ReportStore::itemRanking(all, QString(), QString(), false), false); }),
             timed(runs, [&] {
                 bare(db, "select T_ID, T_Name, sum(sl), sum(sl * dj) s from Member_Consumption c where " +
                              whereOf(ReportStore::itemRanking(all, QString(), QString(), false)) +
                              " group by T_ID, T_Name order by s desc");
             }));
        grid.setColumns(ReportStore::itemRankingColumns(true));
        line("product ranking",
             timed(runs, [&] { openList(app, grid, ReportStore::itemRanking(all, QString(), QString(), true), false); }),
             timed(runs, [&] {
                 bare(db, "select T_ID, T_Name, sum(sl), sum(sl * dj) s from Member_Consumption c where " +
                              whereOf(ReportStore::itemRanking(all, QString(), QString(), true)) +
                              " group by T_ID, T_Name order by s desc");
             }));
        std::printf("staff commission over 所有\n");
        grid.setColumns(ReportStore::commissionTotalColumns());
        line("totals per staff member",
             timed(runs, [&] { openList(app, grid, ReportStore::commissionTotals(all, QString(), QString()), true); }),
             timed(runs, [&] {
                 // Grouped per staff member, on the same condition as the program's totals.
                 bare(db, "select Staff_name, sum(tcje) from StaffTC where " +
                              whereOf(ReportStore::commissionTotals(all, QString(), QString())) + " group by Staff_name");
             }));
        std::printf("staff commission lines over 所有, newest first\n");
        // The first page's plan as the list reads it: its select in the grid's order.
        const auto sorts = [&](const ListQuery &q) {
            // EXPLAIN of the list's select in the grid's order and page size. The result is true
            // when any plan line mentions Sort, meaning no index supplied the order.
            QSqlQuery plan(db);
            plan.exec(QStringLiteral("explain select * from (%1) kv_q order by Date_Time desc nulls first, id desc limit 256")
                          .arg(inlined(q)));
            bool sort = false;
            while (plan.next())
                sort = sort || plan.value(0).toString().contains(QStringLiteral("Sort"));
            return sort;
        };
        const struct {
            const char *what;
            ListQuery query;
            // With 20 staff names cycling, 员工7 owns one line in twenty: 50,000 of 1,000,000.
            QVector<GridColumn> columns;
        } lineLists[] = {
            {"all lines: first page", ReportStore::commissionLines(all, QString(), QString()),
             ReportStore::commissionLineColumns()},
            {"one staff member's lines: first page", ReportStore::staffLines(all, QStringLiteral("员工7")),
             ReportStore::staffLineColumns()},
        };
        for (const auto &l : lineLists) {
            grid.setColumns(l.columns);
            const double program = timed(runs, [&] { openList(app, grid, l.query, false); });
            const double bareFirst = timed(runs, [&] {
                // The same order, nulls first with id as the tie-breaker, that the plan check
                // examines.
                bare(db, "select * from StaffTC where " + whereOf(l.query) +
                             " order by Date_Time desc nulls first, id desc limit 256");
            });
            // These first pages have their own 50 ms goal. A plan that sorts is marked as over.
            std::printf("  %-52s %8.1f ms   bare SQL %8.1f ms  (x%.1f)   goal < 50 ms%s; plan %s\n", l.what, program,
                        bareFirst, bareFirst > 0 ? program / bareFirst : 0.0, program < 50 ? "" : "  ** over **",
                        sorts(l.query) ? "sorts  ** over **" : "without a sort");
        }
        // The grid closes before the lambda returns.
        grid.close();
    });
}
