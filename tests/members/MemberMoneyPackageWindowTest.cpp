/*
 * Tests the member payment windows against a test database: package purchase, package refund, debt
 * repayment, and the payments hub that opens them. Each test seeds member, catalogue, package-line
 * or debt rows through MoneyFixture helpers and calls payWith, which fixes the settlement the
 * payment step returns and records each request. The window is then driven by keys, clicks, and
 * queued seam answers, messages or dialog handlers, and the results are read from its public
 * fields, its labels and the database. Some tests start a second front desk process on its own
 * connection to act on the same member while the window is open, checking that ticks and marks
 * stay with the window that made them.
 */
#include "MoneyFixture.h"
#include "../pos/FrontDesks.h"
#include "ReceiptSupport.h"
#include "data/Settlement.h"
#include "data/TDM.h"
#include "members/TF_Member_Money.h"
#include "members/TF_Member_Money_HK.h"
#include "members/TF_Member_Package_Money.h"
#include "members/TF_Member_Package_MoneyTF.h"
#include "members/TF_Member_Package_MoneyTFCS.h"
#include "util/Dialogs.h"
#include "util/Gbk.h"
#include "util/Settings.h"
#include "widgets/CatalogueOpeners.h"
#include "widgets/DataGrid.h"
#include "widgets/MoneyEdit.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace kv;
using namespace kv::data;
using namespace kv::members;

class MemberMoneyPackageWindowTest : public test::MoneyFixture {
protected:
    void TearDown() override
    {
        // The payment opener, package-line picker and staff adder are reset to empty before the
        // fixture tears down, so none installed by a test stays set for the next one.
        setPaymentOpener({});
        widgets::setPackageLinePicker({});
        widgets::setStaffAdder({});
        MoneyFixture::TearDown();
    }
    void payWith(std::optional<Settlement> s)
    {
        // Every payment request is appended to requests, and the same captured settlement, or none
        // when s is empty, is returned each time.
        setPaymentOpener([this, s](const PaymentRequest &r, QWidget *) {
            requests.push_back(r);
            return s;
        });
    }
    // Builds the settlement a payment step would return. Received is capped at due, any excess
    // paid is change, the shortfall is arrears, and netCash keeps all the cash whenever something
    // is owed. Example: split("300", "0", "200") gives paid 200, received 200, change 0, arrears
    // 100, netCash 0.
    static Settlement split(const char *due, const char *cashIn, const char *card = "0")
    {
        Settlement s;
        s.due = m(due);
        s.cash = m(cashIn);
        s.card = m(card);
        const Money paid = s.cash + s.card;
        s.received = std::min(s.due, paid);
        s.change = paid > s.due ? paid - s.due : Money();
        s.arrears = s.due - s.received;
        // For 100 due with 120 cash: change 20, arrears 0, so netCash is 120 − 20 = 100.
        s.netCash = s.arrears > Money() ? s.cash : s.cash - s.change;
        return s;
    }
    MoneyMember figures(Money balance, Money debt = Money())
    {
        // Only balance and debt vary between tests; the balance passed here may differ from the
        // stored one, to mimic a window opened before another desk spent from the card.
        MoneyMember f;
        f.id = Id;
        f.name = QStringLiteral("张三");
        f.cardType = QStringLiteral("金卡");
        f.phone = QStringLiteral("13800000000");
        f.balance = balance;
        f.debt = debt;
        return f;
    }
    // A click on the check cell of a grid's row.
    static void tickRow(widgets::DataGrid *g, int row)
    {
        if (!g->window()->isVisible())
            g->window()->show(); // the view lays its rows out once shown
        QTableView *v = g->view();
        // The click lands at the centre of the row's first-column cell.
        const QRect r = v->visualRect(v->model()->index(row, 0));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    }
    void catalogue()
    {
        // One service priced 30, and one package P01 priced 300 holding 10 uses of that service at
        // 30.
        service("00001", "洗车", "30");
        exec("insert into Package (Package_ID, Package_Name, Package_Price) values ('P01', '洗车套餐', 300)");
        exec("insert into Package_mx (Package_id, S_ID, Package_CS, Package_DJ, Package_LX) "
             "values ('P01', '00001', 10, 30, 0)");
    }
    // trim_scale drops trailing zeros, so a stored 40.00 compares as "40"; the query reads the
    // member table's single row.
    QString balance() { return text("select trim_scale(Member_Money)::text from Member"); }
    QVector<PaymentRequest> requests;
};

