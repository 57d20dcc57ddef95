#pragma once
#include <QString>

namespace kv::data {

// The operator's session: who is logged in, at which branch, since when.
struct Session {
    QString CurrentUser;
    QString CurrentChainID;
    QString CurrentChainName;
    QString LoginTime; // "yyyy-mm-dd hh:mm:ss"
};

Session &session();

} // namespace kv::data
