#pragma once
#include "data/DbError.h"

namespace kv::remote {

// A failure of the relay: its own error text, or a broken or faulty connection. It is a
// database error to the callers, so the save pattern rolls back and shows it.
class RemoteError : public data::DbError {
public:
    using data::DbError::DbError;
};

} // namespace kv::remote
