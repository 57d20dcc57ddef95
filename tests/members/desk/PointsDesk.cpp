// One desk of a race: deducts points the way the deduct window saves, once the test lets
// every desk go at the same moment. Prints "saved" or the refusal's text.
// usage: kv_points_desk <server> <database> <member> <points>
#include "data/Session.h"
#include "members/PointsStore.h"
#include "DeskProgram.h"
#include <QCoreApplication>

using namespace kv;
using namespace kv::data;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    test::DeskProgram desk(args);
    if (!desk.open())
        return 3;
    session().CurrentUser = QStringLiteral("desk");
    if (!desk.awaitStart(32344))
        return 4;
    const SaveOutcome o =
        saveInTransaction(desk.helper(), [&] { members::points::deduct(args[3], QStringLiteral("兑换"), args[4].toLongLong()); });
    test::printOutcome(o);
    return 0;
}
