/*
 * Drives the sale's payment windows (combined, payment, cash and on-account) the way an operator
 * would: a window is filled with the due, and sometimes a card balance, keys are typed or pressed,
 * and then the shown amounts and the Settlement read back are checked. Prompts go through
 * ui::seam, which records each message and supplies the answers the test sets, so no dialog
 * blocks. The fixture gives every test a fresh session for "cashier" with all 17 consume rights,
 * and deny() clears one right by position. The helpers find MoneyEdit children by object name, so
 * the tests depend on the window's widget names.
 */
#include "data/Session.h"
#include "pos/PaymentWindows.h"
#include "pos/TF_gz.h"
#include "pos/TF_sf.h"
#include "pos/TF_xfsf.h"
#include "pos/TF_xjsf.h"
#include "util/Dialogs.h"
#include "widgets/MoneyEdit.h"
#include "TestDb.h"
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kv;
using namespace kv::pos;
using kv::widgets::MoneyEdit;

namespace {
// Test amounts are plain ASCII, so Latin-1 is enough to turn them into Money.
Money m(const char *text) { return Money::fromText(QString::fromLatin1(text)); }

// A missing name is reported as a failure that names the edit, but the lookup result is still
// returned to the caller.
MoneyEdit *money(QWidget *w, const char *name)
{
    auto *e = w->findChild<MoneyEdit *>(QString::fromLatin1(name));
    EXPECT_NE(e, nullptr) << name;
    return e;
}
// Compares the shown text rather than the parsed Money, so the tests can tell "" apart from "0.00"
// and "3" apart from "3.00".
QString text(QWidget *w, const char *name) { return money(w, name)->text(); }

// Types into an edit as the operator does: select all, then the keys.
void type(QWidget *w, const char *name, const char *keys)
{
    // The select-all comes first so the typed keys replace the old amount instead of being added
    // to it.
    MoneyEdit *e = money(w, name);
    e->setFocus();
    e->selectAll();
    // keyClicks with no keys would send nothing and leave the old text, so an empty request sends
    // a backspace over the selection and clears the edit.
    if (*keys)
        QTest::keyClicks(e, QString::fromLatin1(keys));
    else
        QTest::keyClick(e, Qt::Key_Backspace);
}

// Shows the window and gives the focus to it, as exec() would.
void show(QWidget &w)
{
    // The window is made active before events are processed so that QApplication::focusWidget()
    // has a value, and the focus checks below rely on it.
    w.show();
    QApplication::setActiveWindow(&w);
    w.activateWindow();
    QCoreApplication::processEvents();
}

class PaymentWindowsTest : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The whole session is replaced so that no user or rights from an earlier test carry over.
        data::session() = data::Session{};
        data::session().CurrentUser = "cashier";
        data::session().ConsumeRights = QString(17, '1');
    }
    // Right positions are 1-based, which is why the index is position minus one.
    void deny(int position) { data::session().ConsumeRights[position - 1] = '0'; }
};
} // namespace

TEST_F(PaymentWindowsTest, CombinedFilledForASaleSplitsCardAndCash)
{
    TF_xfsf w;
    // With a due of 120 and a balance of 100, the card takes 100 and cash takes the other 20.
    // Further down, a balance of -5 leaves the card at 0 and cash at the full 80.
    w.fillSale(m("120"), m("100"));
    EXPECT_EQ(w.windowTitle(), "收费窗口");
    EXPECT_EQ(text(&w, "AdvEdit9"), "100.00");
    EXPECT_EQ(text(&w, "AdvEdit10"), "20.00");
    EXPECT_EQ(text(&w, "AdvEdit8"), "0.00");
    EXPECT_EQ(text(&w, "AdvEdit4"), "120.00");
    EXPECT_EQ(text(&w, "AdvEdit6"), "0.00");
    show(w);
    // Pressing Equal in the cash edit settles the window.
    QTest::keyClick(money(&w, "AdvEdit10"), Qt::Key_Equal);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(ui::seam::messages().isEmpty());
    const data::Settlement s = w.settlement();
    EXPECT_EQ(s.card, m("100"));
    EXPECT_EQ(s.cash, m("20"));
    EXPECT_EQ(s.received, m("120"));
    EXPECT_EQ(s.netCash, m("20"));

    TF_xfsf none;
    none.fillSale(m("80"), m("-5"));
    EXPECT_EQ(text(&none, "AdvEdit9"), "0.00");
    EXPECT_EQ(text(&none, "AdvEdit10"), "80.00");
}

