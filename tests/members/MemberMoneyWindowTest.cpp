/*
 * Tests the member top-up window (TF_Member_Card_Money) and the card-refund window
 * (TF_Member_Card_Money_TF) against the money fixture's database. Each test seeds one member,
 * scripts the payment window's answer with payWith, and opens the window on figures from
 * figures(). It then types into the named edits and submits with F5, Return or Button1. It checks
 * the dialog result, the payment requests made, the member's stored balance and the Member_Account
 * ledger row. Refusals go through the ui::seam message checks, and two tests change the balance
 * behind an open window to show that saving and printing use the balance the save left.
 */
#include "MoneyFixture.h"
#include "ReceiptSupport.h"
#include "data/Settlement.h"
#include "members/TF_Member_Card_Money.h"
#include "members/TF_Member_Card_Money_TF.h"
#include "util/Dialogs.h"
#include "util/Gbk.h"
#include "util/Settings.h"
#include "widgets/MoneyEdit.h"
#include "widgets/Report.h"
#include "data/TMyADOQuery.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kv;
using namespace kv::data;
using namespace kv::members;

class MemberMoneyWindowTest : public test::MoneyFixture {
protected:
    // The payment opener installed by payWith is reset here, before the base teardown, so the next
    // test does not start with this test's scripted answer or its capture of this fixture.
    void TearDown() override
    {
        setPaymentOpener({});
        MoneyFixture::TearDown();
    }
    // The payment window answers with this split (or is left, for nullopt); the requests
    // it was asked are kept.
    void payWith(std::optional<Settlement> s)
    {
        // The lambda holds its own copy of the split and answers with it every time it is called,
        // while recording each request so a test can check how many were made and what was due.
        setPaymentOpener([this, s](const PaymentRequest &r, QWidget *) {
            requests.push_back(r);
            return s;
        });
    }
    // Builds the split a cash payment would give. For due 100 and cash 150: received 100, change
    // 50, arrears 0, netCash 150 − 50 = 100. For due 100 and cash 60: received 60, change 0,
    // arrears 40, netCash 60, because with arrears the whole cash is kept.
    static Settlement cashSplit(const char *due, const char *cashIn)
    {
        Settlement s;
        s.due = m(due);
        s.cash = m(cashIn);
        s.received = std::min(s.due, s.cash);
        s.change = s.cash > s.due ? s.cash - s.due : Money();
        s.arrears = s.due - s.received;
        s.netCash = s.arrears > Money() ? s.cash : s.cash - s.change;
        return s;
    }
    // These are the figures the window shows at opening; the balance is passed in so a test can
    // open on a balance that the stored row later stops matching. Points 12 show as "12分".
    MoneyMember figures(Money balance)
    {
        MoneyMember f;
        f.id = Id;
        f.name = QStringLiteral("张三");
        f.cardType = QStringLiteral("金卡");
        f.phone = QStringLiteral("13800000000");
        f.balance = balance;
        f.spent = m("10");
        f.points = 12;
        return f;
    }
    // The edit is cleared first so the keys replace any proposed text rather than append to it,
    // and typing by key events lets the window's text-change handlers run, for example the copy of
    // AdvEdit1 into AdvEdit2.
    static void type(QWidget *w, const char *name, const char *text)
    {
        auto *e = child<QLineEdit>(w, QString::fromLatin1(name));
        e->clear();
        QTest::keyClicks(e, QString::fromUtf8(text));
    }
    // trim_scale drops trailing zeros, so a stored 125.00 compares as "125". The query has no
    // where clause and relies on the fixture holding a single member.
    QString balance() { return text("select trim_scale(Member_Money)::text from Member"); }
    QVector<PaymentRequest> requests;
};

