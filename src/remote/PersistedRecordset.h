#pragma once
#include "data/MemoryResult.h"
#include <QByteArray>
#include <memory>

namespace kv::remote {

// Reads an ADO recordset in its XML persistence form: the s:Schema with one
// s:AttributeType (and its s:datatype) per field, then rs:data with one z:row per row,
// an absent attribute being a null. Throws RemoteError on anything else, the binary form
// included.
std::shared_ptr<data::MemoryResult> readPersistedRecordset(const QByteArray &file);

} // namespace kv::remote