TEST_F(PaymentWindowsTest, CombinedKeysMoveTheFocusAndTypingUpdatesTheSummary)
{
    TF_xfsf w;
    w.fillDue(m("100"), m("500"));
    show(w);
    const struct {
        Qt::Key key;
        const char *field;
    } keys[] = {{Qt::Key_F3, "AdvEdit9"}, {Qt::Key_F4, "AdvEdit1"}, {Qt::Key_F5, "AdvEdit2"}, {Qt::Key_F2, "AdvEdit10"}};
    for (const auto &k : keys) {
        QTest::keyClick(QApplication::focusWidget(), k.key);
        EXPECT_EQ(QApplication::focusWidget(), money(&w, k.field)) << k.field;
    }
    type(&w, "AdvEdit10", "");
    // With cash cleared, a card payment of 60 against a due of 100 gives 60 received, 40 arrears
    // and no change.
    type(&w, "AdvEdit9", "60");
    EXPECT_EQ(text(&w, "AdvEdit8"), "0.00");
    EXPECT_EQ(text(&w, "AdvEdit4"), "60.00");
    EXPECT_EQ(text(&w, "AdvEdit6"), "40.00");
    // Card 60 plus cash 50 is 110, but received is capped at the due of 100 and the extra 10 shows
    // as change.
    type(&w, "AdvEdit10", "50");
    EXPECT_EQ(text(&w, "AdvEdit8"), "10.00");
    EXPECT_EQ(text(&w, "AdvEdit4"), "100.00");
    EXPECT_EQ(text(&w, "AdvEdit6"), "0.00");
    // A discount of 5 lowers the due to 95. That raises the change to 15 and lowers received to
    // 95.
    type(&w, "AdvEdit7", "5");
    EXPECT_EQ(text(&w, "AdvEdit5"), "5.00");
    EXPECT_EQ(text(&w, "AdvEdit8"), "15.00");
    EXPECT_EQ(text(&w, "AdvEdit4"), "95.00");
    // Return in the discount edit moves the focus to the OK button.
    QTest::keyClick(money(&w, "AdvEdit7"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.findChild<QPushButton *>("Button1"));
    // The arrears summary does not keep the focus: giving it the focus sends it on to the cash
    // edit.
    money(&w, "AdvEdit6")->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), money(&w, "AdvEdit10"));
    // Minus signs are not typed: amounts are never negative.
    type(&w, "AdvEdit2", "-3");
    EXPECT_EQ(text(&w, "AdvEdit2"), "3");
    // Any digits past two decimals are dropped as they are typed.
    type(&w, "AdvEdit2", "1.234");
    EXPECT_EQ(text(&w, "AdvEdit2"), "1.23");
}

TEST_F(PaymentWindowsTest, CombinedEscAcceptsNothing)
{
    TF_xfsf w;
    w.fillDue(m("100"), m("0"));
    show(w);
    // Escape rejects the window and hides it.
    QTest::keyClick(money(&w, "AdvEdit10"), Qt::Key_Escape);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_TRUE(w.isHidden());
}

