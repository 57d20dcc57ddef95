#pragma once
#include "data/Tx.h"
#include <QDate>

namespace kv::admin {

// The four clear-outs of "系统初始化", run inside the caller's transaction with their
// log line. Only "admin" may run them.
enum class InitChoice { Everything = 1, BusinessKeepMembers = 2, BusinessInRange = 3, Stock = 4 };
void InitializeData(data::Tx &, InitChoice choice, const QDate &from, const QDate &to);

} // namespace kv::admin
