// The front desk through its real windows with 100,000 members and 1,000,000 ledger rows:
// from the operator's key to the window showing the result, for the panel's member search
// (card number, plate, name code, phone), the member list's opening, the sale window's
// opening and a service line added, the checkout through the payment window to the panel
// showing the new bill (receipt to a file printer), and a month of the member consumption
// statistics after "查询". Each step beside the database work of the same step (the store
// calls the window makes, timed bare, lists read on a model with no view), in the same run;
// three runs, each the median of its repetitions.
//
// Then "添加消费" opened [openings] times (at least 50, default 60): its worst and median
// beside a bare durable commit's.
//
// Usage: kv_bench_desk [cluster info file] [members] [ledger rows] [repetitions] [openings]
// The cluster info file is the one kv_test_cluster writes (default: $KV_TEST_CLUSTER);
// a scratch copy of its kv_template database is made and dropped. Run it on the cluster
// with durable commits (KV_TEST_CLUSTER_SETTINGS=shop).
#include "app/TForm1.h"
#include "app/LauncherFrame.h"
#include "data/CursorModel.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "members/MemberCardStore.h"
#include "members/MemberStore.h"
#include "pos/CheckoutStore.h"
#include "pos/HeldBillStore.h"
#include "pos/PanelStore.h"
#include "pos/SaleStore.h"
#include "pos/TF_Consumption.h"
#include "pos/TF_Consumption_Hyxf.h"
#include "reports/ReportStore.h"
#include "util/AppPaths.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include "widgets/ListWindow.h"
#include "widgets/MoneyEdit.h"
#include "BenchMain.h"
#include <QAbstractButton>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace kv;
using namespace kv::data;
using bench::ms;
using widgets::DataGrid;