// ---- Package purchase ------------------------------------------------------------------------

TEST_F(MemberMoneyPackageWindowTest, ChoosingAPackageCopiesItsLinesAndPrice)
{
    catalogue();
    member(Id, m("100"));
    // 300 due, paid 240 in cash and 60 by card, so only the card part comes off the balance of
    // 100.
    payWith(split("300", "240", "60"));
    TF_Member_Package_Money w;
    ASSERT_TRUE(w.fill(figures(m("100"))));
    auto *box = child<QComboBox>(&w, "AdvComboBox5");
    // Index 0 is the custom entry; index 1 is P01, whose 300 fills both the label and the amount.
    EXPECT_EQ(box->itemText(0), QStringLiteral("自定义"));
    box->setCurrentIndex(1);
    EXPECT_EQ(child<QLabel>(&w, "Label9")->text(), QStringLiteral("套餐总值300元"));
    EXPECT_EQ(child<QLineEdit>(&w, "AdvEdit12")->text(), "300.00");
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].window, PaymentWindow::Combined);
    // The request carries the balance given to fill, 100.
    EXPECT_EQ(requests[0].cardBalance, m("100"));
    // 100 − 60 by card = 40, both in the window's field and in the database; the package line gets
    // P01's 10 uses.
    EXPECT_EQ(w.CardBalance, m("40"));
    EXPECT_EQ(balance(), "40");
    EXPECT_EQ(text("select Package_SYCS::text from Member_Package"), "10");
}

TEST_F(MemberMoneyPackageWindowTest, AFailedPurchaseSetsTheBalanceBackAndStaysOpen)
{
    catalogue();
    member(Id, m("50")); // spent since the window opened on 100.00
    payWith(split("300", "240", "60"));
    TF_Member_Package_Money w;
    ASSERT_TRUE(w.fill(figures(m("100"))));
    child<QComboBox>(&w, "AdvComboBox5")->setCurrentIndex(1);
    // The stored 50 is below the 60 card part, so the save is refused with this message.
    ui::seam::expectMessage(QStringLiteral("卡内金额小于储值卡收费，请重新输入！"));
    QTest::keyClick(&w, Qt::Key_F5);
    // The result stays 0, CardBalance is back at the 100 the window opened on, and no account or
    // package row was written.
    EXPECT_EQ(w.result(), 0);
    EXPECT_EQ(w.CardBalance, m("100"));
    EXPECT_EQ(count("Member_Account"), 0);
    EXPECT_EQ(count("Member_Package"), 0);
}

TEST_F(MemberMoneyPackageWindowTest, CustomLinesSetThePriceAndEmptyingReturnsToCustom)
{
    catalogue();
    member(Id, Money());
    // The picker writes one line of 2 uses at 25 into T_Insert_Package under the cashier's name
    // and reports success.
    widgets::setPackageLinePicker([this](QWidget *, int) {
        exec("insert into T_Insert_Package (S_ID, Package_CS, Package_DJ, U_Name, Package_LX) "
             "values ('00001', 2, 25, 'cashier', 0)");
        return true;
    });
    TF_Member_Package_Money w;
    ASSERT_TRUE(w.fill(figures(Money())));
    // With neither a package nor a custom line chosen, F5 is refused with this message.
    ui::seam::expectMessage(QStringLiteral("请选择要交费的套餐！"));
    QTest::keyClick(&w, Qt::Key_F5);
    child<QPushButton>(&w, "SpeedButton2")->click();
    // 2 uses × 25 = 50.00.
    EXPECT_EQ(child<QLineEdit>(&w, "AdvEdit12")->text(), "50.00");
    child<QComboBox>(&w, "AdvComboBox5")->setCurrentIndex(1); // its one line replaces the custom ones
    EXPECT_EQ(child<QLineEdit>(&w, "AdvEdit12")->text(), "300.00");
    // The clearing button asks first; answering yes empties the grid and returns the choice to the
    // custom entry.
    ui::seam::answer(true);
    child<QPushButton>(&w, "SpeedButton4")->click();
    EXPECT_TRUE(child<widgets::DataGrid>(&w, "DBGridEh1")->isEmpty());
    EXPECT_EQ(child<QComboBox>(&w, "AdvComboBox5")->currentIndex(), 0);
}

