#pragma once
#include <QLockFile>
#include <QString>
#include <memory>

namespace kv::app {

// The folder that holds the instance lock: the user's runtime folder when it is a
// folder of this account that no other account may enter, else a folder of the user's
// own under the home folder (made when missing, mode 0700). Never the shared temporary
// folder, where another account could take the lock first and keep the program from
// starting. Empty, with the reason, when neither can be had.
QString singleInstanceDir(QString *problem = nullptr);
QString singleInstanceLockPath(QString *problem = nullptr);

// The guard: held for the life of the process; a stale lock left by a crashed copy is
// taken over. Null when another copy of this user runs, or (with problem set) when no
// private folder could hold the lock.
std::unique_ptr<QLockFile> acquireSingleInstance(QString *problem = nullptr);

} // namespace kv::app
