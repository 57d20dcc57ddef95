#include "util/Fernhop.h"
#include "util/AppPaths.h"

namespace kv::fernhop {

QString socketName()
{
    // In a folder only this account can enter, so no one else can hold the name first.
    const QString dir = paths::privateRuntimeDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/Fernhop.socket");
}

} // namespace kv::fernhop