// The card receives the 120 typed into AdvEdit1 while only the 100 typed into AdvEdit2 is charged,
// so the balance becomes 5 + 120 = 125, and the ledger's charged, received and cash columns all
// hold the split's 100.
TEST_F(MemberMoneyWindowTest, TopUpChargesWhatIsTypedAndStoresTheCardAmount)
{
    member(Id, m("5"));
    payWith(cashSplit("100", "150"));
    TF_Member_Card_Money w;
    w.fill(figures(m("5")));
    EXPECT_EQ(child<QLabel>(&w, "Label8")->text(), "5.00");
    EXPECT_EQ(w.PointsText, QStringLiteral("12分"));
    type(&w, "AdvEdit1", "120");
    EXPECT_EQ(child<QLineEdit>(&w, "AdvEdit2")->text(), "120");
    type(&w, "AdvEdit2", "100");
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].window, PaymentWindow::Payment);
    EXPECT_EQ(requests[0].due, m("100"));
    EXPECT_EQ(balance(), "125");
    EXPECT_EQ(row("select trim_scale(YS)::text, trim_scale(SS)::text, trim_scale(XJ)::text, NR from Member_Account"),
              QStringList({"100", "100", "100", "卡内存入：120.00 ;实际存入：100.00;"}));
}

// An empty amount is refused before any payment request. Once 50 is typed, the payment window is
// asked once but answers nullopt, so the dialog is not accepted and no ledger row is written.
TEST_F(MemberMoneyWindowTest, TopUpOfNothingIsRefusedAndALeftPaymentWritesNothing)
{
    member(Id, Money());
    payWith(std::nullopt);
    TF_Member_Card_Money w;
    w.fill(figures(Money()));
    ui::seam::expectMessage(QStringLiteral("请输入卡内存入金额！"));
    child<QPushButton>(&w, "Button1")->click();
    EXPECT_TRUE(requests.isEmpty());
    type(&w, "AdvEdit1", "50");
    child<QPushButton>(&w, "Button1")->click();
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(w.result(), 0);
    EXPECT_EQ(count("Member_Account"), 0);
}

// Taking 100 of a 100 balance proposes a balance left of 0.00 in AdvEdit2 and a return of 100 in
// AdvEdit4. The return is lowered to 90, and Return in AdvEdit3 submits. The payment request is
// due 90, the ledger records −90, and the card is emptied.
TEST_F(MemberMoneyWindowTest, CardRefundProposesTheAmountAndTheBalanceLeft)
{
    member(Id, m("100"));
    payWith(cashSplit("90", "90"));
    TF_Member_Card_Money_TF w;
    w.fill(figures(m("100")));
    type(&w, "AdvEdit1", "100");
    EXPECT_EQ(child<QLineEdit>(&w, "AdvEdit2")->text(), "0.00");
    EXPECT_EQ(child<QLineEdit>(&w, "AdvEdit4")->text(), "100");
    type(&w, "AdvEdit4", "90");
    QTest::keyClick(child<QLineEdit>(&w, "AdvEdit3"), Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(requests.value(0).due, m("90"));
    EXPECT_EQ(balance(), "0");
    EXPECT_EQ(row("select trim_scale(Card_Money)::text, trim_scale(SS)::text, NR from Member_Account"),
              QStringList({"-90", "-90", "卡内扣除：100.00;实际退回：90.00 ;卡内余额：0.00;"}));
}

// Two desks opened on a balance of 100.00 each refund 80.00: the second is refused by
// the balance as it stands and stays open.
TEST_F(MemberMoneyWindowTest, TwoDesksRefundingTheSameBalance)
{
    // Both windows open on the same stored 100. After the first refund the store holds 20, so the
    // second request of 80 fails the check against the stored balance even though its own figures
    // still say 100.
    member(Id, m("100"));
    payWith(cashSplit("80", "80"));
    TF_Member_Card_Money_TF a;
    TF_Member_Card_Money_TF b;
    for (TF_Member_Card_Money_TF *w : {&a, &b}) {
        w->fill(figures(m("100")));
        type(w, "AdvEdit1", "80");
    }
    QTest::keyClick(&a, Qt::Key_F5);
    EXPECT_EQ(a.result(), QDialog::Accepted);
    ui::seam::expectMessage(QStringLiteral("会员储值退费金额大于卡内金额，请重新输入！"));
    QTest::keyClick(&b, Qt::Key_F5);
    EXPECT_EQ(b.result(), 0);
    // Refused under the lock as before the payment window: a notice, not a warning.
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].caption, "系统信息");
    EXPECT_EQ(ui::seam::shown()[0].icon, ui::Icon::Information);
    EXPECT_EQ(balance(), "20");
    EXPECT_EQ(count("Member_Account"), 1);
}

