/*
 * Checks the point-of-sale tender arithmetic and verdicts against tables of cases, one test per
 * window: combined, payment, cash and on-account. Every amount is decimal text that m turns into
 * Money, so a row reads like what the operator typed. For each row the split or per-window helper
 * must give the expected change, received, arrears or amount left. The check function must then
 * return a Verdict whose kind, operator message and, where given, field name match the row.
 * SCOPED_TRACE labels any failure with the row's name.
 */
#include "pos/TenderSplit.h"
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::pos;

namespace {
// Parses through Money::fromText, so the "four decimals kept" row shows that 10.0001 against 10
// leaves 0.0001 of arrears rather than rounding it away.
Money m(const char *text) { return Money::fromText(QString::fromLatin1(text)); }

// The first six amounts feed Tenders in the order tenders() lists them; balance and
// mayLeaveArrears go only to checkCombined; the rest are expected outputs.
struct CombinedCase {
    const char *name;
    const char *due, *cash, *card, *credit, *voucher, *discount, *balance;
    bool mayLeaveArrears;
    const char *change, *received, *arrears, *netCash;
    Verdict::Kind verdict;
    const char *text;
    // Names the input the verdict points the operator at; empty, like text, on Accept.
    const char *field;
};

// Example row "other tenders cover": due 100 is met by credit 60 and voucher 40, so all 20 of cash
// comes back as change and net cash is 0. In "discount above the due", received comes out as -50
// and the verdict refuses.
const CombinedCase combined[] = {
    {"card and cash exactly", "120", "20", "100", "0", "0", "0", "100", true, "0", "120", "0", "20", Verdict::Accept, "", ""},
    {"card alone above the due", "100", "0", "150", "0", "0", "0", "200", true, "0", "100", "0", "0", Verdict::Refuse,
     "实收金额大于应收金额，请重新输入！", "AdvEdit10"},
    {"cash short without the right", "100", "50", "0", "0", "0", "0", "0", false, "0", "50", "50", "50", Verdict::Refuse,
     "本操作员无权欠款！", "AdvEdit10"},
    {"cash short with the right", "100", "50", "0", "0", "0", "0", "0", true, "0", "50", "50", "50", Verdict::AskArrears,
     "本单有欠款，确定是否保存?", "AdvEdit10"},
    {"card above the balance", "120", "20", "100", "0", "0", "0", "99.99", true, "0", "120", "0", "20", Verdict::Refuse,
     "卡内金额小于储值卡收费，请重新输入！", "AdvEdit9"},
    {"cash gives change", "80", "100", "0", "0", "0", "0", "0", true, "20", "80", "0", "80", Verdict::Accept, "", ""},
    {"other tenders cover: cash all back", "100", "20", "0", "60", "40", "0", "0", true, "20", "100", "0", "0", Verdict::Accept, "", ""},
    {"discount with cash", "100", "100", "0", "0", "0", "10", "0", true, "10", "90", "0", "90", Verdict::Accept, "", ""},
    {"discount short", "100", "50", "0", "0", "0", "10", "0", true, "0", "50", "40", "50", Verdict::AskArrears,
     "本单有欠款，确定是否保存?", "AdvEdit10"},
    {"discount above the due", "100", "0", "0", "0", "0", "150", "0", true, "0", "-50", "0", "0", Verdict::Refuse,
     "实收金额大于应收金额，请重新输入！", "AdvEdit10"},
    {"nothing tendered", "100", "0", "0", "0", "0", "0", "0", true, "0", "0", "100", "0", Verdict::AskArrears,
     "本单有欠款，确定是否保存?", "AdvEdit10"},
    {"four decimals kept", "10.0001", "10", "0", "0", "0", "0", "0", true, "0", "10", "0.0001", "10",
     Verdict::AskArrears, "本单有欠款，确定是否保存?", "AdvEdit10"},
    {"voucher above the due", "50", "0", "0", "0", "60", "0", "0", true, "0", "50", "0", "0", Verdict::Refuse,
     "实收金额大于应收金额，请重新输入！", "AdvEdit10"},
};

// Built afresh for split and for checkCombined; the brace order must match the Tenders members.
Tenders tenders(const CombinedCase &c)
{
    return {m(c.due), m(c.cash), m(c.card), m(c.credit), m(c.voucher), m(c.discount)};
}
} // namespace

TEST(TenderSplit, CombinedWindow)
{
    for (const CombinedCase &c : combined) {
        SCOPED_TRACE(c.name);
        const Split s = split(tenders(c));
        EXPECT_EQ(s.change, m(c.change));
        EXPECT_EQ(s.received, m(c.received));
        EXPECT_EQ(s.arrears, m(c.arrears));
        EXPECT_EQ(s.netCash, m(c.netCash));
        // The balance affects only the verdict: in "card above the balance" a card charge of 100
        // against 99.99 is refused at AdvEdit9, while the split still matches the exact case.
        const Verdict v = checkCombined(tenders(c), m(c.balance), c.mayLeaveArrears);
        EXPECT_EQ(v.kind, c.verdict);
        EXPECT_EQ(v.text, QString::fromUtf8(c.text));
        EXPECT_EQ(v.field, QString::fromLatin1(c.field));
    }
}

