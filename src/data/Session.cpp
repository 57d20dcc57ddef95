#include "Session.h"

namespace kv::data {

Session &session()
{
    static Session s;
    return s;
}

} // namespace kv::data
