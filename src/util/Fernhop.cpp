#include "util/Fernhop.h"
#include <unistd.h>

namespace kv::fernhop {

QString socketName()
{
    return QStringLiteral("Fernhop-%1").arg(::getuid());
}

} // namespace kv::fernhop
