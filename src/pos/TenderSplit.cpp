/*
 * Arithmetic and checks behind the pay windows. split works out change, received, arrears and net
 * cash from a set of tenders, and settlementOf copies that into a booking record. Each check
 * returns a Verdict that is empty for a pass, Refuse with a message and the name of the field to
 * focus, or AskArrears. The cash-only and on-account windows use their own smaller rules here.
 */
#include "pos/TenderSplit.h"
#include <algorithm>

namespace kv::pos {

namespace {
Verdict refuse(const char *text, const char *field)
{
    return {Verdict::Refuse, QString::fromUtf8(text), QString::fromLatin1(field)};
}
} // namespace

Money netCash(Money cash, Money change, Money arrears)
{
    // While arrears remain, change is ignored and all of the cash counts as taken in.
    return arrears > Money() ? cash : cash - change;
}

Split split(const Tenders &t)
{
    const Money n = t.card + t.credit + t.voucher;
    Split s;
    if (t.cash.isZero())
        s.change = Money();
    else if (t.due <= n + t.discount)
        s.change = t.cash; // the other tenders already cover the due: all cash comes back
    else
        // Tenders that fall short hand nothing back: the shortfall is the arrears.
        s.change = std::max(Money(), t.cash - (t.due - n - t.discount));
    // A due of 100 with card 30 and cash 50 gives received 80, arrears 20, change 0 and net 50.
    // With cash 80 instead, the result is received 100, change 10 and net 70.
    s.received = t.due <= n + t.cash + t.discount ? t.due - t.discount : n + t.cash;
    s.arrears = t.due - s.received - t.discount;
    s.netCash = netCash(t.cash, s.change, s.arrears);
    return s;
}

data::Settlement settlementOf(const Tenders &t)
{
    const Split s = split(t);
    data::Settlement r;
    r.due = t.due;
    r.received = s.received;
    r.discount = t.discount;
    r.arrears = s.arrears;
    r.cash = t.cash;
    r.card = t.card;
    r.credit = t.credit;
    r.voucher = t.voucher;
    r.change = s.change;
    r.netCash = s.netCash;
    return r;
}

namespace {
Verdict checkTenders(const Tenders &t, bool askArrears, bool mayLeaveArrears)
{
    const Split s = split(t);
    // This catches overpayment by non-cash tenders, which gives no change. Card 120 on a due of
    // 100 is refused, while card 100 plus cash 20 passes because the 20 comes back as change.
    if (t.card + t.credit + t.voucher + t.cash + t.discount - s.change > t.due)
        return refuse("实收金额大于应收金额，请重新输入！", "AdvEdit10");
    if (s.arrears > Money()) {
        if (!askArrears && !mayLeaveArrears)
            return refuse("本操作员无权欠款！", "AdvEdit10");
        return {Verdict::AskArrears, ArrearsQuestion, QStringLiteral("AdvEdit10")};
    }
    return {};
}
} // namespace

Verdict checkCombined(const Tenders &t, Money cardBalance, bool mayLeaveArrears, bool walkIn)
{
    if (t.card > cardBalance)
        return refuse("卡内金额小于储值卡收费，请重新输入！", "AdvEdit9");
    if (!walkIn)
        return checkTenders(t, false, mayLeaveArrears);
    const Verdict v = checkTenders(t, false, true);
    // A walk-in is checked as if arrears were allowed, so any shortfall reaches AskArrears and is
    // then turned into a refusal.
    if (v.kind == Verdict::AskArrears)
        return {Verdict::Refuse, WalkInArrears, QStringLiteral("AdvEdit10")};
    return v;
}

Verdict checkPayment(const Tenders &t, bool mayLeaveArrears)
{
    Tenders noCard = t;
    // The card is zeroed so that a card value never counts toward this window's payment.
    noCard.card = Money();
    return checkTenders(noCard, false, mayLeaveArrears);
}

Money cashChange(const CashTender &t)
{
    // The result goes negative when cash plus discount falls short of the due.
    return t.received + t.discount - t.due;
}

Verdict checkCash(const CashTender &t)
{
    // The checkout books received = due - discount, which must not go below zero.
    if (t.discount > t.due)
        return refuse("优惠金额大于应收金额，请重新输入！", "AdvEdit1");
    if (cashChange(t) < Money())
        return refuse("收费金额小于应收金额，请重新输入！", "AdvEdit10");
    return {};
}

Money onAccountLeft(const OnAccount &t)
{
    return t.amountDue - t.paid;
}

Verdict checkOnAccount(const OnAccount &t, bool mayLeaveArrears)
{
    // The right is tested before the mode, so a whole-bill charge needs it too.
    if (!mayLeaveArrears)
        return refuse("本操作员无权欠款！", "");
    if (!t.partial)
        return {};
    // The card balance matters only for a part paid now by card.
    if (t.tender == data::Tender::Card && t.cardBalance < t.paid)
        return refuse("卡内金额小于储值卡收费，请重新输入！", "AdvEdit10");
    if (t.paid > t.amountDue)
        return refuse("付款金额大于消费金额，请重新输入！", "AdvEdit10");
    return {};
}

} // namespace kv::pos
