// The stock windows at size: 100,000 products and 1,000,000 stock movements. Prints the
// stock query's open (first page read, goal under 50 ms and at most 5 times the bare
// first-page query), a month's movement query (first page read, goal under 100 ms), each
// beside the bare SQL of the same page, and a 50-line purchase save through the document
// store (goal under 200 ms) beside the same writes sent as plain statements.
//
// Usage: kv_bench_stock [cluster info file] [products] [movements]
// The cluster info file is the one kv_test_cluster writes (default: $KV_TEST_CLUSTER);
// a scratch copy of its kv_template database is made and dropped.
#include "stock/DocumentStore.h"
#include "stock/QueryStore.h"
#include "data/DbError.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "BenchMain.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <functional>

using namespace kv;
using namespace kv::data;

namespace {
using bench::ms;
using bench::timed;
using bench::bare;



void line(const char *what, double value, double bareValue, double goal, const char *bareWhat = "bare SQL")
{
    std::printf("  %-34s %8.1f ms   %s %7.1f ms  (x%.1f)   goal < %.0f ms%s\n", what, value, bareWhat, bareValue,
                bareValue > 0 ? value / bareValue : 0.0, goal, value < goal ? "" : "  ** over **");
}

// The query with its parameters written in, for the bare statement.
QString literal(const ListQuery &q)
{
    QString sql = q.sql;
    for (int i = int(q.params.size()) - 1; i >= 0; --i) {
        const QVariant &v = q.params[i];
        const QString text = v.typeId() == QMetaType::Int ? v.toString()
                                                          : u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
        sql.replace(QStringLiteral(":v%1").arg(i), text);
    }
    return sql;
}

const int kLines = 50;

void stage()
{
    saveInTransaction([](data::Tx &tx) {
        stock::document::clearLines();
        for (int i = 1; i <= kLines; ++i)
            stock::document::addLine(tx, QStringLiteral("%1").arg(i * 997 % 100000 + 1, 6, 10, QLatin1Char('0')),
                                     Money::fromInt(10 + i % 7), Money::fromInt(1 + i % 5));
    });
}

// The same writes as plain statements, each prepared once by the driver for the save:
// the lines read and locked with their product names, then per line the stock row locked
// and moved, the movement row, the product's latest purchase price and the log line.
void plainSave(QSqlDatabase db, int n)
{
    auto prepared = [&](const char *sql) {
        QSqlQuery q(db);
        if (!q.prepare(QString::fromUtf8(sql)))
            throw DbError::from(q.lastError(), QString::fromUtf8(sql));
        return q;
    };
    auto run = [](QSqlQuery &q, const QVariantList &values) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(QStringLiteral(":v%1").arg(i), values[i]);
        if (!q.exec())
            throw DbError::from(q.lastError(), q.lastQuery());
    };
    execScript(db, QStringLiteral("begin"));
    QSqlQuery lines(db);
    lines.exec(QStringLiteral("select T.p_id, T.dj, T.sl, P.P_Name from TempTable T left join Product P on P.P_ID = T.p_id "
                              "where T.U_Name = 'admin' order by T.id for update of T"));
    QSqlQuery lock = prepared("select P_SL, P_CBJ from Stock where P_ID = :v0 and Chain_ID = '' for update");
    QSqlQuery move = prepared("update Stock set P_CBJ = round((cast(:v1 as numeric) * cast(:v2 as numeric) + "
                              "abs(P_SL * P_CBJ)) / (cast(:v2 as numeric) + abs(P_SL)), 4), "
                              "P_SL = P_SL + cast(:v2 as numeric) where P_ID = :v0 and Chain_ID = ''");
    QSqlQuery row = prepared("insert into StockChange (id, zt, Ztsm, P_ID, Dj, sl, cb, KC_sl, Date_Time, U_Name, "
                             "Chain_ID, Chain_Name, DW_ID) select :v0, 2, '采购进货', P_ID, cast(:v1 as numeric), "
                             "cast(:v2 as numeric), P_CBJ, P_SL, '2026-01-01 10:00:00', 'admin', '', '', '' "
                             "from Stock where P_ID = :v3 and Chain_ID = ''");
    // A purchase also keeps the product's latest purchase price.
    QSqlQuery latest = prepared("update Product set ZJ_Price = cast(:v1 as numeric) where P_ID = :v0");
    QSqlQuery log = prepared("insert into Sys_Log (rq, U_Name, NR, Chain_ID) values ('2026-01-01 10:00:00', 'admin', :v0, '')");
    const QString id = QStringLiteral("P%1").arg(n);
    while (lines.next()) {
        const QString code = lines.value(0).toString(), dj = lines.value(1).toString(), sl = lines.value(2).toString();
        run(lock, {code});
        run(move, {code, dj, sl});
        run(row, {id, dj, sl, code});
        run(latest, {code, dj});
        run(log, {QStringLiteral("产品进货:") + code + QStringLiteral(";单价") + dj + QStringLiteral("元;数量") + sl});
    }
    execScript(db, QStringLiteral("delete from TempTable where U_Name = 'admin'; commit"));
}
} // namespace

