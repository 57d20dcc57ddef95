// One desk of a race: deducts points the way the deduct window saves, once the test lets
// every desk go at the same moment. Prints "saved" or the refusal's text.
// usage: kv_points_desk <server> <database> <member> <points>
#include "data/Session.h"
#include "members/PointsStore.h"
#include "DeskProgram.h"

using namespace kv;
using namespace kv::data;

int main(int argc, char **argv)
{
    test::DeskProgram desk(argc, argv, 5, 5);
    if (desk.failure())
        return desk.failure();
    const QStringList &args = desk.args();
    session().CurrentUser = QStringLiteral("desk");
    if (!desk.awaitStart(32344))
        return 4;
    const SaveOutcome o =
        saveInTransaction(desk.helper(), [&](data::Tx &tx) { members::points::deduct(tx, args[3], QStringLiteral("兑换"), args[4].toLongLong()); });
    test::printOutcome(o);
    return 0;
}