namespace {

template <class T> T *child(QObject *root, const char *name)
{
    T *w = root->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        throw std::runtime_error(std::string("no widget ") + name);
    return w;
}

// Serves events until the condition holds, then once more so that what changed is painted.
const char *waiting = "";
std::string state; // what the window showed last, when the condition tells it
void waitUntil(const std::function<bool()> &shown)
{
    QElapsedTimer t;
    t.start();
    while (!shown()) {
        if (t.elapsed() > 30000)
            throw std::runtime_error(std::string("the window never showed the result: ") + waiting + " (" + state + "); messages: " +
                                     ui::seam::messages().join(QStringLiteral(" / ")).toStdString());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents();
}

// A window opened modally through the seam: shown as exec() would show it, ready for input.
void showModal(QDialog *d)
{
    d->show();
    if (!QTest::qWaitForWindowExposed(d))
        throw std::runtime_error("the window was not exposed");
    QCoreApplication::processEvents();
}

// The list on a model with no view: its first page and, when asked, its count and sums.
void readList(const ListQuery &q, const QVector<GridColumn> &columns, bool totals)
{
    CursorModel m;
    m.setColumns(columns);
    m.open(q);
    if (totals)
        m.waitForTotals();
}

// The panel's orders tab as the window reads it: the orders with their footer, the newest
// order's lines.
void readOrders(const QString &memberId, const QVector<GridColumn> &columns)
{
    CursorModel o;
    o.setColumns(columns);
    o.open(pos::panel::orders(memberId));
    o.waitForTotals();
    CursorModel l;
    l.open(pos::panel::orderLines(memberId, o.text(0, QStringLiteral("id")).toInt(), o.text(0, QStringLiteral("DJ_ID"))));
}

struct Step {
    std::vector<double> window, database;
};
std::map<std::string, Step> steps;
std::vector<std::string> order;
void record(const std::string &name, double window, double database)
{
    if (!steps.count(name))
        order.push_back(name);
    steps[name].window.push_back(window);
    steps[name].database.push_back(database);
}

void print(int run, double goal300For)
{
    std::printf("run %d (medians)\n", run);
    for (const std::string &name : order) {
        const double w = bench::median(steps[name].window), d = bench::median(steps[name].database);
        const double goal = name.rfind("statistics", 0) == 0 ? goal300For : 100;
        const bool met = w < goal && (goal > 100 || w < 3 * d + 30);
        std::printf("  %-52s %7.1f ms   database %6.1f ms  (x%.1f)   goal < %.0f ms%s%s\n", name.c_str(), w, d,
                    d > 0 ? w / d : 0.0, goal, goal > 100 ? "" : ", < 3x database + 30 ms", met ? "" : "  ** over **");
    }
    steps.clear();
    order.clear();
}

const QString Op = QStringLiteral("cashier");

// Members with a car each, their bills (one every 90 seconds from 2024-01-01) with one line
// each, twenty services and products.
void fillShop(QSqlDatabase db, int members, int rows)
{
    QElapsedTimer fill;
    fill.start();
    const QString when = QStringLiteral("to_char(timestamp '2024-01-01' + g * interval '90 seconds', 'YYYY-MM-DD HH24:MI')");
    execScript(db, QStringLiteral(
        "insert into Card_Type (ID, Card_Name, Services_DZL, Product_DZL) values ('00001', '金卡', 0.9, 1);"
        "insert into Member (Member_ID, Member_Name, Member_Name_Code, Member_Tel, Member_Skin, Member_Card_Type, "
        "                    Member_Money, Member_xfje, Member_Integral, Member_JoinDate, Member_zt) "
        "  select lpad(g::text, 7, '0'), '会员' || g, upper(substr(md5(g::text), 1, 6)), '139' || lpad(g::text, 8, '0'), "
        "         '粤B' || lpad(g::text, 5, '0') || ';', '金卡', 100000, 0, 0, "
        "         to_char(date '2024-01-01' + (g % 1000), 'YYYY-MM-DD'), 0 from generate_series(1, %1) g;"
        "insert into M_CarBasic (M_ID, M_CarNO, CarType) "
        "  select lpad(g::text, 7, '0'), '粤B' || lpad(g::text, 5, '0'), '丰田卡罗拉' from generate_series(1, %1) g;"
        "insert into Services (S_ID, S_Name, S_Name_Code, S_Price) "
        "  select lpad(g::text, 5, '0'), '服务' || g, 'FW' || g, 30 + g from generate_series(1, 20) g;"
        "insert into Product (P_ID, P_Name, P_S_Price) "
        "  select lpad(g::text, 5, '0'), '产品' || g, 35.5 from generate_series(21, 40) g;"
        "insert into Stock (P_ID, Chain_ID, P_SL, P_CBJ) "
        "  select lpad(g::text, 5, '0'), '', 1000000, 20 from generate_series(21, 40) g;"
        "insert into Member_Account (Member_ID, Date_Time, YS, SS, YH, XJ, CZK, XYK, DJQ, DJ_ID, U_Name, "
        "                            Consumption_ZT, CpNO, BZ) "
        "  select lpad((1 + g % %1)::text, 7, '0'), %3, g % 300, g % 300 - g % 3, 0, g % 200, g % 100, 0, 0, "
        "         to_char(g, 'FM00000000000000'), 'op' || (g % 8), 2, '粤B' || lpad((1 + g % %1)::text, 5, '0'), "
        "         '会员消费时交费' from generate_series(1, %2) g;"
        "insert into Member_Consumption (Member_ID, Date_Time, T_ID, T_Name, zt, dj, sl, Consumption_id, U_name) "
        "  select lpad((1 + g % %1)::text, 7, '0'), %3, lpad((1 + g % 20)::text, 5, '0'), '服务' || (1 + g % 20), "
        "         1, 30 + g % 20, 1, to_char(g, 'FM00000000000000'), 'op' || (g % 8) from generate_series(1, %2) g;")
                            .arg(members)
                            .arg(rows)
                            .arg(when));
    execScript(db, QStringLiteral("vacuum analyze"));
    std::printf("filled %d members with a car each, %d bills with a line each, in %.1f s\n\n", members, rows,
                ms(fill) / 1000);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::windowBench(argc, argv, "kv_bench_desk", "[members] [ledger rows] [repetitions] [openings]", [](bench::Run &run) {
        QSqlDatabase db = run.db;
        const int members = run.arg(0, 100000);
        const int reps = run.arg(2, 7);
        QTemporaryDir folder;
        paths::setProgramDir(folder.path());

        bench::SharedDesk desk(db);
        data::session().CurrentUser = Op;
        for (QString *r : {&session().ConsumeRights, &session().MemberRights, &session().ReportRights,
                           &session().StockRights, &session().BasicRights, &session().SystemRights})
            *r = QString(40, u'1');
        data::dm()->LoadSysParameter();
        data::dm()->LoadPointsRules();
        // Card number, name, name code, phone and plates.
        data::dm()->SystemParams.SelectTJ = QStringLiteral("1111001");
        // Sale receipts on the 58 mm text layout, into a file.
        settings::write(settings::Print58_Printer, folder.filePath(QStringLiteral("printer.out")));
        settings::write(settings::printAfter(6), true);
        settings::write(settings::printLayout(6), 3);

        app::TForm1 w;
        w.exitProcess = [](int) {};
        w.resize(1280, 800);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            throw std::runtime_error("the main window was not exposed");
        auto *panel = qobject_cast<pos::TF_Consumption *>(w.frame(app::TForm1::F_Consumption1));
        if (!panel)
            throw std::runtime_error("no consumption panel");
        QLineEdit *searchEdit = child<QLineEdit>(panel, "AdvEdit1");
        auto *label2 = child<QLabel>(panel, "Label2");
        DataGrid *orders = child<DataGrid>(panel, "DBGridEh1");
        const SystemParameters &p = data::dm()->SystemParams;

        auto nav = [&](const char *button) { QTest::mouseClick(child<QToolButton>(&w, button), Qt::LeftButton); };

        // The panel's search as the operator types it, Enter, and the member with the
        // orders on screen; its database work: the search, the member row, cars, package
        // picks reset, the orders with their footer and the newest order's lines.
        auto search = [&](const char *kind, const QString &text, const QString &id) {
            nav("AdvShapeButton4");
            for (int i = 0; i <= reps; ++i) {
                panel->ClearMember();
                QCoreApplication::processEvents();
                searchEdit->setFocus();
                searchEdit->setText(text);
                QElapsedTimer t;
                t.start();
                QTest::keyClick(searchEdit, Qt::Key_Return);
                waiting = "the member searched and the orders";
                waitUntil([&] {
                    state = label2->text().toStdString() + " with " + std::to_string(orders->model()->rowCount()) + " orders";
                    return label2->text() == id && orders->model()->rowCount() > 0;
                });
                const double window = ms(t);
                t.restart();
                pos::panel::firstMatches(text, p);
                const auto m = pos::panel::member(id);
                const QStringList plates = pos::panel::plates(id);
                pos::panel::car(id, plates.value(0));
                readOrders(id, orders->model()->columns());
                if (i > 0)
                    record(std::string("panel search by ") + kind + ", to figures and orders", window, ms(t));
            }
        };

        // "会员信息" from the member panel to the list's first page on screen; its database
        // work: the card types and the list's first page with its count.
        auto memberList = [&] {
            nav("AdvShapeButton5");
            QToolButton *open = child<QToolButton>(w.frame(app::TForm1::F_Member1), "AdvShapeButton1");
            QVector<GridColumn> listColumns;
            for (int i = 0; i <= reps; ++i) {
                double window = 0;
                QElapsedTimer t;
                ui::seam::modal([&](QDialog *d) {
                    showModal(d);
                    auto *list = qobject_cast<widgets::ListWindow *>(d);
                    if (!list)
                        throw std::runtime_error("会员信息 opened no list window");
                    DataGrid *g = list->grid();
                    waiting = "at line 250"; waitUntil([&] { return g->model()->rowCount() > 0; });
                    listColumns = g->model()->columns();
                    window = ms(t);
                    return int(QDialog::Rejected);
                });
                t.start();
                QTest::mouseClick(open, Qt::LeftButton);
                t.restart();
                members::cards::enabledCardTypes();
                readList(members::store::searchQuery(members::store::States::Usable, QString(), QString()), listColumns, false);
                if (i > 0)
                    record("member list 会员信息 opened to its first page", window, ms(t));
            }
        };

        // A sale on the member shown: "添加消费" to the window ready for input, a service
        // found and its line added, "结账" through the cash window to the panel showing the
        // new bill with the receipt printed.
        auto sell = [&](const QString &id) {
            nav("AdvShapeButton4");
            searchEdit->setText(id);
            QTest::keyClick(searchEdit, Qt::Key_Return);
            waiting = "at line 272"; waitUntil([&] { return label2->text() == id && orders->model()->rowCount() > 0; });
            QAbstractButton *add = child<QAbstractButton>(panel, "Button1");
            for (int i = 0; i <= reps; ++i) {
                const QString newest = orders->model()->text(0, QStringLiteral("DJ_ID"));
                double opened = 0, lineAdded = 0, toPayment = 0;
                QElapsedTimer t, pay;
                ui::seam::modal([&](QDialog *d) {
                    showModal(d);
                    QLineEdit *itemSearch = child<QLineEdit>(d, "AdvEdit1");
                    waiting = "at line 281"; waitUntil([&] { return d->isVisible() && itemSearch->hasFocus(); });
                    opened = ms(t);
                    child<QRadioButton>(d, "RadioButton1")->setChecked(true);
                    QCoreApplication::processEvents(); // the tender's repaint is not the line's
                    // The service: its code typed, Enter, the picker's Enter, the editor saved.
                    DataGrid *lines = child<DataGrid>(d, "DBGridEh2");
                    ui::seam::modal([&](QDialog *e) {
                        showModal(e);
                        QTest::mouseClick(child<QAbstractButton>(e, "Button1"), Qt::LeftButton);
                        return e->result();
                    });
                    itemSearch->setText(QStringLiteral("00003"));
                    t.restart();
                    QTest::keyClick(itemSearch, Qt::Key_Return);
                    DataGrid *picker = child<DataGrid>(d, "DBGridEh3");
                    waiting = "at line 295"; waitUntil([&] { return picker->model()->rowCount() > 0; });
                    QTest::mouseClick(child<QAbstractButton>(d, "Button5"), Qt::LeftButton);
                    waiting = "at line 297"; waitUntil([&] { return lines->model()->rowCount() == 1; });
                    lineAdded = ms(t);
                    // "结账": the cash window, its confirmation.
                    ui::seam::modal([&](QDialog *x) {
                        showModal(x);
                        toPayment = ms(t);
                        pay.start();
                        QTest::mouseClick(child<QAbstractButton>(x, "Button1"), Qt::LeftButton);
                        return x->result();
                    });
                    t.restart();
                    QTest::mouseClick(child<QAbstractButton>(d, "Button1"), Qt::LeftButton);
                    return d->result();
                });
                t.start();
                QTest::mouseClick(add, Qt::LeftButton);
                waiting = "at line 313"; waitUntil([&] { return orders->model()->rowCount() > 0 && orders->model()->text(0, QStringLiteral("DJ_ID")) != newest; });
                const double paid = ms(pay), checkout = toPayment + paid;

                // The same work bare: the window's opening.
                QElapsedTimer b;
                b.start();
                for (pos::sale::Kind k : {pos::sale::Service, pos::sale::Product}) {
                    readList(pos::sale::lines(Op, k), {}, true);
                    pos::sale::sums(Op, k);
                }
                data::dm()->GetMemberKnje(id);
                pos::panel::car(id, pos::panel::plates(id).value(0));
                saveInTransaction([&](Tx &tx) { pos::held::openSale(tx, Op, id); });
                readList(pos::sale::packages(id), {}, true);
                const double openDb = ms(b);
                // A line: the find, the line's price, its editor's commission lines (left
                // over ones dropped, the list read) and its save, the editor's leftovers
                // dropped again as it closes, and the lines with their sums.
                b.restart();
                readList(pos::sale::findServices(QStringLiteral("00003")), {}, false);
                pos::sale::lineOf(Op, pos::sale::Service, QStringLiteral("00003"));
                const pos::sale::ItemPrice price = pos::sale::priceOf(pos::sale::Service, QStringLiteral("金卡"), QStringLiteral("00003"),
                                                            QDate::currentDate());
                const pos::sale::LineOwner owner{Op, pos::sale::Service, QStringLiteral("00003"), 0};
                pos::sale::dropPending(owner);
                readList(pos::sale::pendingCommission(owner), {}, true);
                pos::sale::LineInput in;
                in.itemId = QStringLiteral("00003");
                in.name = QStringLiteral("服务3");
                in.price = price.price;
                in.count = Money::fromInt(1);
                saveInTransaction([&](Tx &) { pos::sale::saveLine(owner, in, false); });
                pos::sale::dropPending(owner);
                readList(pos::sale::lines(Op, pos::sale::Service), {}, true);
                pos::sale::sums(Op, pos::sale::Service);
                pos::sale::sums(Op, pos::sale::Product);
                const double lineDb = ms(b);
                // The checkout: the save, the receipt's lines, the work cleared, the orders again.
                b.restart();
                pos::CheckoutInput ci;
                ci.memberId = id;
                data::Settlement cash;
                cash.due = price.price;
                cash.cash = price.price;
                ci.amounts = pos::settle(pos::SaleTender::Cash, price.price, cash);
                ci.points = 0;
                saveInTransaction([&](Tx &tx) { pos::checkout(tx, ci); });
                pos::sale::receiptLines(Op, pos::sale::Service);
                pos::sale::receiptLines(Op, pos::sale::Product);
                pos::sale::clearWork(Op);
                readOrders(id, orders->model()->columns());
                const double checkoutDb = ms(b);
                if (i > 0) {
                    record("添加消费 to the sale window ready for input", opened, openDb);
                    record("a service line added (code, Enter, picked, saved)", lineAdded, lineDb);
                    record("结账 through the cash window to the new bill on the panel", checkout, checkoutDb);
                    record("   of it: the cash window confirmed to the panel", paid, checkoutDb);
                }
            }
        };

        // "添加消费" opened and closed again and again on the member shown, each opening to the
        // window ready for input, by turns with a bare durable commit (one row written) on
        // the same cluster: the worst and the median of each. The opening's writes wait for
        // no disk; a commit that does can wait behind a checkpoint.
        auto openings = [&](const QString &id, int times) {
            nav("AdvShapeButton4");
            searchEdit->setText(id);
            QTest::keyClick(searchEdit, Qt::Key_Return);
            waiting = "the member for the openings";
            waitUntil([&] { return label2->text() == id; });
            QAbstractButton *add = child<QAbstractButton>(panel, "Button1");
            std::vector<double> opened, bare;
            for (int i = 0; i <= times; ++i) {
                QElapsedTimer t;
                double took = 0;
                ui::seam::modal([&](QDialog *d) {
                    showModal(d);
                    QLineEdit *itemSearch = child<QLineEdit>(d, "AdvEdit1");
                    waiting = "the sale window ready";
                    waitUntil([&] { return d->isVisible() && itemSearch->hasFocus(); });
                    took = ms(t);
                    return int(QDialog::Rejected);
                });
                t.start();
                QTest::mouseClick(add, Qt::LeftButton);
                QCoreApplication::processEvents();
                QElapsedTimer b;
                b.start();
                saveInTransaction([&](Tx &) {
                    TMyADOQuery q;
                    q.setSql(QStringLiteral("update Sys_Parameter set xsw = xsw"));
                    q.ExecSQL();
                });
                if (i > 0) { // the first warms the window's statements
                    opened.push_back(took);
                    bare.push_back(ms(b));
                }
            }
            const auto worst = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
            std::printf("添加消费 opened %d times: worst %.1f ms, median %.1f ms (goal worst < 200 ms, median < 100 ms)%s\n",
                        times, worst(opened), bench::median(opened),
                        worst(opened) < 200 && bench::median(opened) < 100 ? "" : "  ** over **");
            std::printf("  a bare durable commit beside them: worst %.1f ms, median %.1f ms\n\n", worst(bare),
                        bench::median(bare));
        };

        // "会员消费统计" for one month after "查询"; its database work: the three lists with
        // their footers and the first bill's lines.
        auto statistics = [&] {
            nav("AdvShapeButton7");
            QToolButton *open = child<QToolButton>(w.frame(app::TForm1::F_Report1), "AdvShapeButton1");
            double window = 0;
            ui::seam::modal([&](QDialog *d) {
                showModal(d);
                for (int i = 0; i <= reps; ++i) {
                    child<QDateEdit>(d, "DateTimePicker1")->setDate(QDate(2024, 1, 1));
                    child<QDateEdit>(d, "DateTimePicker2")->setDate(QDate(2024, 1, 31));
                    DataGrid *bills = child<DataGrid>(d, "DBGridEh1");
                    DataGrid *lines = child<DataGrid>(d, "DBGridEh2");
                    DataGrid *items = child<DataGrid>(d, "DBGridEh3");
                    DataGrid *arrears = child<DataGrid>(d, "DBGridEh4");
                    bills->close();
                    lines->close();
                    QCoreApplication::processEvents();
                    QElapsedTimer t;
                    t.start();
                    QTest::mouseClick(child<QAbstractButton>(d, "Button1"), Qt::LeftButton);
                    waiting = "at line 397"; waitUntil([&] {
                        return bills->model()->rowCount() > 0 && lines->model()->rowCount() > 0 &&
                               bills->model()->totalsKnown() && items->model()->totalsKnown() &&
                               arrears->model()->totalsKnown();
                    });
                    window = ms(t);
                    t.restart();
                    reports::ReportStore::Filter f;
                    f.period = {QDate(2024, 1, 1), QDate(2024, 1, 31)};
                    f.chainName = session().CurrentChainName;
                    readList(reports::ReportStore::bills(f, false), reports::ReportStore::billColumns(false), true);
                    readList(reports::ReportStore::items(f), reports::ReportStore::itemColumns(), true);
                    readList(reports::ReportStore::bills(f, true), reports::ReportStore::billColumns(true), true);
                    {
                        CursorModel m;
                        m.open(reports::ReportStore::bills(f, false));
                        readList(reports::ReportStore::billLines(m.text(0, QStringLiteral("DJ_ID"))), {}, false);
                    }
                    if (i > 0)
                        record("statistics 会员消费统计, a month after 查询", window, ms(t));
                }
                return int(QDialog::Rejected);
            });
            QTest::mouseClick(open, Qt::LeftButton);
        };

        for (int r = 1; r <= 3; ++r) {
            // Above a tenth of the members: no other member's phone holds the card number.
            const int n = members / 10 + 1 + (r * 7919) % (members - members / 10);
            const QString id = QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
            QSqlQuery q(db);
            q.exec("select Member_Name_Code from Member where Member_ID = '" + id + "'");
            q.next();
            const QString code = q.value(0).toString();
            search("card number", id, id);
            search("plate", QStringLiteral("粤B%1").arg(n, 5, 10, QLatin1Char('0')), id);
            search("name code", code, id);
            search("phone", QStringLiteral("139%1").arg(n, 8, 10, QLatin1Char('0')), id);
            memberList();
            sell(id);
            statistics();
            print(r, 300);
        }
        openings(QStringLiteral("%1").arg(members / 2, 7, 10, QLatin1Char('0')), std::max(50, run.arg(3, 60)));
        panel->ClearMember();
    }, [](const QStringList &args) {
        const int members = args.value(0, QStringLiteral("100000")).toInt();
        const int rows = args.value(1, QStringLiteral("1000000")).toInt();
        return bench::KeptFill{QStringLiteral("kv_bench_desk_fill_%1_%2").arg(members).arg(rows),
                               [=](QSqlDatabase db) { fillShop(db, members, rows); }};
    });
}
