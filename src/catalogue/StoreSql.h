#pragma once
#include "data/ListSql.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>

// Small statements the catalogue stores share.
namespace kv::catalogue::sql {

// The first value of the first row as a whole number (0 for no row).
int countOf(const QString &sql, std::initializer_list<QVariant> params = {});
// The first column of every row, as text.
QStringList column(const QString &sql, std::initializer_list<QVariant> params = {});
// One statement; the rows it changed.
int exec(const QString &sql, std::initializer_list<QVariant> params = {});
// The text of the first value of the first row, read "for update" by the caller's SQL;
// false when there is no row.
bool lockedText(const QString &sql, std::initializer_list<QVariant> params, QString &out);

// The shared list search: " and (a ilike :vN or b ilike :vN …)" over the columns, with the
// text as a "contains" parameter appended to q.params; nothing for an empty text.
void addSearch(data::ListQuery &q, const QString &text, const QStringList &columns);

} // namespace kv::catalogue::sql
