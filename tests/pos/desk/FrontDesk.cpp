// One front desk of the two- and three-desk tests: a process of its own with its own
// connection, which runs the saves the windows run, through the same stores, one command
// a line from its standard input, and answers each with one line: "saved" or the text the
// operator would read.
//
// usage: kv_front_desk <server> <database> <operator>
// commands (a command starting with "race " first waits at the test's gate, so that every
// desk of a race starts its save at the same moment):
//   retries <n>                       the retry of a save meeting another desk's
//   void <bill id> | walkinvoid <bill id>
//   repay <member> <amount> <row>     the member's ticked row, paid in cash
//   repayall <member>                 ticks every debt of the member and repays it in cash
//   voidlast <member>                 the member's newest bill of this operator
//   sale <member|无> <zero-stock 0|1> <tender> [<total>]   the operator's bill lines
//   use <member> <package row> <count>...  a package use from the panel
//   topup <member> <amount> | cardrefund <member> <amount>
//   buypackage <member> <package id> <price> <card part>
//   refundline <member> <package row> one use of the row given back, at its price
//   refundwindow <member>             its refund window opens on the member and closes
//   markrefund <member> <row> <count> its refund window, kept open, marks the line
//   repaywindow <member>              its repayment window opens on the member and closes
//   tickrepay <member> <row>          its repayment window, kept open, ticks the row
//   untickall <member>                that window's "全部选中" ticked, then unticked
//   choose <member>                   the member chosen on its panel: its own picks dropped,
//                                     the package list read
//   pick <member> <package row> <count>  its picker saved on the row; answers the picks its
//                                     package list then shows, "row:count" by row
//   hold <member>                     the operator's bill lines held for the member
//   takeup <member> <tender> <total>  the member's held bill taken up and settled
//   purchase | return                 the operator's staged document
//   quit
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "data/TRmoHelper.h"
#include "members/MemberMoneyStore.h"
#include "pos/CheckoutStore.h"
#include "pos/HeldBillStore.h"
#include "pos/SaleStore.h"
#include "pos/VoidStore.h"
#include "stock/DocumentStore.h"
#include "DeskProgram.h"
#include <QMap>
#include <cstdio>
#include <iostream>
#include <string>

using namespace kv;
using namespace kv::data;
using namespace kv::pos;

