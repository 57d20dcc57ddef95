#pragma once
#include <QString>
#include <QVariantList>
#include <QVector>

// The little SQL helpers the sale stores share. No widgets, no transactions here.
namespace kv::pos::store {

// Runs a statement whose parameters are :v0, :v1 ... in the order of `params`.
void exec(const QString &sql, const QVariantList &params);

// The values as a PostgreSQL integer array literal, for `= any(cast(:vN as integer[]))`.
QString intArray(const QVector<int> &values);

} // namespace kv::pos::store
