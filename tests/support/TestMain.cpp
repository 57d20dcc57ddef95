#include <QApplication>
#include <QDir>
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
    const QString base = QStringLiteral(KV_BINARY_DIR "/test-runtime");
    QDir().mkpath(base);
    QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTemporaryDir runtime(base + QStringLiteral("/run-XXXXXX")); // the owner's alone
    if (!runtime.isValid())
        return 1;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