namespace {

Money money(const QString &text)
{
    return Money::fromText(text);
}

SaleTender tender(const QString &name)
{
    static const QStringList names{"cash", "card", "credit", "voucher", "combined", "account"};
    return SaleTender(std::max<qsizetype>(0, names.indexOf(name)));
}

// The split a payment window would hand back for a sale of `total` by that tender.
std::optional<Settlement> window(SaleTender t, Money total, Money balance)
{
    if (!needsWindow(t, total))
        return std::nullopt;
    Settlement s;
    s.due = total;
    switch (t) {
    case SaleTender::Cash:
        s.cash = total + Money::fromInt(10);
        s.change = Money::fromInt(10);
        s.received = total;
        break;
    case SaleTender::Combined: {
        // Card as far as the balance goes, some discount, the rest owed.
        s.card = std::min(balance, total / Money::fromInt(2));
        s.discount = Money::fromInt(1);
        s.cash = (total - s.card - s.discount) / Money::fromInt(2);
        s.received = s.card + s.cash;
        s.arrears = total - s.received - s.discount;
        break;
    }
    case SaleTender::OnAccount:
        s.partial = true;
        s.paid = total / Money::fromInt(2);
        s.tender = Tender::Cash;
        break;
    default:
        break;
    }
    return s;
}

members::Payment cash(Money amount)
{
    members::Payment p;
    p.due = p.received = p.netCash = p.cashEntered = amount;
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    test::DeskProgram desk(argc, argv, 4);
    if (desk.failure())
        return desk.failure();
    const QStringList &args = desk.args();
    QSqlDatabase &db = desk.db();
    TRmoHelper &helper = desk.helper();
    session().CurrentUser = args[3];
    const QString op = args[3];
    TDM dm; // the log lines of voids and documents
    dm.attachShared(&helper);
    setDm(&dm);
    members::MemberMoneyStore money_(db, op);
    // The operator's own bill lines, which every sale of this desk rings up again.
    int baseLine = 0;
    {
        TMyADOQuery q(db);
        q.setSql(QStringLiteral("select coalesce(max(id), 0) from T_Consumption where U_Name = :v0"));
        q.setParams({op});
        q.Open();
        baseLine = q.Fields(0).AsInteger();
    }

    // What the desk's open refund and repayment windows hold, as the windows keep it.
    members::RefundMarks refundMarks;
    QSet<int> repayTicks;
    // A window's list as it opens: read, nothing written.
    auto openList = [&](const data::ListQuery &l) {
        TMyADOQuery q(db);
        q.setSql(l.sql);
        for (int i = 0; i < l.params.size(); ++i)
            q.setParam(QStringLiteral("v%1").arg(i), l.params[i]);
        q.Open();
    };
    const QStringList windowCommands{"refundwindow", "markrefund", "repaywindow", "tickrepay", "untickall"};
    // The package picks of its open window, as the window keeps them.
    QMap<int, PackagePick> picks;
    // What its package list shows picked.
    auto shownPicks = [&](const QString &member) {
        const data::ListQuery l = sale::packages(member, picks.values().toVector());
        TMyADOQuery q(db);
        q.setSql(l.sql + QStringLiteral(" where xzzt = 1 order by id"));
        for (int i = 0; i < l.params.size(); ++i)
            q.setParam(QStringLiteral("v%1").arg(i), l.params[i]);
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.FieldByName(QStringLiteral("id")).AsString() + u':' +
                       q.FieldByName(QStringLiteral("Package_XFCS")).AsString();
        return out.join(u' ');
    };

    for (std::string raw; std::getline(std::cin, raw);) {
        QStringList c = QString::fromStdString(raw).split(u' ', Qt::SkipEmptyParts);
        if (c.isEmpty())
            continue;
        if (c[0] == u"quit")
            break;
        if (c[0] == u"race") {
            c.removeFirst();
            if (!desk.awaitStart(32344))
                return 4;
        }
        if (c.isEmpty())
            continue;
        if (c[0] == u"retries") {
            setConflictRetries(c.value(1).toInt());
            std::printf("saved\n");
            std::fflush(stdout);
            continue;
        }
        const QString cmd = c[0];
        // What a window does before its save, each in a statement or a save of its own.
        Money shownRepayment, shownRefund;
        QSet<int> tickedRows;
        int lastBill = 0;
        held::HeldBill taken;
        try {
            if (cmd == u"choose") {
                picks.clear();
                openList(sale::packages(c.value(1), picks.values().toVector()));
                std::printf("saved\n");
                std::fflush(stdout);
                continue;
            }
            if (cmd == u"pick") {
                const int row = c.value(2).toInt();
                TMyADOQuery q(db);
                q.setSql(QStringLiteral("select S_id, Package_SYCS from Member_Package where id = :v0"));
                q.setParams({row});
                q.Open();
                const sale::LineOwner owner{op, sale::PackageUse, q.Fields(0).AsString(), row};
                const int left = q.Fields(1).AsInteger();
                PackagePick pick;
                const SaveOutcome o = saveInTransaction(
                    helper, [&](data::Tx &tx) { pick = sale::savePackageUse(tx, owner, c.value(3).toInt(), left); });
                if (o.saved())
                    picks.insert(row, pick);
                std::printf("%s\n", (o.saved() ? shownPicks(c.value(1)) : o.text).toUtf8().constData());
                std::fflush(stdout);
                continue;
            }
            if (windowCommands.contains(cmd)) {
                if (cmd == u"refundwindow") {
                    openList(money_.refundLinesQuery(c.value(1)));
                } else if (cmd == u"markrefund") {
                    refundMarks.clear();
                    openList(money_.refundLinesQuery(c.value(1), refundMarks));
                    refundMarks.insert(c.value(2).toInt(), c.value(3).toInt());
                    openList(money_.refundLinesQuery(c.value(1), refundMarks));
                } else if (cmd == u"repaywindow") {
                    openList(money_.repayRowsQuery(c.value(1)));
                } else if (cmd == u"tickrepay") {
                    repayTicks = {c.value(2).toInt()};
                    openList(money_.repayRowsQuery(c.value(1), repayTicks));
                } else {
                    repayTicks = money_.repayRowIds(c.value(1));
                    repayTicks.clear();
                    openList(money_.repayRowsQuery(c.value(1), repayTicks));
                }
                std::printf("saved\n");
                std::fflush(stdout);
                continue;
            }
            if (cmd == u"repayall") {
                tickedRows = money_.repayRowIds(c.value(1));
                shownRepayment = money_.pickedTotal(c.value(1), tickedRows);
            } else if (cmd == u"refundline") {
                shownRefund = money_.refundTotal(c.value(1), {{c.value(2).toInt(), 1}});
            } else if (cmd == u"voidlast") {
                TMyADOQuery q(db);
                q.setSql(QStringLiteral("select coalesce(max(id), 0) from Member_Account where Member_ID = :v0 "
                                        "and U_Name = :v1 and Consumption_ZT = 2"));
                q.setParams({c.value(1), op});
                q.Open();
                lastBill = q.Fields(0).AsInteger();
            } else if (cmd == u"takeup") {
                const SaveOutcome t = saveInTransaction(helper, [&](data::Tx &tx) { taken = held::takeUp(tx, op, c.value(1)); });
                if (!t.saved()) {
                    std::printf("%s\n", t.text.toUtf8().constData());
                    std::fflush(stdout);
                    continue;
                }
            }
        } catch (const DbError &e) {
            std::printf("%s\n", e.message().toUtf8().constData());
            std::fflush(stdout);
            continue;
        }
        const SaveOutcome o = saveInTransaction(helper, [&](data::Tx &tx) {
            if (cmd == u"void" || cmd == u"walkinvoid") {
                voids::voidBill(tx, c.value(1).toInt(), cmd == u"walkinvoid");
            } else if (cmd == u"repay") {
                members::Repayment r;
                r.memberId = c.value(1);
                r.rows = {c.value(3).toInt()}; // the row this desk's operator ticked
                r.shownTotal = money(c.value(2));
                r.pay = cash(r.shownTotal);
                money_.repay(tx, r);
            } else if (cmd == u"sale") {
                CheckoutInput in;
                in.memberId = c.value(1);
                in.walkIn = in.memberId == u"无";
                in.allowBelowStock = c.value(2) == u"1";
                const SaleTender t = tender(c.value(3));
                const Money total = c.size() > 4 ? money(c.value(4)) : Money::fromInt(10);
                const Money balance = in.walkIn ? Money() : money_.balance(in.memberId);
                in.amounts = settle(t, total, window(t, total, balance));
                in.points = in.walkIn ? 0 : total.rounded(0).units() / Money::Scale;
                checkout(tx, in);
            } else if (cmd == u"use") {
                CheckoutInput in;
                in.packageUse = true;
                in.memberId = c.value(1);
                for (int i = 2; i + 1 < c.size(); i += 2)
                    in.picks.push_back({c.value(i).toInt(), c.value(i + 1).toInt(), QString()});
                checkout(tx, in);
            } else if (cmd == u"topup") {
                members::TopUp t;
                t.memberId = c.value(1);
                t.stored = t.charged = money(c.value(2));
                t.storedText = t.chargedText = c.value(2);
                t.pay = cash(t.charged);
                money_.topUp(tx, t);
            } else if (cmd == u"cardrefund") {
                members::CardRefund r;
                r.memberId = c.value(1);
                r.taken = r.returned = money(c.value(2));
                r.takenText = r.returnedText = c.value(2);
                r.pay = cash(r.returned);
                money_.cardRefund(tx, r);
            } else if (cmd == u"buypackage") {
                money_.fillWorkList(1, c.value(2));
                members::PackagePurchase p;
                p.memberId = c.value(1);
                p.packageId = c.value(2);
                p.packageName = c.value(2);
                p.price = money(c.value(3));
                p.priceText = c.value(3);
                p.adviser = QStringLiteral("无");
                p.pay = cash(p.price);
                p.pay.card = money(c.value(4));
                p.pay.netCash = p.pay.cashEntered = p.price - p.pay.card;
                money_.buyPackage(tx, p);
            } else if (cmd == u"repayall") {
                members::Repayment r;
                r.memberId = c.value(1);
                r.rows = tickedRows;
                r.shownTotal = shownRepayment;
                r.pay = cash(r.shownTotal);
                money_.repay(tx, r);
            } else if (cmd == u"voidlast") {
                voids::voidBill(tx, lastBill, false);
            } else if (cmd == u"refundline") {
                members::PackageRefund r;
                r.memberId = c.value(1);
                r.lines = {{c.value(2).toInt(), 1}}; // the one line this desk's operator marked
                r.shownTotal = shownRefund;
                r.amount = r.shownTotal;
                r.amountText = r.amount.toString(2);
                r.pay = cash(r.amount);
                money_.refundPackage(tx, r);
            } else if (cmd == u"hold") {
                held::hold(tx, op, c.value(1), {}, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")), {});
            } else if (cmd == u"takeup") {
                CheckoutInput in;
                in.memberId = c.value(1);
                in.heldIds = taken.ids;
                in.picks = taken.picks;
                const SaleTender t = tender(c.value(2));
                const Money total = money(c.value(3));
                in.amounts = settle(t, total, window(t, total, money_.balance(in.memberId)));
                checkout(tx, in);
            } else if (cmd == u"purchase" || cmd == u"return") {
                stock::document::save(tx, cmd == u"purchase" ? stock::document::Kind::Purchase
                                                         : stock::document::Kind::Return,
                                      QString(), stock::DocumentStamp::at(QDateTime::currentDateTime()), true);
            } else {
                throw std::runtime_error("unknown command");
            }
        });
        if (cmd == u"takeup") {
            // Closing the sale window empties the work tables: the desk keeps its own lines.
            TMyADOQuery q(db);
            q.setSql(QStringLiteral("delete from T_Consumption where U_Name = :v0 and id > :v1"));
            q.setParams({op, baseLine});
            q.ExecSQL();
        }
        test::printOutcome(o);
        std::fflush(stdout);
    }
    setDm(nullptr);
    return 0;
}