TEST_F(PaymentWindowsTest, CombinedRefusalsKeepTheWindowOpen)
{
    {
        TF_xfsf w;
        w.fillDue(m("100"), m("500"));
        show(w);
        type(&w, "AdvEdit10", "0");
        // A card payment of 150 is over the due of 100, yet the change stays at 0.00: the card
        // never makes change.
        type(&w, "AdvEdit9", "150");
        EXPECT_EQ(text(&w, "AdvEdit8"), "0.00");
        ui::seam::expectMessage("实收金额大于应收金额，请重新输入！");
        w.findChild<QPushButton *>("Button1")->click();
        EXPECT_EQ(ui::seam::messages(), QStringList({"实收金额大于应收金额，请重新输入！"}));
        EXPECT_EQ(ui::seam::shown().back().caption, "系统提示");
        EXPECT_EQ(QApplication::focusWidget(), money(&w, "AdvEdit10"));
        // A result of 0 means the window was neither accepted nor rejected, so it is still open.
        EXPECT_EQ(w.result(), 0);
    }
    ui::seam::clear();
    {
        TF_xfsf w;
        w.fillDue(m("100"), m("10"));
        show(w);
        type(&w, "AdvEdit10", "80");
        // A card payment of 20 is over the balance of 10, so it is refused even though the total
        // is correct.
        type(&w, "AdvEdit9", "20");
        ui::seam::expectMessage("卡内金额小于储值卡收费，请重新输入！");
        w.findChild<QPushButton *>("Button1")->click();
        EXPECT_EQ(ui::seam::messages(), QStringList({"卡内金额小于储值卡收费，请重新输入！"}));
        EXPECT_EQ(w.result(), 0);
    }
}

TEST_F(PaymentWindowsTest, CombinedArrearsNeedTheRightAndAreAsked)
{
    {
        // deny() changes the shared session for the rest of this block, so the right is restored
        // before the next block.
        deny(data::rights::ConsumeOnAccount);
        TF_xfsf w;
        w.fillDue(m("100"), m("0"));
        show(w);
        type(&w, "AdvEdit10", "50");
        EXPECT_EQ(text(&w, "AdvEdit8"), "0.00");
        EXPECT_EQ(text(&w, "AdvEdit4"), "50.00");
        EXPECT_EQ(text(&w, "AdvEdit6"), "50.00");
        ui::seam::expectMessage("本操作员无权欠款！");
        QTest::keyClick(money(&w, "AdvEdit10"), Qt::Key_Equal);
        EXPECT_EQ(ui::seam::messages(), QStringList({"本操作员无权欠款！"}));
        EXPECT_EQ(w.result(), 0);
    }
    ui::seam::clear();
    data::session().ConsumeRights = QString(17, '1');
    {
        TF_xfsf w;
        w.fillDue(m("100"), m("0"));
        show(w);
        type(&w, "AdvEdit10", "50");
        // Declining the arrears question keeps the window open. Agreeing to it on the second try
        // accepts the window with arrears of 50.
        ui::seam::answer(false);
        QTest::keyClick(money(&w, "AdvEdit10"), Qt::Key_Equal);
        EXPECT_EQ(ui::seam::messages(), QStringList({"本单有欠款，确定是否保存?"}));
        EXPECT_EQ(ui::seam::shown().back().kind, ui::Shown::Question);
        EXPECT_EQ(w.result(), 0);
        ui::seam::answer(true);
        QTest::keyClick(money(&w, "AdvEdit10"), Qt::Key_Equal);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        const data::Settlement s = w.settlement();
        EXPECT_EQ(s.arrears, m("50"));
        EXPECT_EQ(s.netCash, m("50"));
        EXPECT_EQ(s.received, m("50"));
    }
}

// A walk-in customer has no card to owe on: whatever the on-account right says, arrears
// are refused and the cash takes the focus; paid in full the sale goes through.
TEST_F(PaymentWindowsTest, CombinedForAWalkInRefusesArrearsWhateverTheRight)
{
    // Both values of the on-account right are tried, to show the walk-in rule is applied
    // regardless of the right.
    for (const char right : {'1', '0'}) {
        SCOPED_TRACE(right);
        ui::seam::clear();
        data::session().ConsumeRights[data::rights::ConsumeOnAccount - 1] = right;
        TF_xfsf w;
        // WalkIn is set before fillSale so that filling and checking see a walk-in customer.
        w.WalkIn = true;
        w.fillSale(m("100"), m("0"));
        show(w);
        type(&w, "AdvEdit10", "60");
        EXPECT_EQ(text(&w, "AdvEdit6"), "40.00");
        // Cash 60 and AdvEdit1 10 still leave 30 owed, and for a walk-in that is refused.
        type(&w, "AdvEdit1", "10");
        ui::seam::expectMessage("散客消费不能欠款！");
        QTest::keyClick(money(&w, "AdvEdit1"), Qt::Key_Equal);
        EXPECT_EQ(ui::seam::messages(), QStringList({"散客消费不能欠款！"}));
        EXPECT_EQ(QApplication::focusWidget(), money(&w, "AdvEdit10"));
        EXPECT_EQ(w.result(), 0);
        // Cash 90 plus 10 in AdvEdit1 pays the full 100, so the sale is accepted with no arrears.
        type(&w, "AdvEdit10", "90");
        QTest::keyClick(money(&w, "AdvEdit10"), Qt::Key_Equal);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.settlement().arrears, Money());
    }
}