// The window opened on 100.00; another desk then spent 85.00 from the card. A refund of
// 10.00 leaves 5.00, and the ledger text and the receipt say so.
TEST_F(MemberMoneyWindowTest, CardRefundWritesTheBalanceItLeavesNotTheOneShownAtOpening)
{
    // Raw receipt kind 4 is written to a file under the program directory, so the printed bytes
    // can be read back and decoded from GBK.
    const QString printer = programDir() + "/printer.out";
    test::useRawReceipt(4);
    settings::write(settings::Print58_Printer, printer);
    member(Id, m("100"));
    payWith(cashSplit("10", "10"));
    TF_Member_Card_Money_TF w;
    w.fill(figures(m("100")));
    type(&w, "AdvEdit1", "10");
    // The balance left of 90.00 is computed from the opening figures; the direct update that
    // follows makes the stored balance 15, so the refund of 10 leaves 5.
    EXPECT_EQ(child<QLineEdit>(&w, "AdvEdit2")->text(), "90.00");
    exec("update Member set Member_Money = Member_Money - 85"); // the other desk's sale
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(balance(), "5");
    EXPECT_EQ(text("select NR from Member_Account"), QStringLiteral("卡内扣除：10.00;实际退回：10.00 ;卡内余额：5.00;"));
    const QString receipt = gbk::decode(test::takePrinted(printer));
    EXPECT_TRUE(receipt.contains(QStringLiteral("卡内余额：5.00元"))) << receipt.toStdString();
    EXPECT_FALSE(receipt.contains(QStringLiteral("90.00")));
}

// The window opened on 100.00; another desk then took 30.00 from the card. A top-up of
// 50.00 leaves 120.00, and the receipt says so, not the 150.00 of the opening.
TEST_F(MemberMoneyWindowTest, TopUpReceiptPrintsTheBalanceItsSaveLeft)
{
    // Printing after kind 2 with layout 0 sends the top-up receipt through a report template, and
    // the report seam records each run's variables instead of printing.
    settings::write(settings::printAfter(2), true);
    settings::write(settings::printLayout(2), 0);
    test::installDefaultTemplates();
    widgets::reportseam::install();
    member(Id, m("100"));
    payWith(cashSplit("50", "50"));
    TF_Member_Card_Money w;
    w.fill(figures(m("100")));
    type(&w, "AdvEdit1", "50");
    // A second connection changes the balance outside the window's own connection: 100 − 30 + 50 =
    // 120 must be what both the store and the template variable show.
    QSqlDatabase other = openSecond(QStringLiteral("other_desk"));
    data::execScript(other, "update Member set Member_Money = Member_Money - 30");
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(balance(), "120");
    ASSERT_EQ(widgets::reportseam::runs().size(), 1);
    const QMap<QString, QString> vars = widgets::reportseam::runs()[0].variables;
    widgets::reportseam::uninstall();
    EXPECT_EQ(vars.value(QStringLiteral("卡内金额")), QStringLiteral("120.00元"));
}

// None of these cases may reach the payment window: the scripted split is never used, which is
// checked by the empty request list and the unchanged balance of 100 after the loop.
TEST_F(MemberMoneyWindowTest, CardRefundRefusalsComeBeforeThePaymentWindow)
{
    member(Id, m("100"));
    payWith(cashSplit("0", "0"));
    // Cases are taking nothing, taking 100.01 from a balance of 100, and returning 60 of 50 taken.
    const struct {
        const char *taken, *returned, *message;
    } cases[] = {
        {"0", "0", "请输入卡内扣除金额！"},
        {"100.01", "1", "会员储值退费金额大于卡内金额，请重新输入！"},
        {"50", "60", "实际退回金额不能大于卡内扣除金额！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TF_Member_Card_Money_TF w;
        w.fill(figures(m("100")));
        type(&w, "AdvEdit1", c.taken);
        type(&w, "AdvEdit4", c.returned);
        // Clearing the seam before each case makes shown() count only this case's message.
        ui::seam::clear();
        ui::seam::expectMessage(QString::fromUtf8(c.message));
        QTest::keyClick(&w, Qt::Key_F5);
        EXPECT_EQ(w.result(), 0);
        ASSERT_EQ(ui::seam::shown().size(), 1);
        EXPECT_EQ(ui::seam::shown()[0].icon, ui::Icon::Information);
    }
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(balance(), "100");
}
