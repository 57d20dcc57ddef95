/*
 * Finds the program folder or the one set in its place, files beside it, the folder for settings
 * files, and a private runtime folder.
 */
#include "util/AppPaths.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::paths {

namespace {
QString &overrideDir()
{
    static QString dir;
    return dir;
}
} // namespace

QString programDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    return QCoreApplication::applicationDirPath();
}

void setProgramDir(const QString &dir)
{
    overrideDir() = QDir::cleanPath(dir);
}

QString programFile(const QString &name)
{
    return programDir() + u'/' + name;
}

QString configFile(const QString &name)
{
    const QString dir = programDir();
    // A writable program folder holds the INI files. Otherwise a per-user copy is used, copied
    // from the program folder only when the user has none yet.
    if (::access(QFile::encodeName(dir).constData(), W_OK) == 0)
        return dir + u'/' + name;
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(userDir);
    const QString path = userDir + u'/' + name;
    if (!QFileInfo::exists(path) && QFileInfo::exists(dir + u'/' + name))
        QFile::copy(dir + u'/' + name, path);
    return path;
}

QString privateRuntimeDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return {};
    struct stat st {};
    // lstat does not follow a link, so the path must itself be a directory owned by the effective
    // user with no group or other permission bits set.
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 077) != 0)
        return {};
    return dir;
}

} // namespace kv::paths