// ---- Package refund ------------------------------------------------------------------------------

TEST_F(MemberMoneyPackageWindowTest, TickingALineAsksTheCountAndProposesTheAmount)
{
    member(Id, Money());
    service("00001", "洗车", "30");
    // One line of 10 uses at 30.
    memberLine(Id, "00001", 10, "30");
    payWith(split("100", "100"));
    TF_Member_Package_MoneyTF w;
    ASSERT_TRUE(w.fill(figures(Money())));
    auto *grid = child<widgets::DataGrid>(&w, "DBGridEh1");
    // The count dialog starts at all 10 uses; 11 is refused with a message, then 4 is accepted.
    ui::seam::modal([](QDialog *d) {
        auto *count = d->findChild<QLineEdit *>("AdvEdit12");
        EXPECT_EQ(count->text(), "10");
        count->setText("11");
        ui::seam::expectMessage(QStringLiteral("退回次数不能大于可用次数！"));
        d->findChild<QPushButton *>("Button1")->click();
        count->setText("4");
        d->findChild<QPushButton *>("Button1")->click();
        return d->result();
    });
    tickRow(grid, 0);
    // 4 × 30 = 120, shown and proposed as the amount, which the operator then lowers to 100.
    EXPECT_EQ(child<QLabel>(&w, "Label9")->text(), QStringLiteral("退费总值120元"));
    EXPECT_EQ(child<QLineEdit>(&w, "AdvEdit12")->text(), "120.00");
    auto *amount = child<QLineEdit>(&w, "AdvEdit12");
    amount->setText("100");
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The refund is stored as a negative package amount, and the line keeps 10 − 4 = 6 uses.
    EXPECT_EQ(text("select trim_scale(Package_Money)::text from Member_Account"), "-100");
    EXPECT_EQ(row("select Package_SYCS::text, xzzt::text, Package_TFCS::text from Member_Package"),
              QStringList({"6", "0", "0"})); // closing left no marks
}

// The window opened on a balance of 100.00; another desk spent 60.00 from the card before
// the refund was saved: the receipt shows the 40.00 the save found.
TEST_F(MemberMoneyPackageWindowTest, TheRefundReceiptShowsTheBalanceAsTheSaveReadIt)
{
    const QString printer = programDir() + "/printer.out";
    // The receipt is written to a file under the program directory, which takePrinted reads back
    // for decoding.
    test::useRawReceipt(5);
    settings::write(settings::Print58_Printer, printer);
    member(Id, m("100"));
    service("00001", "洗车", "30");
    memberLine(Id, "00001", 10, "30");
    payWith(split("120", "120"));
    TF_Member_Package_MoneyTF w;
    ASSERT_TRUE(w.fill(figures(m("100"))));
    // Label8 shows the balance given to fill.
    EXPECT_EQ(child<QLabel>(&w, "Label8")->text(), "100.00");
    ui::seam::modal([](QDialog *d) {
        d->findChild<QLineEdit *>("AdvEdit12")->setText("4");
        d->findChild<QPushButton *>("Button1")->click();
        return d->result();
    });
    tickRow(child<widgets::DataGrid>(&w, "DBGridEh1"), 0);
    // This runs after the tick and before F5, so only the save sees 100 − 60 = 40.
    exec("update Member set Member_Money = Member_Money - 60"); // the other desk's sale
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const QString receipt = gbk::decode(test::takePrinted(printer));
    EXPECT_TRUE(receipt.contains(QStringLiteral("卡内余额：40.00"))) << receipt.toStdString();
    // The balance the window opened on appears nowhere on the receipt.
    EXPECT_FALSE(receipt.contains(QStringLiteral("100.00")));
}

