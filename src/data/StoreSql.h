#pragma once
#include "data/ListSql.h"
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

// Small statements the stores share. Parameters are :v0, :v1… in the order of `params`.
// No widgets, no transactions here.
namespace kv::data::sql {

// The first value of the first row as a whole number (0 for no row).
int countOf(const QString &sql, const QVariantList &params = {});
// The first column of every row, as text.
QStringList column(const QString &sql, const QVariantList &params = {});
// One statement; the rows it changed.
int exec(const QString &sql, const QVariantList &params = {});
// The text of the first value of the first row, read "for update" by the caller's SQL;
// false when there is no row.
bool lockedText(const QString &sql, const QVariantList &params, QString &out);

// The shared list search: " and (a ilike :vN or b ilike :vN …)" over the columns, with the
// text as a "contains" parameter appended to q.params; nothing for an empty text.
void addSearch(ListQuery &q, const QString &text, const QStringList &columns);

// The values as a PostgreSQL integer array literal, for `= any(cast(:vN as integer[]))`.
QString intArray(const QVector<int> &values);
// The texts as a PostgreSQL text array literal, for `cast(:vN as text[])`.
QString textArray(const QStringList &values);

} // namespace kv::data::sql