struct PaymentCase {
    const char *name;
    const char *due, *cash, *credit, *voucher, *discount;
    const char *change, *received, *arrears, *netCash;
    Verdict::Kind verdict;
    const char *text;
};

TEST(TenderSplit, PaymentWindowAlwaysAsksForArrearsAndHasNoCard)
{
    const PaymentCase cases[] = {
        {"cash exactly", "300", "300", "0", "0", "0", "0", "300", "0", "300", Verdict::Accept, ""},
        {"cash short is asked", "100", "50", "0", "0", "0", "0", "50", "50", "50", Verdict::AskArrears,
         "本单有欠款，确定是否保存?"},
        {"credit and cash", "120", "50", "100", "0", "0", "30", "120", "0", "20", Verdict::Accept, ""},
        {"credit above the due", "100", "0", "150", "0", "0", "0", "100", "0", "0", Verdict::Refuse,
         "实收金额大于应收金额，请重新输入！"},
        {"cash 100 against 80", "80", "100", "0", "0", "0", "20", "80", "0", "80", Verdict::Accept, ""},
    };
    for (const PaymentCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The card slot is a default Money, and checkPayment always gets true, so a cash shortfall
        // is asked about and never refused for lack of the right. Example "credit and cash": due
        // 120, credit 100 and cash 50 give change 30 and net cash 20.
        const Tenders t{m(c.due), m(c.cash), Money(), m(c.credit), m(c.voucher), m(c.discount)};
        const Split s = split(t);
        EXPECT_EQ(s.change, m(c.change));
        EXPECT_EQ(s.received, m(c.received));
        EXPECT_EQ(s.arrears, m(c.arrears));
        EXPECT_EQ(s.netCash, m(c.netCash));
        const Verdict v = checkPayment(t, true);
        EXPECT_EQ(v.kind, c.verdict);
        EXPECT_EQ(v.text, QString::fromUtf8(c.text));
    }
}

TEST(TenderSplit, CashWindow)
{
    struct Case {
        const char *name, *due, *received, *discount, *change;
        Verdict::Kind verdict;
        const char *text, *field;
    } cases[] = {
        {"exact", "100", "100", "0", "0", Verdict::Accept, "", ""},
        {"short by the discount", "100", "90", "10", "0", Verdict::Accept, "", ""},
        {"gives change", "80", "100", "0", "20", Verdict::Accept, "", ""},
        {"short", "100", "99.99", "0", "-0.01", Verdict::Refuse, "收费金额小于应收金额，请重新输入！", "AdvEdit10"},
        {"discount above the due", "100", "0", "100.01", "0.01", Verdict::Refuse, "优惠金额大于应收金额，请重新输入！", "AdvEdit1"},
        {"discount of the whole due", "100", "0", "100", "0", Verdict::Accept, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CashTender t{m(c.due), m(c.received), m(c.discount)};
        EXPECT_EQ(cashChange(t), m(c.change));
        const Verdict v = checkCash(t);
        EXPECT_EQ(v.kind, c.verdict);
        EXPECT_EQ(v.text, QString::fromUtf8(c.text));
        EXPECT_EQ(v.field, QString::fromLatin1(c.field));
    }
}

// Amount left is the whole due unless partial, then due minus paid. The balance is only held
// against the payment when the tender is Card. Without the right, both full and partial are
// refused.
TEST(TenderSplit, OnAccountWindow)
{
    struct Case {
        const char *name, *due, *balance;
        bool partial;
        const char *paid;
        data::Tender tender;
        bool right;
        const char *left;
        Verdict::Kind verdict;
        const char *text;
    } cases[] = {
        {"full", "100", "0", false, "0", data::Tender::Cash, true, "100", Verdict::Accept, ""},
        {"partial with 0", "100", "0", true, "0", data::Tender::Cash, true, "100", Verdict::Accept, ""},
        {"partial cash", "100", "0", true, "40", data::Tender::Cash, true, "60", Verdict::Accept, ""},
        {"partial above the total", "100", "500", true, "100.01", data::Tender::Cash, true, "-0.01", Verdict::Refuse,
         "付款金额大于消费金额，请重新输入！"},
        {"partial card above the balance", "100", "30", true, "40", data::Tender::Card, true, "60", Verdict::Refuse,
         "卡内金额小于储值卡收费，请重新输入！"},
        {"partial card within the balance", "100", "40", true, "40", data::Tender::Card, true, "60", Verdict::Accept, ""},
        {"balance not tested for credit", "100", "0", true, "40", data::Tender::Credit, true, "60", Verdict::Accept, ""},
        {"full without the right", "100", "0", false, "0", data::Tender::Cash, false, "100", Verdict::Refuse,
         "本操作员无权欠款！"},
        {"partial without the right", "100", "0", true, "40", data::Tender::Cash, false, "60", Verdict::Refuse,
         "本操作员无权欠款！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Brace order is due, balance, partial, paid, tender, matching OnAccount.
        const OnAccount t{m(c.due), m(c.balance), c.partial, m(c.paid), c.tender};
        EXPECT_EQ(onAccountLeft(t), m(c.left));
        const Verdict v = checkOnAccount(t, c.right);
        EXPECT_EQ(v.kind, c.verdict);
        EXPECT_EQ(v.text, QString::fromUtf8(c.text));
    }
}
