/*
 * Drives the consumption panel to reprint stored bills and compares the bytes sent to a 58 mm
 * printer, which writes to a file, against golden files. SetUp fixes the receipt clock, turns on
 * raw receipts for layout 6 and inserts a member with a car. bill() then stores a settled bill
 * with its consumption lines, and each test finds that bill in a grid and clicks its reprint
 * button. printed() reads what the click produced, and TearDown clears the fixed clock so later
 * tests print the real time.
 */
#include "data/Session.h"
#include "devices/Receipt58.h"
#include "pos/TF_Consumption.h"
#include "ReceiptSupport.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include "WindowTest.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace kv;
using namespace kv::pos;
using widgets::DataGrid;

namespace {

// Reprints from the consumption panel's orders and walk-in tabs, byte for byte as the
// 58 mm printer gets them, with printing after a sale switched off.
class ReprintTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // If the base SetUp failed fatally, stop here rather than write settings and rows into a
        // fixture that was never set up.
        if (HasFatalFailure())
            return;
        data::session().CurrentUser = "收银员";
        // Seventeen '1' characters, so every position of the rights string is set.
        data::session().ConsumeRights = QString(17, '1');
        // Fixed so the print time in the output is the same on every run and the golden bytes can
        // match.
        devices::setReceiptClock(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)));
        settings::write(settings::Print58_Printer, printerFile());
        test::useRawReceipt(6);
        settings::write(settings::printAfter(6), false);
        exec("insert into Member (Member_ID, Member_Name, Member_Card_Type, Member_Money, Member_xfje, "
             "Member_Integral, Member_Tel) values ('0000001', '张三', '金卡', 70, 140, 19, '13800000001')");
        exec("insert into M_CarBasic (M_ID, M_CarNO, CarType) values ('0000001', '粤A12345', '丰田卡罗拉')");
    }
    void TearDown() override
    {
        devices::setReceiptClock(QDateTime());
        WindowTest::TearDown();
    }
    QString printerFile() const { return programDir() + QStringLiteral("/printer.out"); }
    QByteArray printed() { return test::takePrinted(printerFile()); }
    // A settled bill of that order number with a service, a product and, for a member, a
    // package use.
    void bill(const char *member, const char *order, const char *ys, const char *ss, const char *yh, const char *xj,
              const char *czk, int points, const char *remark, const char *customer = "", const char *tel = "")
    {
        // A member ID of "无" marks a walk-in bill, and such a bill gets no package-use line below.
        const bool walkIn = QString::fromUtf8(member) == "无";
        // Stamped with today's date at 10:00, not the fixed receipt clock. YS, SS, YH, XJ and CZK
        // are passed as text and bound as given.
        exec("insert into Member_Account (Member_ID, Date_Time, DJ_ID, U_Name, YS, SS, YH, XJ, CZK, Consumption_ZT, "
             "Consumption_Integral, NR, Temp_M_Name, Temp_M_Tel) values (:v0, :v1, :v2, '老王', :v3, :v4, :v5, :v6, "
             ":v7, 2, :v8, :v9, :v10, :v11)",
             {QString::fromUtf8(member), QDate::currentDate().toString("yyyy-MM-dd") + " 10:00", order, ys, ss, yh, xj, czk, points,
              QString::fromUtf8(remark), QString::fromUtf8(customer), tel});
        // Two lines per bill: kind 1 with 2 × 30 and kind 2 with 1 × 10, each with its staff list
        // ending in ';'.
        exec("insert into Member_Consumption (Member_ID, Consumption_id, U_name, T_ID, T_Name, zt, sl, dj, tcyg, sycs) "
             "values (:v0, :v1, '老王', '00001', '精致洗车', 1, 2, 30, '小王;', 0), "
             "(:v0, :v1, '老王', '00009', '玻璃水', 2, 1, 10, '小李;', 0)",
             {QString::fromUtf8(member), order});
        // The kind 3 line carries sycs 7, so a member bill's reprint has a package use with a
        // remaining count.
        if (!walkIn)
            exec("insert into Member_Consumption (Member_ID, Consumption_id, U_name, T_ID, T_Name, zt, sl, dj, tcyg, "
                 "sycs) values (:v0, :v1, '老王', '00003', '豪华精洗', 3, 1, 30, '小王;', 7)",
                 {QString::fromUtf8(member), order});
    }
    // Finds a child widget by its object name, so these tests depend on the panel's widget names.
    template <class T> T *w(QObject *root, const char *name) { return child<T>(root, QString::fromLatin1(name)); }
    void openMember(TF_Consumption &p)
    {
        w<QLineEdit>(&p, "AdvEdit1")->setText("0000001");
        w<QPushButton>(&p, "SpeedButton2")->click();
    }
};

} // namespace

TEST_F(ReprintTest, AMemberBillReprintsFromItsStoredRows)
{
    // 100.00 due, 10.00 off, 60.00 paid: 30.00 on account.
    bill("0000001", "20261201100000", "100", "60", "10", "30", "30", 9, "老客户");
    // Paid in full: neither arrears nor change.
    bill("0000001", "20261201110000", "100", "90", "10", "60", "30", 9, "");
    TF_Consumption p;
    openMember(p);
    DataGrid *orders = w<DataGrid>(&p, "DBGridEh1");
    // The paid bill is printed once with print-after-sale off and once with it on. Both must match
    // the same golden file, so the reprint output does not depend on that setting.
    const struct {
        const char *order, *golden;
        bool printAfterSale;
    } cases[] = {
        {"20261201100000", "reprint_arrears.bin", false},
        {"20261201110000", "reprint_paid.bin", false},
        {"20261201110000", "reprint_paid.bin", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.golden);
        settings::write(settings::printAfter(6), c.printAfterSale);
        // Asserted, so that a missing bill stops the case before reprint is clicked on whatever
        // row is current.
        ASSERT_TRUE(orders->locate("DJ_ID", c.order));
        w<QPushButton>(&p, "Button23")->click();
        test::expectGolden(printed(), QStringLiteral("pos/golden/") + c.golden);
    }
}

TEST_F(ReprintTest, AWalkInBillReprintsWithTheCustomersNameAndPhone)
{
    // A walk-in paid 90 in cash and 0 by card and earned no points. The customer's name and phone
    // go into the Temp_M_* columns.
    bill("无", "20261201100000", "100", "90", "10", "90", "0", 0, "", "陈先生", "13900000009");
    TF_Consumption p;
    // Tab 1 holds the walk-in bills. The button loads them, and exactly one row is required so the
    // reprint button acts on this bill.
    w<QTabWidget>(&p, "PageControl1")->setCurrentIndex(1);
    w<QPushButton>(&p, "SpeedButton1")->click();
    ASSERT_EQ(w<DataGrid>(&p, "DBGridEh7")->model()->rowCount(), 1);
    w<QPushButton>(&p, "Button20")->click();
    test::expectGolden(printed(), QStringLiteral("pos/golden/reprint_walk_in.bin"));
}
