#pragma once
#include <QString>

namespace kv::paths {

// The folder of the running program, with no trailing separator. Tests point it elsewhere.
QString programDir();
void setProgramDir(const QString &dir);
// Full path of a file beside the program (executables, MSDE/, report/, the template).
QString programFile(const QString &name);
// Where the INI files live: the program folder when it is writable, else a per-user
// data folder, seeded with the program folder's copy of the file the first time.
QString configFile(const QString &name);

// The user's private runtime folder (a real folder owned by this account that no other
// account may enter), or empty when there is none such.
QString privateRuntimeDir();

} // namespace kv::paths
