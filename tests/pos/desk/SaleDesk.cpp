// One desk of a checkout race: settles the bill its operator holds the way the sale
// window does, once the test lets every desk go at the same moment. Prints "saved" or
// the refusal's text.
// usage: kv_sale_desk <server> <database> <operator> <card|package|use|stock|void|held|claim|remove>
//        [package row or bill]
// held: takes up the member's held bill and settles it (with "pause" after it, holding
// the claim at the gate 32345 between the two); claim: only takes it up, and the claim
// ends with the process; remove: deletes the held bill.
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "data/TRmoHelper.h"
#include "pos/CheckoutStore.h"
#include "pos/HeldBillStore.h"
#include "pos/VoidStore.h"
#include "data/TDM.h"
#include "DeskProgram.h"
#include <cstdio>

using namespace kv;
using namespace kv::data;
using namespace kv::pos;

int main(int argc, char **argv)
{
    test::DeskProgram desk(argc, argv, 5);
    if (desk.failure())
        return desk.failure();
    const QStringList &args = desk.args();
    TRmoHelper &helper = desk.helper();
    session().CurrentUser = args[3];
    CheckoutInput in;
    in.memberId = QStringLiteral("0000001");
    const QString mode = args[4];
    if (mode == QLatin1String("card"))
        in.amounts = settle(SaleTender::Card, Money::fromInt(80));
    else if (mode == QLatin1String("package") || mode == QLatin1String("use"))
        in.picks = {{args.value(5).toInt(), 1, QString()}};
    else
        in.amounts = settle(SaleTender::Credit, Money::fromInt(10));
    if (!desk.awaitStart(32344))
        return 4;
    in.packageUse = mode == QLatin1String("use");
    TDM dm; // the void's log line
    dm.attachShared(&helper);
    setDm(&dm);
    SaveOutcome o;
    bool nothingHeld = false;
    if (mode == QLatin1String("held") || mode == QLatin1String("claim")) {
        held::HeldBill bill;
        o = saveInTransaction(helper, [&](data::Tx &tx) { bill = held::takeUp(tx, args[3], in.memberId); });
        nothingHeld = o.saved() && bill.ids.isEmpty();
        if (o.saved() && !nothingHeld && mode == QLatin1String("held")) {
            if (args.value(5) == QLatin1String("pause") && !desk.awaitStart(32345))
                return 4;
            in.heldIds = bill.ids;
            in.picks = bill.picks;
            o = saveInTransaction(helper, [&](data::Tx &tx) { checkout(tx, in); });
        }
    } else {
        o = saveInTransaction(helper, [&](data::Tx &tx) {
            if (mode == QLatin1String("void"))
                voids::voidBill(tx, args.value(5).toInt(), false);
            else if (mode == QLatin1String("remove"))
                held::remove(tx, in.memberId);
            else
                checkout(tx, in);
        });
    }
    setDm(nullptr);
    if (nothingHeld)
        std::printf("nothing held\n");
    else
        test::printOutcome(o);
    return 0;
}
