#include "data/SchemaUpgrade.h"
#include "util/AppPaths.h"
#include "data/DbError.h"
#include "TestCluster.h"
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// The upgraded template: the login's upgrade loop, as the first login of a fresh install
// runs it. A step whose script fails fails the cluster.
bool upgradeTemplate(const QString &connection, QString *error)
{
    QTemporaryDir programDir; // step 16 edits Grid.ini beside the program
    kv::paths::setProgramDir(programDir.path());
    try {
        kv::data::TF_Proc proc(QSqlDatabase::database(connection, false));
        const kv::data::UpgradeResult r = kv::data::runUpgradeLoop(proc);
        kv::data::setCurrentProc(nullptr);
        if (!r.failed.isEmpty()) {
            *error = QStringLiteral("step %1: %2").arg(r.failed.first()).arg(r.errors.first());
            return false;
        }
        return true;
    } catch (const kv::data::DbError &e) {
        *error = e.message();
        return false;
    }
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString verb = app.arguments().value(1);
    if (verb == QStringLiteral("start")) {
        kv::test::setTemplateFinisher(upgradeTemplate);
        return kv::test::startCluster();
    }
    if (verb == QStringLiteral("stop"))
        return kv::test::stopCluster();
    std::fprintf(stderr, "usage: kv_test_cluster start|stop\n");
    return 2;
}