// While this window holds a mark, another desk (a process with its own connection) opens
// and closes its refund window on the same member, sells a use of the member's other line
// and marks that line in a refund window of its own. This window's mark is untouched: the
// save gives back its line alone, and its receipt lists that line alone.
TEST_F(MemberMoneyPackageWindowTest, ARefundWindowsMarksAreItsOwnWhateverAnotherDeskDoes)
{
    const QString printer = programDir() + "/printer.out";
    test::useRawReceipt(5);
    settings::write(settings::Print58_Printer, printer);
    member(Id, Money());
    service("00001", "洗车", "30");
    service("00002", "打蜡", "80");
    memberLine(Id, "00001", 10, "30"); // this window's, the first row
    // other is the id of the second line, passed to desk B's commands.
    const int other = memberLine(Id, "00002", 10, "80");
    payWith(split("60", "60"));
    TF_Member_Package_MoneyTF w;
    ASSERT_TRUE(w.fill(figures(Money())));
    auto *grid = child<widgets::DataGrid>(&w, "DBGridEh1");
    ui::seam::modal([](QDialog *d) {
        d->findChild<QLineEdit *>("AdvEdit12")->setText("2");
        d->findChild<QPushButton *>("Button1")->click();
        return d->result();
    });
    tickRow(grid, 0);
    // 2 uses × 30 = 60.
    EXPECT_EQ(child<QLabel>(&w, "Label9")->text(), QStringLiteral("退费总值60元"));
    {
        // Desk B runs in its own process and connection; leaving this scope closes it before this
        // window saves.
        test::FrontDesks deskB(clusterServer(), databaseName(), {"cashier2"}, openSecond("gate"));
        EXPECT_EQ(deskB.run(0, "refundwindow 0000001"), "saved");
        EXPECT_EQ(deskB.run(0, QString("use 0000001 %1 1").arg(other)), "saved");
        EXPECT_EQ(deskB.run(0, QString("markrefund 0000001 %1 3").arg(other)), "saved");
    }
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(text("select string_agg(Package_SYCS::text, ',' order by id) from Member_Package"), "8,9");
    EXPECT_EQ(row("select trim_scale(Package_Money)::text, NR from Member_Account where Package_Money <> 0"),
              QStringList({"-60", QStringLiteral("退回金额：60.00\r退回次数：2\r")}));
    const QString receipt = gbk::decode(test::takePrinted(printer));
    EXPECT_TRUE(receipt.contains(QStringLiteral("洗车"))) << receipt.toStdString();
    EXPECT_FALSE(receipt.contains(QStringLiteral("打蜡"))) << receipt.toStdString();
}

TEST_F(MemberMoneyPackageWindowTest, UntickingAndClosingLeaveNoMarks)
{
    member(Id, Money());
    service("00001", "洗车", "30");
    memberLine(Id, "00001", 10, "30");
    {
        TF_Member_Package_MoneyTF w;
        ASSERT_TRUE(w.fill(figures(Money())));
        auto *grid = child<widgets::DataGrid>(&w, "DBGridEh1");
        // Accepting the count dialog unchanged takes all 10 uses: 10 × 30 = 300.
        ui::seam::modal([](QDialog *d) {
            d->findChild<QPushButton *>("Button1")->click();
            return d->result();
        });
        tickRow(grid, 0);
        EXPECT_EQ(child<QLabel>(&w, "Label9")->text(), QStringLiteral("退费总值300元"));
        // A second click on the same row unticks it, and the total drops to 0.
        tickRow(grid, 0);
        EXPECT_EQ(child<QLabel>(&w, "Label9")->text(), QStringLiteral("退费总值0元"));
        ui::seam::expectMessage(QStringLiteral("请选择要退费的项目！"));
        QTest::keyClick(&w, Qt::Key_F5);
        // Ticking again needs a new dialog handler; the window is then rejected while the mark is
        // set.
        ui::seam::modal([](QDialog *d) {
            d->findChild<QPushButton *>("Button1")->click();
            return d->result();
        });
        tickRow(grid, 0);
        w.reject();
    }
    // Rejecting the window clears the mark: no line keeps xzzt = 1.
    EXPECT_EQ(count("Member_Package", "xzzt = 1"), 0);
}

// ---- Debt repayment -------------------------------------------------------------------------------

