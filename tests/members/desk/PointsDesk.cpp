// One desk of a race: deducts points the way the deduct window saves, once the test lets
// every desk go at the same moment. Prints "saved" or the refusal's text.
// usage: kv_points_desk <server> <database> <member> <points>
#include "data/ConnectionString.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "data/TRmoHelper.h"
#include "members/PointsStore.h"
#include <QCoreApplication>
#include <cstdio>

using namespace kv;
using namespace kv::data;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    ConnectionSettings s;
    s.server = args[1];
    s.database = args[2];
    QSqlDatabase db = makeConnection(QString::fromLatin1(SharedConnection), s);
    if (!db.open())
        return 3;
    TRmoHelper helper;
    helper.setConnection(db);
    TRmoHelper::setGlobal(&helper);
    session().CurrentUser = QStringLiteral("desk");
    try {
        // The start: the test holds this lock until every desk waits for it.
        execScript(db, QStringLiteral("select pg_advisory_lock_shared(32344, 1)"));
        execScript(db, QStringLiteral("select pg_advisory_unlock_shared(32344, 1)"));
    } catch (const DbError &) {
        return 4;
    }
    const SaveOutcome o =
        saveInTransaction(helper, [&] { members::points::deduct(args[3], QStringLiteral("兑换"), args[4].toLongLong()); });
    std::printf("%s\n", o.saved() ? "saved" : o.text.toUtf8().constData());
    TRmoHelper::setGlobal(nullptr);
    return 0;
}
