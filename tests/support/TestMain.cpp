#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each test process has its own runtime folder (the programs it starts share it), so
    // tests run side by side never meet on Fernhop's socket or the program's lock: a main
    // window that ends asks the socket there to quit. A test may still set its own.
    // Under /tmp whatever the checkout's path: a socket's path must stay short.
    QTemporaryDir runtime(QStringLiteral("/tmp/kv-run-XXXXXX")); // 0700, the owner's alone
    if (!runtime.isValid())
        return 1;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
