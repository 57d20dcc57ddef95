#pragma once
#include "data/ListSql.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace kv::data {

// A statement written piece by piece, its values bound as :v0, :v1… in the order they are
// handed out. Text written after a bind may use its placeholder any number of times.
class SqlBuilder {
public:
    SqlBuilder() = default;
    // Carries on from text whose parameters are already numbered from :v0.
    explicit SqlBuilder(QString text, QVariantList params = {});

    // The value as the next parameter; its placeholder, for text written after.
    QString bind(const QVariant &value);
    SqlBuilder &add(const QString &text);
    // Appends the value's placeholder.
    SqlBuilder &addValue(const QVariant &value);
    // Appends " and " and the condition.
    SqlBuilder &andWhere(const QString &condition);
    // A "contains" search: " and (a ilike :vN or b ilike :vN …)" over the columns, the
    // text bound once; nothing for an empty text.
    SqlBuilder &contains(const QString &text, const QStringList &columns);

    const QString &sql() const { return m_sql; }
    const QVariantList &params() const { return m_params; }
    ListQuery query(const QString &key, const QString &order = {}) const;

private:
    QString m_sql;
    QVariantList m_params;
};

// The condition that a consumed item (Member_Consumption as `alias`) is a service: sold as
// one, or used from a package line of a service. A product used from a package carries the
// product's code and must not pass for the service of that code; a package use whose line
// is not found (written before uses kept their line) counts as a service. Its kinds are
// bound on `s`.
QString serviceItems(const QString &alias, SqlBuilder &s);

} // namespace kv::data
