// Lists at any size: 100,000 products and 1,000,000 ledger rows (Member_Account). For
// each list: the time to open it (first page on screen) and to show its count, to jump
// to its last row (also before the count), to order it by each column operators order
// by most and by some others, and to jump by the scrollbar, each printed beside the
// bare query that reads the same page; then the program's peak memory.
//
// Usage: kv_bench_lists [cluster info file] [products] [ledger rows]
// The cluster info file is the one kv_test_cluster writes (default: $KV_TEST_CLUSTER);
// a scratch copy of its kv_template database is made and dropped.
#include "catalogue/ProductStore.h"
#include "catalogue/TF_B_Product.h"
#include "data/DbError.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "BenchMain.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScrollBar>
#include <QTableView>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace kv;
using namespace kv::data;
using namespace kv::widgets;

namespace {
using bench::ms;
using bench::timed;


using bench::bare;

// A goal of 0 ms: none but the ratio.
void line(const char *what, double value, double bareValue, double goal)
{
    const QByteArray g = goal > 0 ? QStringLiteral("goal < %1 ms").arg(goal).toUtf8() : QByteArray("");
    std::printf("  %-34s %8.1f ms   bare query %7.1f ms  (x%.1f)   %s%s\n", what, value, bareValue,
                bareValue > 0 ? value / bareValue : 0.0, g.constData(), goal <= 0 || value < goal ? "" : "  ** over **");
}

void ratioLine(const char *what, double value, double bareValue, double goal, double ratio)
{
    const double x = bareValue > 0 ? value / bareValue : 0.0;
    const QByteArray g = goal > 0 ? QStringLiteral("goal < %1 ms, ").arg(goal).toUtf8() : QByteArray("goal ");
    std::printf("  %-34s %8.1f ms   bare query %7.1f ms  (x%.2f)   %s<= x%.1f%s\n", what, value, bareValue, x,
                g.constData(), ratio, (goal <= 0 || value < goal) && x <= ratio ? "" : "  ** over **");
}

// A column the list can be ordered by, with the bare order of its top-N query.
struct SortCase {
    int column;
    QString bareOrder; // the column as the bare query names it
    bool indexed;      // one of the columns operators order by most
};

struct ListCase {
    const char *title;
    ListQuery query;
    QVector<GridColumn> columns;
    QString bareKey; // the key as the bare query names it
    QVector<SortCase> sorts;
};

void runList(QApplication &app, QSqlDatabase db, const ListCase &c, int runs)
{
    // A page read takes a millisecond or two, where a tenth of one is the machine's
    // noise: those pairs are sampled three times as often.
    const int pageRuns = 3 * runs;
    std::printf("%s\n", c.title);
    auto grid = std::make_unique<DataGrid>();
    grid->resize(1000, 700);
    grid->setColumns(c.columns);
    grid->show();
    app.processEvents();
    auto shown = [&] { app.processEvents(); }; // the first page painted
    auto page = [&](const QString &order) { return QStringLiteral("%1 order by %2 limit 256").arg(c.query.sql, order); };

    const auto [read, bareFirst] = bench::byTurns(
        pageRuns, [&] { grid->model()->close(); }, [&] { grid->model()->open(c.query, db); },
        [&] { bare(db, page(c.bareKey)); });
    const double open = timed(runs, {}, [&] {
        grid->open(c.query);
        shown();
    });
    const double bareCount = timed(runs, {}, [&] { bare(db, QStringLiteral("select count(*) from (%1) q").arg(c.query.sql)); });
    // The count arriving adds every row to the view at once: it must cost the view
    // nothing per row.
    const double counted = timed(runs, [&] {
        grid->open(c.query);
        shown();
        QThread::msleep(ulong(2 * bareCount + 50)); // the count is done, not yet shown
    }, [&] {
        grid->model()->waitForCount();
        shown();
    });
    const double bareLast = timed(runs, {}, [&] { bare(db, page(c.bareKey + " desc")); });
    CursorModel *m = grid->model();
    CursorModel alone; // the same list with no view
    alone.setColumns(c.columns);
    const QString key = c.query.key;
    // The model's own reads (what the server is asked) beside the bare query, and the
    // whole step on screen, painting included.
    const auto [lastRead, bareLastCounted] = bench::byTurns(
        pageRuns, [&] { alone.open(c.query, db); alone.waitForTotals(); },
        [&] { alone.text(alone.rowCount() - 1, key); }, [&] { bare(db, page(c.bareKey + " desc")); });
    const auto [lastReadAtOnce, bareLastAtOnce] = bench::byTurns(
        pageRuns, [&] { alone.open(c.query, db); },
        [&] { alone.text(alone.readLast(), key); }, // the count still running
        [&] { bare(db, page(c.bareKey + " desc")); });
    const double lastInGridAtOnce = timed(runs, [&] { grid->open(c.query); shown(); }, [&] {
        m->text(m->readLast(), key);
    });
    const double toEndAtOnce = timed(runs, [&] { grid->open(c.query); shown(); }, [&] {
        grid->selectLast();
        shown();
    });
    const double toEnd = timed(runs, [&] { grid->open(c.query); shown(); m->waitForTotals(); }, [&] {
        grid->selectLast();
        shown();
    });
    grid->open(c.query);
    grid->model()->waitForTotals();
    const int rows = grid->model()->rowCount();
    std::printf("  %d rows, %s\n", rows, grid->model()->totalsKnown() ? "counted" : "count failed");
    line("open (first page read)", read, bareFirst, 50);
    std::printf("  %-30s %8s      goal at most x5 the bare query%s\n", "", "", read <= 5 * bareFirst ? "" : "  ** over **");
    line("open (first page on screen)", open, bareFirst, 50);
    line("  the count arriving on screen", counted, bareFirst, 50);
    std::printf("  %-30s %8s      (the count alone: bare query %.1f ms, run beside the list)\n", "", "", bareCount);
    ratioLine("last page read", lastRead, bareLastCounted, 300, 1.2);
    ratioLine("  the same before the count", lastReadAtOnce, bareLastAtOnce, 300, 1.2);
    line("    in the grid", lastInGridAtOnce, bareLast, 300);
    line("jump to the last row on screen", toEnd, bareLast, 300);
    line("  the same before the count", toEndAtOnce, bareLast, 300);

    for (const SortCase &s : c.sorts) {
        for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            const bool desc = order == Qt::DescendingOrder;
            const QString bareOrder = desc ? QStringLiteral("%1 desc nulls first, %2 desc").arg(s.bareOrder, c.bareKey)
                                           : QStringLiteral("%1 asc nulls last, %2 asc").arg(s.bareOrder, c.bareKey);
            // The list's own reads with no view (the server's share), then in the grid.
            const auto [sortRead, bareSorted] = bench::byTurns(
                s.indexed ? pageRuns : runs, [&] { alone.sort(-1); alone.open(c.query, db); alone.waitForTotals(); },
                [&] { alone.sort(s.column, order); }, [&] { bare(db, page(bareOrder)); });
            const double sortInGrid = timed(runs, [&] { m->sort(-1); m->open(c.query, db); m->waitForTotals(); }, [&] {
                m->sort(s.column, order);
            });
            const double sorted = timed(runs, [&] {
                m->sort(-1);
                grid->view()->sortByColumn(-1, Qt::AscendingOrder);
                grid->open(c.query);
                shown();
                m->waitForTotals();
            }, [&] {
                grid->view()->sortByColumn(s.column, order);
                shown();
            });
            const QByteArray what = QStringLiteral("order by %1 %2%3")
                                        .arg(c.columns[s.column].field, desc ? "desc" : "asc", s.indexed ? "" : " (no index)")
                                        .toUtf8();
            ratioLine(what.constData(), sortRead, bareSorted, s.indexed ? 300 : 0, 1.2);
            line("  in the grid", sortInGrid, bareSorted, s.indexed ? 300 : 0);
            line("  on screen", sorted, bareSorted, s.indexed ? 300 : 0);
            if (s.indexed && desc) {
                // The end in that order, before the count.
                const auto [sortedEnd, bareSortedLast] = bench::byTurns(
                    pageRuns, [&] { alone.sort(s.column, order); alone.open(c.query, db); },
                    [&] { alone.text(alone.readLast(), key); },
                    [&] { bare(db, page(QStringLiteral("%1 asc nulls last, %2 asc").arg(s.bareOrder, c.bareKey))); });
                ratioLine("  its last page before the count", sortedEnd, bareSortedLast, 300, 1.2);
                alone.sort(-1);
            }
        }
    }
    m->sort(-1);
    grid->view()->sortByColumn(-1, Qt::AscendingOrder);
    grid->open(c.query);
    grid->model()->waitForTotals();