int main(int argc, char **argv)
{
    return bench::windowBench(argc, argv, "kv_bench_stock", "[products] [movements]", [](bench::Run &run) {
        QSqlDatabase db = run.db;
        const int products = run.arg(0, 100000);
        const int movements = run.arg(1, 1000000);
        const int runs = 7;
        QElapsedTimer fill;
        fill.start();
        execScript(db, bench::productRows(products));
        // A stock row per product; movements over a year of days, kinds 1 to 7.
        execScript(db, QStringLiteral(
            "insert into Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) "
            "  select lpad(g::text, 6, '0'), '', '', g % 40, 10 + g % 50 from generate_series(1, %1) g;"
            "insert into StockChange (id, zt, Ztsm, P_ID, Dj, sl, cb, KC_sl, Date_Time, U_Name, Chain_ID, Chain_Name, DW_ID) "
            "  select to_char(g, 'FM00000000000000'), 1 + g % 7, '产品销售', lpad((1 + g % %1)::text, 6, '0'), "
            "         10 + g % 50, case when g % 7 in (0, 1, 4) then 1 + g % 9 else -(1 + g % 3) end, 10, 0, "
            "         to_char(timestamp '2025-01-01' + g * (interval '365 days' / %2), 'YYYY-MM-DD HH24:MI:SS'), "
            "         'admin', '', '', '' from generate_series(1, %2) g;")
                                   .arg(products)
                                   .arg(movements));
        execScript(db, QStringLiteral("vacuum analyze"));
        std::printf("filled %d products, their stock rows and %d movements in %.1f s\n\n", products, movements,
                    ms(fill) / 1000);

        {
            bench::SharedDesk desk(db);
            session() = Session{};
            session().CurrentUser = QStringLiteral("admin");

            widgets::DataGrid grid;
            grid.resize(1000, 700);

            const ListQuery stockList = stock::queries::stockQuery(QString(), QString(), false, false);
            grid.setColumns({{"P_ID", "产品编号"}, {"P_Name", "产品名称"}, {"P_SL", "库存数量", GridColumn::Number},
                             {"P_CBJ", "成本价", GridColumn::Money}, {"zcb", "库存总值", GridColumn::Money}});
            const double bareStock =
                timed(runs, {}, [&] { bare(db, literal(stockList) + " order by P.P_ID limit 256"); });
            const double openStock = timed(runs, {}, [&] { grid.model()->open(stockList, db); });
            std::printf("stock query (库存查询, all categories)\n");
            line("open (first page read)", openStock, bareStock, 50);
            std::printf("  %-34s %8s      goal at most x5 the bare SQL%s\n\n", "", "",
                        openStock <= 5 * bareStock ? "" : "  ** over **");

            stock::queries::MovementFilter month;
            month.from = QDate(2025, 6, 1);
            month.to = QDate(2025, 6, 30);
            const ListQuery moves = stock::queries::movementQuery(month);
            grid.setColumns({{"Date_Time", "日期"}, {"Ztsm", "变动说明"}, {"P_ID", "产品编号"},
                             {"IN_SL", "入库数量", GridColumn::Number}, {"OUT_SL", "出库数量", GridColumn::Number}});
            // Newest first, as the window opens it. The stock list still open has no such
            // column, and an open list refuses an order by a column it lacks: closed first.
            grid.model()->close();
            grid.model()->sort(0, Qt::DescendingOrder);
            const double bareMoves = timed(
                runs, {}, [&] { bare(db, literal(moves) + " order by Date_Time desc nulls first, rk desc limit 256"); });
            // Each opening alone: the count of the one before would share the server with it.
            const double openMoves = timed(runs, [&] { grid.model()->waitForCount(); },
                                           [&] { grid.model()->open(moves, db); });
            std::printf("movement query (产品变动查询, one month of %d movements)\n", movements);
            line("open (first page read)", openMoves, bareMoves, 100);
            std::printf("\n");

            const auto stamp = [](int n) {
                return stock::DocumentStamp{QStringLiteral("B%1").arg(n), QStringLiteral("2026-01-01 10:00:00")};
            };
            int n = 0;
            const auto [viaStore, viaPlain] = bench::byTurns(
                runs * 3, stage,
                [&] {
                    const SaveOutcome o = saveInTransaction(
                        [&](data::Tx &tx) { stock::document::save(tx, stock::document::Kind::Purchase, QString(), stamp(++n), true); });
                    if (o.status != SaveOutcome::Saved)
                        throw std::runtime_error(o.text.toStdString());
                },
                [&] { plainSave(db, ++n); });
            std::printf("purchase of %d lines\n", kLines);
            line("save through the document store", viaStore, viaPlain, 200, "plain statements");
            std::printf("  %-34s %8s      goal at most x1.5 the plain statements%s\n", "", "",
                        viaStore <= 1.5 * viaPlain ? "" : "  ** over **");
        }
    });
}