// Tenders short of the due hand nothing back: the change stays at 0.00 and the shortfall
// shows only as arrears, in both combined windows; the ledger's net cash is the cash.
TEST_F(PaymentWindowsTest, AShortfallIsArrearsAndNeverNegativeChange)
{
    // Each case gives the amounts typed into cash and AdvEdit1, then the expected change,
    // received, arrears and ledger net cash.
    const struct {
        const char *cash, *credit, *change, *received, *arrears, *netCash;
    } cases[] = {
        {"5", "0", "0.00", "5.00", "95.00", "5"},
        {"60", "30", "0.00", "90.00", "10.00", "60"},
        {"0", "0", "0.00", "0.00", "100.00", "0"},
        {"120", "0", "20.00", "100.00", "0.00", "100"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cash);
        TF_xfsf x;
        x.fillDue(m("100"), m("0"));
        TF_sf y;
        y.fillDue(m("100"));
        // The same keys go into both windows, which use the same edit names for these amounts.
        for (QDialog *w : {static_cast<QDialog *>(&x), static_cast<QDialog *>(&y)}) {
            show(*w);
            type(w, "AdvEdit10", c.cash);
            type(w, "AdvEdit1", c.credit);
            EXPECT_EQ(text(w, "AdvEdit8"), c.change);
            EXPECT_EQ(text(w, "AdvEdit4"), c.received);
            EXPECT_EQ(text(w, "AdvEdit6"), c.arrears);
        }
        // The settlement is read straight from each window without accepting it.
        for (const data::Settlement &s : {x.settlement(), y.settlement()}) {
            EXPECT_EQ(s.change, m(c.change));
            EXPECT_EQ(s.arrears, m(c.arrears));
            EXPECT_EQ(s.netCash, m(c.netCash));
        }
    }
}

TEST_F(PaymentWindowsTest, DiscountRightLocksTheDiscountInEveryWindow)
{
    // The right is denied before any window is built, because each window decides at construction
    // whether its discount edit is read-only. The cash window's discount edit is AdvEdit1.
    deny(data::rights::ConsumeDiscount);
    TF_xfsf a;
    TF_sf b;
    TF_xjsf c;
    EXPECT_TRUE(money(&a, "AdvEdit7")->isReadOnly());
    EXPECT_TRUE(money(&b, "AdvEdit7")->isReadOnly());
    EXPECT_TRUE(money(&c, "AdvEdit1")->isReadOnly());
    data::session().ConsumeRights = QString(17, '1');
    TF_xfsf d;
    EXPECT_FALSE(money(&d, "AdvEdit7")->isReadOnly());
}

TEST_F(PaymentWindowsTest, EmptyAmountsAreWrittenBackAsZero)
{
    TF_sf w;
    w.fillDue(m("100"));
    show(w);
    type(&w, "AdvEdit1", "100");
    // An empty cash edit stays empty while the operator is typing.
    type(&w, "AdvEdit10", "");
    EXPECT_EQ(text(&w, "AdvEdit10"), "");
    // On accept, the empty cash is written back as 0.00 and settles as zero.
    QTest::keyClick(money(&w, "AdvEdit10"), Qt::Key_F5);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(text(&w, "AdvEdit10"), "0.00");
    EXPECT_EQ(w.settlement().credit, m("100"));
    EXPECT_EQ(w.settlement().cash, Money());
}