    // Scrollbar jumps to far rows, each measured; beside it the bare OFFSET query of
    // the same row from the start.
    std::vector<double> jumps, bareJumps;
    for (int i = 1; i <= 20; ++i) {
        const int r = int(qint64(rows) * ((i * 7919) % 20 + 0.5) / 20);
        QElapsedTimer t;
        t.start();
        grid->view()->verticalScrollBar()->setValue(r);
        grid->selectRow(r);
        shown();
        jumps.push_back(ms(t));
        t.restart();
        bare(db, page(c.bareKey) + QStringLiteral(" offset %1").arg(r));
        bareJumps.push_back(ms(t));
    }
    std::printf("  %-34s median %.1f ms, max %.1f ms   bare offset query median %.1f ms   goal < 300 ms%s\n",
                "scrollbar jump to a far row", bench::median(jumps), *std::max_element(jumps.begin(), jumps.end()),
                bench::median(bareJumps), *std::max_element(jumps.begin(), jumps.end()) < 300 ? "" : "  ** over **");

    // Scrolling all over the list keeps only the pages near the view.
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < rows; r += std::max(1, rows / 200)) {
        grid->selectRow(r);
        shown();
    }
    std::printf("  200 jumps across the list: %.1f ms each, %d pages held\n", ms(t) / 200, grid->model()->pagesHeld());
}
} // namespace

