#pragma once
#include "data/ListSql.h"
#include <QDate>
#include <QStringList>

// The operation log and the operator's own password: the SQL of the log and password
// windows. Saves run inside the caller's transaction.
namespace kv::admin {

inline const QString AllOperators = QStringLiteral("所有操作员");

// Operators of the session's branch, for the log's operator choice.
QStringList LogOperators();
// Log rows of the branch dated from..to (both included, by the date part), of one
// operator unless it is AllOperators; ordered by time.
data::ListQuery LogQuery(const QDate &from, const QDate &to, const QString &op);
// Deletes the branch's log and writes "清除所有日志" as its first line.
void ClearLog();

// Replaces the operator's password when the old one matches; refusals name the field
// ("AdvEdit2" old, "AdvEdit3" new).
void ChangePassword(const QString &op, const QString &oldPassword, const QString &newPassword,
                    const QString &confirmation);

} // namespace kv::admin