// Arrears are a debt of the member: without the on-account right they are refused, as in
// the sale's combined window; with it they are asked.
TEST_F(PaymentWindowsTest, PaymentWindowTestsTheArrearsRightAndCarriesTheRemark)
{
    {
        deny(data::rights::ConsumeOnAccount);
        TF_sf w;
        w.fillDue(m("100"));
        show(w);
        // In this window, cash 0 against a due of 100 is arrears, so the missing on-account right
        // refuses it.
        type(&w, "AdvEdit10", "0");
        ui::seam::expectMessage("本操作员无权欠款！");
        QTest::keyClick(money(&w, "AdvEdit10"), Qt::Key_F5);
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_EQ(ui::seam::messages(), QStringList({"本操作员无权欠款！"}));
        data::session().ConsumeRights = QString(17, '1');
        ui::seam::clear();
    }
    TF_sf w;
    w.fillDue(m("100"));
    // Filling the window puts the whole due into cash by default.
    EXPECT_EQ(text(&w, "AdvEdit10"), "100.00");
    show(w);
    type(&w, "AdvEdit10", "50");
    // Return walks the edits in order: cash, then AdvEdit1, then AdvEdit2, then discount. Return
    // in discount submits the window.
    QTest::keyClick(money(&w, "AdvEdit10"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), money(&w, "AdvEdit1"));
    QTest::keyClick(money(&w, "AdvEdit1"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), money(&w, "AdvEdit2"));
    QTest::keyClick(money(&w, "AdvEdit2"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), money(&w, "AdvEdit7"));
    // In this window AdvEdit9 is a plain line edit holding the remark, so it is looked up as a
    // QLineEdit.
    w.findChild<QLineEdit *>("AdvEdit9")->setText("首充");
    ui::seam::answer(true);
    QTest::keyClick(money(&w, "AdvEdit7"), Qt::Key_Return);
    EXPECT_EQ(ui::seam::messages(), QStringList({"本单有欠款，确定是否保存?"}));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const data::Settlement s = w.settlement();
    EXPECT_EQ(s.arrears, m("50"));
    EXPECT_EQ(s.remark, "首充");
    // This window takes no card payment, so the card stays at zero.
    EXPECT_EQ(s.card, Money());
}

TEST_F(PaymentWindowsTest, CashWindow)
{
    {
        TF_xjsf w;
        w.fillDue(m("100"));
        EXPECT_EQ(w.windowTitle(), "现金收费窗口");
        show(w);
        // Accepting with the prefilled cash of 100 gives zero change and net cash of 100.
        QTest::keyClick(money(&w, "AdvEdit10"), Qt::Key_F5);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.settlement().change, Money());
        EXPECT_EQ(w.settlement().netCash, m("100"));
    }
    {
        TF_xjsf w;
        w.fillDue(m("100"));
        show(w);
        type(&w, "AdvEdit10", "90");
        // Unlike the combined windows, the cash window shows a shortfall as negative change, and
        // Return refuses to accept it.
        EXPECT_EQ(text(&w, "AdvEdit8"), "-10.00");
        ui::seam::expectMessage("收费金额小于应收金额，请重新输入！");
        QTest::keyClick(money(&w, "AdvEdit10"), Qt::Key_Return);
        EXPECT_EQ(ui::seam::messages(), QStringList({"收费金额小于应收金额，请重新输入！"}));
        EXPECT_EQ(w.result(), 0);
        // A discount of 10 closes the gap: 90 received in cash plus 10 off makes the due of 100.
        type(&w, "AdvEdit1", "10");
        EXPECT_EQ(text(&w, "AdvEdit8"), "0.00");
        QTest::keyClick(money(&w, "AdvEdit1"), Qt::Key_Return);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        const data::Settlement s = w.settlement();
        EXPECT_EQ(s.received, m("90"));
        EXPECT_EQ(s.discount, m("10"));
        EXPECT_EQ(s.cash, m("90"));
    }
    ui::seam::clear();
    {
        TF_xjsf w;
        w.fillDue(m("100"));
        show(w);
        // A discount of 120 is over the due, so it is refused and the focus stays on the discount
        // edit.
        type(&w, "AdvEdit1", "120");
        ui::seam::expectMessage("优惠金额大于应收金额，请重新输入！");
        QTest::keyClick(money(&w, "AdvEdit1"), Qt::Key_F5);
        EXPECT_EQ(ui::seam::messages(), QStringList({"优惠金额大于应收金额，请重新输入！"}));
        EXPECT_EQ(QApplication::focusWidget(), money(&w, "AdvEdit1"));
        EXPECT_EQ(w.result(), 0);
        // The change edit does not keep the focus either: giving it the focus sends it on to cash.
        money(&w, "AdvEdit8")->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), money(&w, "AdvEdit10"));
    }
}

