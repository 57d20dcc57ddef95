#pragma once
#include "data/Tx.h"
#include "data/ListSql.h"
#include <QDate>
#include <QStringList>

// The operation log and the operator's own password: the SQL of the log and password
// windows. Saves run inside the caller's transaction.
namespace kv::admin {

// The keys of the fields that refusals of the password change focus; each window maps
// them to its widgets.
namespace passwordField {
inline const QString Old = QStringLiteral("password.old");
inline const QString New = QStringLiteral("password.new");
} // namespace passwordField

inline const QString AllOperators = QStringLiteral("所有操作员");

// Operators of the session's branch, for the log's operator choice.
QStringList LogOperators();
// Log rows of the branch dated from..to (both included, by the date part), of one
// operator unless it is AllOperators; ordered by time.
data::ListQuery LogQuery(const QDate &from, const QDate &to, const QString &op);
// Deletes the branch's log and writes "清除所有日志" as its first line.
void ClearLog(data::Tx &);

// Replaces the operator's password when the old one matches; refusals name the field
// (passwordField::Old, passwordField::New).
void ChangePassword(data::Tx &, const QString &op, const QString &oldPassword, const QString &newPassword,
                    const QString &confirmation);

} // namespace kv::admin