int main(int argc, char **argv)
{
    return bench::windowBench(argc, argv, "kv_bench_lists", "[products] [ledger rows]", [](bench::Run &run) {
        QApplication &app = run.app;
        QSqlDatabase db = run.db;
        const int products = run.arg(0, 100000);
        const int ledger = run.arg(1, 1000000);
        const int runs = 7;
        QElapsedTimer fill;
        fill.start();
        execScript(db, bench::productRows(products));
        execScript(db, QStringLiteral(
            "insert into Member_Account (Member_ID, Date_Time, YS, SS, YH, XJ, CZK, DJ_ID, BZ, U_Name, Consumption_ZT) "
            "  select lpad((g % 5000)::text, 7, '0'), "
            "         to_char(timestamp '2020-01-01' + g * interval '90 seconds', 'YYYY-MM-DD HH24:MI'), "
            "         g % 300, g % 300, 0, g % 300, 0, to_char(g, 'FM00000000000000'), '会员消费', 'admin', 1 + g % 2 "
            "  from generate_series(1, %1) g;").arg(ledger));
        execScript(db, QStringLiteral("vacuum analyze"));
        std::printf("filled %d products and %d ledger rows in %.1f s\n\n", products, ledger, ms(fill) / 1000);

        {
            bench::SharedDesk desk(db);

            const ListQuery productList = catalogue::products::searchQuery(QString(), false);
            runList(app, db,
                    {"product list (TF_B_Product's query)", productList,
                     {{"P_ID", "产品编号", GridColumn::Text, 80}, {"P_Name", "产品名称", GridColumn::Text, 160},
                      {"NoteName", "产品类别", GridColumn::Text, 100}, {"P_TM", "产品条码", GridColumn::Text, 110},
                      {"p_unit", "单位", GridColumn::Text, 50}, {"P_Specification", "规格", GridColumn::Text, 80},
                      {"p_p_price", "进价", GridColumn::Money, 70}, {"P_S_Price", "售价", GridColumn::Money, 70},
                      {"p_zt", "是否禁用", GridColumn::Check, 60}, {"p_bz", "备注", GridColumn::Text, 160}},
                     "P.P_ID",
                     {{1, "P.P_Name", true}, {7, "P.P_S_Price", true}, {6, "P.p_p_price", true}, {3, "P.P_TM", false},
                      {2, "L.NoteName", false}}},
                    runs);

            const QString ledgerSql = QStringLiteral(
                "select id, Member_ID, Date_Time, YS, SS, YH, XJ, CZK, DJ_ID, BZ, U_Name from Member_Account");
            runList(app, db,
                    {"ledger list (Member_Account, sums of YS and SS in the footer)",
                     {ledgerSql, {}, QStringLiteral("id"), {}},
                     {{"id", "序号", GridColumn::Number, 60}, {"Member_ID", "会员卡号", GridColumn::Text, 80},
                      {"Date_Time", "日期", GridColumn::Text, 120}, {"YS", "应收", GridColumn::Money, 70, true, true},
                      {"SS", "实收", GridColumn::Money, 70, true, true}, {"YH", "优惠", GridColumn::Money, 70},
                      {"XJ", "现金", GridColumn::Money, 70}, {"CZK", "储值卡", GridColumn::Money, 70},
                      {"DJ_ID", "单号", GridColumn::Text, 120}, {"BZ", "备注", GridColumn::Text, 100},
                      {"U_Name", "操作员", GridColumn::Text, 60}},
                     "id",
                     {{2, "Date_Time", true}, {1, "Member_ID", true}, {3, "YS", true}, {4, "SS", true},
                      {6, "XJ", false}, {10, "U_Name", false}}},
                    runs);
            std::printf("  (the count and sums alone: bare query %.1f ms, run beside the list)\n\n",
                        timed(3, {}, [&] { bare(db, "select count(*), sum(YS), sum(SS) from Member_Account"); }));

            // The whole window: category tree, list query, first rows on screen.
            const double window = timed(runs, {}, [&] {
                catalogue::TF_B_Product w;
                w.show();
                app.processEvents();
                w.reject();
            });
            std::printf("open the TF_B_Product window: median %.1f ms\n", window);
        }
        bench::printPeakMemory();
    });
}
