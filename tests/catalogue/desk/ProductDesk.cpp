// One desk of a race: saves one new product the way the product editor does, once the
// test lets every desk go at the same moment. Prints "saved" or the refusal's text.
// usage: kv_product_desk <server> <database> <code> <name>
#include "catalogue/ProductStore.h"
#include "data/ConnectionString.h"
#include "data/SavePattern.h"
#include "data/TMyADOQuery.h"
#include "data/TRmoHelper.h"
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
    try {
        // The start: the test holds this lock until every desk waits for it.
        execScript(db, QStringLiteral("select pg_advisory_lock_shared(32343, 1)"));
        execScript(db, QStringLiteral("select pg_advisory_unlock_shared(32343, 1)"));
    } catch (const DbError &) {
        return 4;
    }
    catalogue::ProductRecord p;
    p.P_ID = args[3];
    p.P_Name = args[4];
    p.Product_Lb = QStringLiteral("00000001");
    const SaveOutcome o = saveInTransaction(helper, [&] { catalogue::products::save(p, SaveMode::Add, "desk"); });
    std::printf("%s\n", o.saved() ? "saved" : o.text.toUtf8().constData());
    TRmoHelper::setGlobal(nullptr);
    return 0;
}
