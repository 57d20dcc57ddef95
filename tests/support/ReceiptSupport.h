#pragma once
#include "util/AppPaths.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace kv::test {

// The default receipt templates copied into the test's program folder.
inline void installDefaultTemplates()
{
    const QDir src(QStringLiteral(KV_SOURCE_DIR "/resources/report"));
    QDir(paths::programDir()).mkpath(QStringLiteral("report"));
    for (const QString &f : src.entryList({QStringLiteral("*.rmf")}, QDir::Files))
        QFile::copy(src.filePath(f), paths::programFile(QStringLiteral("report/") + f));
}

// Compares bytes with a file under tests/ of the source tree; KV_WRITE_GOLDEN=1 writes it.
inline void expectGolden(const QByteArray &actual, const QString &relativePath)
{
    const QString path = QStringLiteral(KV_SOURCE_DIR "/tests/") + relativePath;
    if (qEnvironmentVariableIntValue("KV_WRITE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(actual);
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray expected = f.readAll();
    if (expected == actual)
        return;
    qsizetype i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i])
        ++i;
    ADD_FAILURE() << relativePath.toStdString() << ": differs at byte " << i << " (expected " << expected.size()
                  << " bytes, got " << actual.size() << ")\n expected: " << expected.mid(i, 32).toHex(' ').toStdString()
                  << "\n actual:   " << actual.mid(i, 32).toHex(' ').toStdString();
}

} // namespace kv::test
