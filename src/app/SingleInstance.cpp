/*
 * Keeps one copy of the program per user by holding a lock file in a folder private to the current
 * account. singleInstanceDir prefers the runtime folder, else makes and narrows a folder under
 * home. The lock path adds a fixed file name, and acquireSingleInstance tries that lock once
 * without waiting.
 */
#include "app/SingleInstance.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::app {

namespace {
// True only for an existing directory that is not a symlink (lstat does not follow links), is
// owned by the effective user and has no group or other permission bits. An empty path fails at
// once.
bool privateFolder(const QString &dir)
{
    struct stat st {};
    return !dir.isEmpty() && ::lstat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}
} // namespace

QString singleInstanceDir(QString *problem)
{
    // Read from the environment: Qt's own fallback for a missing runtime folder lies in
    // the shared temporary folder.
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (QDir::isAbsolutePath(runtime) && privateFolder(runtime))
        return QDir::cleanPath(runtime);
    const QString dir = QDir::homePath() + QStringLiteral("/.local/state/Kelvorin");
    const QByteArray path = QFile::encodeName(dir);
    // Makes only the parent folders; the last component is made below with mode 0700.
    QDir().mkpath(QFileInfo(dir).absolutePath());
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        ::mkdir(path.constData(), 0700);
    // An own folder with group or other bits, e.g. mode 0755, is narrowed to 0700. A folder of
    // another owner is left as it is and fails the check below.
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) != 0)
        ::chmod(path.constData(), 0700);
    if (!privateFolder(dir)) {
        if (problem)
            *problem = QStringLiteral("无法使用文件夹“%1”保存程序锁：它不是当前用户自己的文件夹。").arg(dir);
        return {};
    }
    return dir;
}

QString singleInstanceLockPath(QString *problem)
{
    const QString dir = singleInstanceDir(problem);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/Kelvorin.lock");
}

std::unique_ptr<QLockFile> acquireSingleInstance(QString *problem)
{
    const QString path = singleInstanceLockPath(problem);
    if (path.isEmpty())
        return nullptr;
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    // A timeout of 0 tries once and does not wait.
    if (!lock->tryLock(0)) {
        // LockFailedError means another process holds the lock, so no problem text is set. A null
        // with an empty problem therefore means another copy runs.
        if (problem && lock->error() != QLockFile::LockFailedError)
            *problem = QStringLiteral("无法创建程序锁文件“%1”。").arg(path);
        return nullptr;
    }
    return lock;
}

} // namespace kv::app
