/*
 * Drives the handover history window TF_jbjl through its widgets, using rows the fixture inserts.
 * The tests check the date and operator filters of its list, the figures it passes to the detail
 * report, and that printing and exporting do nothing on an empty list. Each test inserts rows
 * first, then opens the window, sets the date pickers and clicks the query button, because the
 * grid stays empty until queried. Only then does it read the grid or the recorded report runs.
 * Dialogs are answered through seam::modal, armed before the click that opens one.
 */
#include "ReportsFixture.h"
#include "reports/TF_jbjl.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QScreen>

using namespace kv;
using namespace kv::reports;
namespace seam = kv::ui::seam;

namespace {


class History : public test::ReportsTest {
protected:
    // Inserts one U_Jbtj row with zero stored-value, credit and voucher takings, where xj defaults
    // to zero and chain to the empty string. The placeholders take begin, end, user, chain, xj in
    // that order, so chain is bound before xj even though it follows xj in the signature.
    void handover(const QString &begin, const QString &end, const QString &user, const QString &xj = "0",
                  const QString &chain = "")
    {
        exec("insert into U_Jbtj (Rq_Begin, Rq_End, U_Name, Chain_ID, XJ, CZK, XYK, DJQ) values (:v0, :v1, :v2, :v3, :v4, 0, 0, 0)",
             {begin, end, user, chain, xj});
    }
};

TEST_F(History, ListsByTheEndDateNewestFirstAndByOperator)
{
    // Gives bob a Users row so the operator combo lists him, and on conflict keeps the insert
    // harmless if id 2 already exists.
    exec("insert into Users (id, U_Name) values ('2', 'bob') on conflict do nothing");
    handover("2026-03-01 22:00", "2026-03-02 06:00", "张三", "10"); // began the day before the first date
    handover("2026-03-05 08:00", "2026-03-05 23:59", "bob", "20");  // ended on the second date
    handover("2026-03-03 08:00", "2026-03-03 18:00", "张三", "30");
    handover("2026-03-05 20:00", "2026-03-06 00:00", "张三");        // ended after
    handover("2026-03-01 08:00", "2026-03-01 23:59", "张三");        // ended before
    handover("2026-03-03 09:00", "2026-03-03 19:00", "张三", "0", "02"); // another branch
    TF_jbjl w;
    auto *combo = child<QComboBox>(&w, "AdvComboBox1");
    EXPECT_EQ(combo->itemText(0), "所有操作员");
    EXPECT_GE(combo->findText("bob"), 1);
    auto *grid = child<widgets::DataGrid>(&w, "DBGridEh1");
    EXPECT_EQ(grid->model()->rowCount(), 0) << "nothing until a query";
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate(2026, 3, 2));
    child<QDateEdit>(&w, "DateTimePicker2")->setDate(QDate(2026, 3, 5));
    child<QPushButton>(&w, "Button1")->click();
    // Only three of the six rows match 2026-03-02 to 2026-03-05, and they come ordered by end
    // time, newest first: 03-05 23:59, then 03-03 18:00, then 03-02 06:00.
    EXPECT_EQ(test::gridColumn(grid, "Rq_Begin"), QStringList({"2026-03-05 08:00", "2026-03-03 08:00", "2026-03-01 22:00"}));
    grid->model()->waitForTotals();
    // The cash total covers only the three listed rows: 20 + 30 + 10 = 60.
    EXPECT_EQ(Money::fromText(grid->model()->totalOf("XJ")), Money::fromInt(60));

    // Picking bob narrows the same date range to his single handover.
    combo->setCurrentIndex(combo->findText("bob"));
    child<QPushButton>(&w, "Button1")->click();
    EXPECT_EQ(test::gridColumn(grid, "U_Name"), QStringList{"bob"});
}

