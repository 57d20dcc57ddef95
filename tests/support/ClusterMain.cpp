#include "TestCluster.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString verb = app.arguments().value(1);
    if (verb == QStringLiteral("start"))
        return kv::test::startCluster();
    if (verb == QStringLiteral("stop"))
        return kv::test::stopCluster();
    std::fprintf(stderr, "usage: kv_test_cluster start|stop\n");
    return 2;
}
