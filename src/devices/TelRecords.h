#pragma once
#include "data/ListSql.h"
#include <QDate>

namespace kv::devices {

// The calls recorded between two days (both included), newest last; a search text keeps
// the calls whose card number, name, number or plate contains it.
data::ListQuery telRecordQuery(const QDate &from, const QDate &to, const QString &search);

// The first and last day of a date preset of the call list: 0 今天, 1 昨天, 2 本周
// (from Monday), 3 本月, 4 本年, 5 所有.
std::pair<QDate, QDate> presetRange(int preset, const QDate &today);

} // namespace kv::devices