TEST_F(History, TheDetailSumsTheHandoversPeriod)
{
    handover("2026-03-01 09:05", "2026-03-01 18:00", "张三");
    Pay topUp{"2026-03-01 09:05", 0, "储值卡交费;", "200", "150", "20", "30"};
    pay(topUp);
    Pay sale{"2026-03-01 18:00", 2, "消费", "100", "40", "10", "5", "45", "0", 2};
    pay(sale);
    // The top-up at exactly 09:05 and the sale at exactly 18:00 fall inside the period, so both
    // bounds are inclusive. The 999 payment one minute after the end must appear in no figure.
    Pay late{"2026-03-01 18:01", 2, "消费", "999", "999", "0", "0", "0", "0", 2};
    pay(late);
    // The debts come from YS - SS - YH: 100 - 80 - 5 = 15 for consumption state 2, and 50 - 49.99
    // - 0 = 0.01 for state 1, 15.01 together.
    exec("insert into Member_Account (Member_ID, Date_Time, YS, SS, YH, U_Name, Consumption_ZT) values "
         "('0000001', '2026-03-01 12:00', 100, 80, 5, '张三', 2), ('0000001', '2026-03-01 12:00', 50, 49.99, 0, '张三', 1)");
    TF_jbjl w;
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate(2026, 3, 1));
    child<QDateEdit>(&w, "DateTimePicker2")->setDate(QDate(2026, 3, 1));
    child<QPushButton>(&w, "Button1")->click();
    // Rejects the modal dialog the print opens so the test does not block, while the report run is
    // still recorded.
    seam::modal([](QDialog *) { return int(QDialog::Rejected); });
    child<QPushButton>(&w, "Button4")->click();
    const auto &runs = widgets::reportseam::runs();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].name, "report/U_Change1.rmf");
    // Income per tender is top-up plus sale: cash 150 + 40 = 190, credit 20 + 10 = 30, voucher 30
    // + 5 = 35. Money is formatted with two decimals and the 元 suffix.
    const QMap<QString, QString> expect = {
        {"rq1", "2026-03-01 09:05"}, {"rq2", "2026-03-01 18:00"}, {"操作员", "张三"},
        {"现金交费", "150.00元"}, {"信用卡交费", "20.00元"}, {"代金券交费", "30.00元"}, {"交费合计", "200.00元"},
        {"现金消费", "40.00元"}, {"储值卡消费", "45.00元"}, {"信用卡消费", "10.00元"}, {"代金券消费", "5.00元"},
        {"消费合计", "100.00元"}, {"充值或购买套餐欠款", "0.01元"}, {"消费欠款", "15.00元"}, {"欠款合计", "15.01元"},
        {"现金收入", "190.00元"}, {"信用卡收入", "30.00元"}, {"代金券收入", "35.00元"},
    };
    // Each mismatch names its variable, so a failure shows which figure is wrong.
    for (auto it = expect.begin(); it != expect.end(); ++it)
        EXPECT_EQ(runs[0].variables.value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(History, APeriodWithoutRecordsPrintsZeroEverywhere)
{
    handover("2026-03-01 09:05", "2026-03-01 18:00", "张三");
    TF_jbjl w;
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate(2026, 3, 1));
    child<QPushButton>(&w, "Button1")->click();
    seam::modal([](QDialog *) { return int(QDialog::Rejected); });
    // Activating the first row also records a report run, as Button4 does in the detail test.
    child<widgets::DataGrid>(&w, "DBGridEh1")->rowActivated(0);
    const auto &vars = widgets::reportseam::runs().at(0).variables;
    int money = 0;
    for (auto it = vars.begin(); it != vars.end(); ++it)
        if (it.value().endsWith("元")) {
            EXPECT_EQ(it.value(), "0.00元") << it.key().toStdString();
            ++money;
        }
    // These are the same fifteen money variables the detail test checks, so a missing figure fails
    // the count instead of passing unseen.
    EXPECT_EQ(money, 15);
}

TEST_F(History, PrintAndExportNeedRows)
{
    TF_jbjl w;
    // With no handovers the query leaves the grid empty, and the print, export and detail buttons
    // then open no dialog and run no report.
    child<QPushButton>(&w, "Button1")->click();
    child<QPushButton>(&w, "Button2")->click();
    child<QPushButton>(&w, "Button3")->click();
    child<QPushButton>(&w, "Button4")->click();
    EXPECT_TRUE(seam::shown().isEmpty());
    EXPECT_TRUE(widgets::reportseam::runs().isEmpty());
}

} // namespace

// The list of handovers takes the screen's height.
TEST_F(History, OpensAsTallAsTheScreen)
{
    TF_jbjl w;
    int height = 0;
    seam::modal([&](QDialog *d) {
        height = d->height();
        return int(QDialog::Rejected);
    });
    ui::execModal(&w);
    const QRect room = w.screen()->availableGeometry();
    // The product is taken before the division, so 1000 available pixels require a height of at
    // least 800.
    EXPECT_GE(height, room.height() * 8 / 10);
}