TEST_F(PaymentWindowsTest, OnAccountWindow)
{
    {
        TF_gz w;
        // The window is filled with a due of 100 and a card balance of 30.
        w.fill(m("100"), m("30"));
        EXPECT_EQ(w.windowTitle(), "会员挂帐");
        show(w);
        auto *group = w.findChild<QWidget *>("GroupBox1");
        // The payment group stays disabled until RadioButton2 is chosen, which enables it and
        // focuses cash.
        EXPECT_FALSE(group->isEnabled());
        w.findChild<QRadioButton *>("RadioButton2")->click();
        EXPECT_TRUE(group->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), money(&w, "AdvEdit10"));
        // Paying 40 of the 100 leaves 60 in AdvEdit1, which the settlement later gives as the
        // amount on account.
        type(&w, "AdvEdit10", "40");
        EXPECT_EQ(text(&w, "AdvEdit1"), "60.00");
        // With RadioButton4 chosen, the 40 is refused against the card balance of 30. With
        // RadioButton5 it settles with the Credit tender.
        w.findChild<QRadioButton *>("RadioButton4")->click();
        ui::seam::expectMessage("卡内金额小于储值卡收费，请重新输入！");
        QTest::keyClick(money(&w, "AdvEdit10"), Qt::Key_F5);
        EXPECT_EQ(ui::seam::messages(), QStringList({"卡内金额小于储值卡收费，请重新输入！"}));
        EXPECT_EQ(w.result(), 0);
        w.findChild<QRadioButton *>("RadioButton5")->click();
        QTest::keyClick(money(&w, "AdvEdit10"), Qt::Key_F5);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        const data::Settlement s = w.settlement();
        EXPECT_TRUE(s.partial);
        EXPECT_EQ(s.paid, m("40"));
        EXPECT_EQ(s.tender, data::Tender::Credit);
        EXPECT_EQ(s.onAccount, m("60"));
    }
    ui::seam::clear();
    {
        deny(data::rights::ConsumeOnAccount);
        TF_gz w;
        w.fill(m("100"), m("0"));
        show(w);
        ui::seam::expectMessage("本操作员无权欠款！");
        // Here F5 goes to the window itself rather than to one of its edits.
        QTest::keyClick(&w, Qt::Key_F5);
        EXPECT_EQ(ui::seam::messages(), QStringList({"本操作员无权欠款！"}));
        EXPECT_EQ(w.result(), 0);
    }
}

TEST_F(PaymentWindowsTest, OpenerFillsTheWindowAndReadsItAfterOk)
{
    // The seam runs this lambda in place of exec(). The lambda gets the opened dialog, and its
    // return value is taken as the dialog's result.
    ui::seam::modal([](QDialog *d) {
        // The payment window opens with the due of 88 in both cash and AdvEdit3. Typing 100 and
        // pressing OK then gives 12 change and 88 net cash.
        EXPECT_EQ(money(d, "AdvEdit10")->text(), "88.00");
        EXPECT_EQ(money(d, "AdvEdit3")->text(), "88.00");
        money(d, "AdvEdit10")->setText("100");
        d->findChild<QPushButton *>("Button1")->click();
        return d->result();
    });
    const auto s = OpenPayment({data::PaymentWindow::Payment, m("88"), Money()}, nullptr);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->change, m("12"));
    EXPECT_EQ(s->netCash, m("88"));
    // The combined request opens the card window titled 收费窗口. A rejected result gives no
    // settlement at all.
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "收费窗口");
        EXPECT_NE(money(d, "AdvEdit9"), nullptr);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(OpenPayment({data::PaymentWindow::Combined, m("88"), m("10")}, nullptr).has_value());
}
