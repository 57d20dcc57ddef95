// The product list with 100,000 products: the time to open TF_B_Product (tree, list
// query, first rows on screen), the time to search it by name code, and the program's
// peak memory.
//
// Usage: kv_bench_products [cluster info file] [products]
// The cluster info file is the one kv_test_cluster writes (default: $KV_TEST_CLUSTER);
// a scratch copy of its kv_template database is made and dropped.
#include "data/ConnectionString.h"
#include "widgets/DataGrid.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "data/TDM.h"
#include "catalogue/TF_B_Product.h"
#include "data/TMyADOQuery.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include "BenchMain.h"
#include <unistd.h>
#include <vector>

using namespace kv;
using namespace kv::data;
using namespace kv::widgets;
using bench::ms;


int main(int argc, char **argv)
{
    return bench::windowBench(argc, argv, "kv_bench_products", "[products]", [](bench::Run &run) {
        QApplication &app = run.app;
        QSqlDatabase db = run.db;
        const int products = run.arg(0, 100000);
        execScript(db, bench::productRows(products));
        // As a shop's catalogue stands after autovacuum: statistics taken, index lists merged.
        execScript(db, QStringLiteral("vacuum analyze"));
        {
            bench::SharedDesk desk(db);
            // The name code searched: one that a handful of products carry.
            TMyADOQuery q(db);
            q.setSql(QStringLiteral("select substr(P_Name_Code, 1, 4) from Product where P_ID = '054321'"));
            q.Open();
            const QString code = q.Eof() ? QStringLiteral("ABCD") : q.Fields(0).AsString();
            q.Close();

            auto run = [&](const char *label) {
                std::vector<double> open, search;
                int rows = 0, found = 0;
                for (int i = 0; i < 7; ++i) {
                    QElapsedTimer t;
                    t.start();
                    catalogue::TF_B_Product w;
                    w.show();
                    app.processEvents();
                    open.push_back(ms(t));
                    rows = w.grid()->model()->totalCount();
                    for (int k = 0; k < 5; ++k) {
                        w.findChild<QLineEdit *>("AdvEdit1")->setText(k % 2 ? code.toLower() : code);
                        QElapsedTimer s;
                        s.start();
                        w.search();
                        app.processEvents();
                        search.push_back(ms(s));
                        found = w.grid()->model()->totalCount();
                    }
                    w.reject();
                }
                open.erase(open.begin()); // the first run warms caches and plans
                std::printf("product list, %d products (%d listed), %s\n", products, rows, label);
                std::printf("  open TF_B_Product: median %.1f ms (goal < 300 ms)\n", bench::median(open));
                std::printf("  search by name code \"%s\" (%d found): median %.1f ms (goal < 50 ms)\n",
                            code.toUtf8().constData(), found, bench::median(search));
            };
            run("schema as shipped");
            bench::printPeakMemory();
        }
    });
}