TEST_F(MemberMoneyPackageWindowTest, RepaymentOfTickedRowsWithCashAndCard)
{
    member(Id, m("100"));
    debtRow(Id, "2024-03-01 10:00", "30");
    debtRow(Id, "2024-03-02 10:00", "50");
    exec("update Member_Account set hkzt = 1"); // a cancelled window's ticks
    // 80 due, paid 50 in cash and 30 by card.
    payWith(split("80", "50", "30"));
    TF_Member_Money_HK w;
    // Ticks already left in the table are not taken over: the picked total starts at 0.
    ASSERT_TRUE(w.fill(figures(m("100"), m("80"))));
    EXPECT_EQ(child<QLabel>(&w, "Label8")->text(), QStringLiteral("80.00元"));
    EXPECT_EQ(w.PickedTotal, Money());
    ui::seam::expectMessage(QStringLiteral("请选择要还款的记录！"));
    QTest::keyClick(&w, Qt::Key_F5);
    // CheckBox1 ticks every row: 30 + 50 = 80.
    child<QCheckBox>(&w, "CheckBox1")->click();
    EXPECT_EQ(child<QLabel>(&w, "Label10")->text(), QStringLiteral("80.00元"));
    // Unticking row 1 leaves 30, so that row holds the 50 debt; ticking it again restores 80.
    tickRow(child<widgets::DataGrid>(&w, "DBGridEh2"), 1);
    EXPECT_EQ(w.PickedTotal, m("30"));
    tickRow(child<widgets::DataGrid>(&w, "DBGridEh2"), 1);
    EXPECT_EQ(w.PickedTotal, m("80"));
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(requests.value(0).cardBalance, m("100"));
    // Only the 30 card part leaves the balance, 100 − 30 = 70, and every debt row ends fully paid.
    EXPECT_EQ(w.CardBalance, m("70"));
    EXPECT_EQ(balance(), "70");
    EXPECT_EQ(text("select trim_scale(sum(YS - SS - YH))::text from Member_Account"), "0");
}

// While this window holds a tick, another desk (a process with its own connection) opens
// and closes its repayment window on the same member, sells to the member, and in a
// repayment window of its own ticks every row, unticks them all and ticks the other row.
// This window's tick is untouched: the save repays its row alone.
TEST_F(MemberMoneyPackageWindowTest, ARepaymentWindowsTicksAreItsOwnWhateverAnotherDeskDoes)
{
    member(Id, m("100"));
    // mine and other are row ids, used to read each row back after the save.
    const int mine = debtRow(Id, "2024-03-01 10:00", "30"); // the first row
    const int other = debtRow(Id, "2024-03-02 10:00", "50");
    payWith(split("30", "30"));
    TF_Member_Money_HK w;
    ASSERT_TRUE(w.fill(figures(m("100"), m("80"))));
    auto *grid = child<widgets::DataGrid>(&w, "DBGridEh2");
    tickRow(grid, 0);
    // Only row 0, the 30 debt, is ticked here.
    EXPECT_EQ(child<QLabel>(&w, "Label10")->text(), QStringLiteral("30.00元"));
    {
        test::FrontDesks deskB(clusterServer(), databaseName(), {"cashier2"}, openSecond("gate"));
        EXPECT_EQ(deskB.run(0, "repaywindow 0000001"), "saved");
        EXPECT_EQ(deskB.run(0, "sale 0000001 1 cash 20"), "saved");
        EXPECT_EQ(deskB.run(0, "untickall 0000001"), "saved");
        EXPECT_EQ(deskB.run(0, QString("tickrepay 0000001 %1").arg(other)), "saved");
    }
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Only mine is paid off; other still owes its 50 despite desk B's tick on it.
    EXPECT_EQ(text("select trim_scale(YS - SS - YH)::text from Member_Account where id = :v0", {mine}), "0");
    EXPECT_EQ(text("select trim_scale(YS - SS - YH)::text from Member_Account where id = :v0", {other}), "50");
    EXPECT_EQ(row("select trim_scale(SS)::text, trim_scale(Member_SS)::text from Member_Account_FKJL, Member "
                  "where Fk_zt = 3"),
              QStringList({"30", "50"})); // the sale's 20 and this repayment's 30
}

// Another desk ticks a row while this operator unticks the only one they had ticked: this
// window has nothing of its own to repay.
TEST_F(MemberMoneyPackageWindowTest, ARepaymentWithNoRowTickedHereIsRefusedBeforeThePaymentWindow)
{
    member(Id, Money());
    debtRow(Id, "2024-03-01 10:00", "30");
    const int other = debtRow(Id, "2024-03-02 10:00", "30");
    payWith(split("30", "30"));
    TF_Member_Money_HK w;
    ASSERT_TRUE(w.fill(figures(Money(), m("60"))));
    auto *grid = child<widgets::DataGrid>(&w, "DBGridEh2");
    tickRow(grid, 0);
    {
        test::FrontDesks deskB(clusterServer(), databaseName(), {"cashier2"}, openSecond("gate"));
        EXPECT_EQ(deskB.run(0, QString("tickrepay 0000001 %1").arg(other)), "saved");
    }
    // Unticking row 0 leaves this window with nothing picked, while desk B's tick on other is not
    // counted here.
    tickRow(grid, 0);
    EXPECT_EQ(child<QLabel>(&w, "Label10")->text(), QStringLiteral("0.00元"));
    ui::seam::expectMessage(QStringLiteral("请选择要还款的记录！"));
    QTest::keyClick(&w, Qt::Key_F5);
    // F5 is refused before the payment step: no request is recorded and no payment record is
    // written.
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(count("Member_Account_FKJL"), 0);
}

// ---- Payments hub ----------------------------------------------------------------------------------

TEST_F(MemberMoneyPackageWindowTest, AsThePaymentReportTheHubHasTheHistoryAlone)
{
    member(Id, Money());
    // Two payment records at 09:00 today, one of them for an id that has no Member row.
    exec("insert into Member_Account_FKJL (Member_ID, Date_Time, SS, Fk_zt) values (:v0, :v1, 10, 3), "
         "('0000009', :v1, 5, 0)",
         {Id, QDate::currentDate().toString("yyyy-MM-dd") + " 09:00"});
    // HistoryOnly builds the hub with the history tab alone.
    TF_Member_Money w(TF_Member_Money::Mode::HistoryOnly);
    auto *tabs = child<QTabWidget>(&w, "PageControl1");
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("会员交费记录"));
    // Four presses of Ctrl+Tab cannot leave the only tab.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);
    auto *grid = child<widgets::DataGrid>(&w, "DBGridEh5");
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->text(0, QStringLiteral("Fk_nr")), QStringLiteral("储值卡交费")); // newest first
    // The name column comes back empty for the id with no Member row.
    EXPECT_EQ(grid->model()->text(0, QStringLiteral("Member_Name")), QString()); // a deleted member
    // Filter index 4 followed by the query button keeps one of the two records.
    child<QComboBox>(&w, "AdvComboBox3")->setCurrentIndex(4);
    child<QPushButton>(&w, "BitBtn3")->click();
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->text(0, QStringLiteral("Fk_nr")), QStringLiteral("会员还款"));
}

TEST_F(MemberMoneyPackageWindowTest, TheHubListsDebtorsAndRefusesRepayingNothing)
{
    member(Id, Money());
    // Member 2 owes 100 − 60 = 40 and has state 2.
    exec("insert into Member (Member_ID, Member_Name, Member_YS, Member_SS, Member_zt) "
         "values ('0000002', '李四', 100, 60, 2)");
    TF_Member_Money w;
    auto *debtors = child<widgets::DataGrid>(&w, "DBGridEh1");
    EXPECT_EQ(debtors->model()->rowCount(), 2); // members of every state
    EXPECT_EQ(child<widgets::DataGrid>(&w, "DBGridEh3")->model()->rowCount(), 1); // usable members only
    // CheckBox1 keeps only members who owe something, so Id drops out and member 2 shows 40.
    child<QCheckBox>(&w, "CheckBox1")->click();
    ASSERT_EQ(debtors->model()->rowCount(), 1);
    EXPECT_EQ(debtors->currentText("qkje"), "40.0000");
    EXPECT_TRUE(child<QPushButton>(&w, "SpeedButton3")->isEnabled());
    child<QCheckBox>(&w, "CheckBox1")->click();
    debtors->locate("Member_ID", Id);
    // With the filter off and Id current, repayment is disabled because Id owes nothing.
    EXPECT_FALSE(child<QPushButton>(&w, "SpeedButton3")->isEnabled());
}

// The day at the desk: top-up, package partly by card and partly owed, repayment of that
// debt, two washes and part of the balance refunded; the history lists every record.
TEST_F(MemberMoneyPackageWindowTest, ADayAtTheDeskAgreesInBalanceCountsDebtAndHistory)
{
    catalogue();
    member(Id, Money());
    // The hub stays open through every step, and each button's window is handled by the modal
    // queued just before its click.
    TF_Member_Money hub;
    auto *members = child<widgets::DataGrid>(&hub, "DBGridEh3");
    ASSERT_TRUE(members->locate("Member_ID", Id));

    payWith(split("900", "900"));
    // Typing 1000 as the stored value fills the paid field with 1000; lowering that to 900 still
    // raises the balance by the stored 1000.
    ui::seam::modal([](QDialog *d) {
        auto *stored = d->findChild<QLineEdit *>("AdvEdit1");
        stored->clear();
        QTest::keyClicks(stored, "1000");
        EXPECT_EQ(d->findChild<QLineEdit *>("AdvEdit2")->text(), "1000");
        d->findChild<QLineEdit *>("AdvEdit2")->setText("900");
        d->findChild<QPushButton *>("Button1")->click();
        return d->result();
    });
    child<QPushButton>(&hub, "SpeedButton6")->click();
    EXPECT_EQ(balance(), "1000");

    payWith(split("300", "0", "200")); // 200 by card, 100 owed
    ui::seam::modal([](QDialog *d) {
        // Package P01 at 300, 200 of it by card: 1000 − 200 = 800.
        d->findChild<QComboBox *>("AdvComboBox5")->setCurrentIndex(1);
        d->findChild<QPushButton *>("Button1")->click();
        return d->result();
    });
    child<QPushButton>(&hub, "SpeedButton8")->click();
    EXPECT_EQ(balance(), "800");

    auto *debtors = child<widgets::DataGrid>(&hub, "DBGridEh1");
    // BitBtn1 is clicked before the member is looked up among the debtors, where it now appears
    // with the 100 owed.
    child<QPushButton>(&hub, "BitBtn1")->click();
    ASSERT_TRUE(debtors->locate("Member_ID", Id));
    payWith(split("100", "100"));
    ui::seam::modal([](QDialog *d) {
        // Every debt row is ticked and the 100 is repaid in cash.
        d->findChild<QCheckBox *>("CheckBox1")->click();
        d->findChild<QPushButton *>("Button1")->click();
        return d->result();
    });
    child<QPushButton>(&hub, "SpeedButton3")->click();

    payWith(split("60", "60"));
    ui::seam::modal([](QDialog *d) {
        auto *grid = d->findChild<widgets::DataGrid *>("DBGridEh1");
        // The refund window's count dialog is handled by a nested modal: 2 uses × 30 = 60, leaving
        // 8.
        ui::seam::modal([](QDialog *c) {
            c->findChild<QLineEdit *>("AdvEdit12")->setText("2");
            c->findChild<QPushButton *>("Button1")->click();
            return c->result();
        });
        tickRow(grid, 0);
        d->findChild<QPushButton *>("Button1")->click();
        return d->result();
    });
    child<QPushButton>(&hub, "SpeedButton9")->click();

    payWith(split("150", "150"));
    ui::seam::modal([](QDialog *d) {
        // 150 of the stored value is refunded: 800 − 150 = 650.
        d->findChild<QLineEdit *>("AdvEdit1")->setText("150");
        d->findChild<QPushButton *>("Button1")->click();
        return d->result();
    });
    child<QPushButton>(&hub, "SpeedButton7")->click();

    EXPECT_EQ(balance(), "650");
    EXPECT_EQ(text("select Package_SYCS::text from Member_Package"), "8");
    EXPECT_EQ(text("select trim_scale(Member_YS - Member_SS - Member_YH)::text from Member"), "0");
    child<QPushButton>(&hub, "BitBtn3")->click();
    auto *history = child<widgets::DataGrid>(&hub, "DBGridEh5");
    QStringList kinds;
    for (int r = 0; r < history->model()->rowCount(); ++r)
        kinds << history->model()->text(r, QStringLiteral("Fk_nr"));
    // Newest first: the two refunds, then the repayment, the package and the top-up.
    EXPECT_EQ(kinds, QStringList({"储值卡退费", "套餐退费", "会员还款", "套餐交费", "储值卡交费"}));
}
