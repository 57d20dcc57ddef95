/*
 * Builds a parameterized statement by appending text, with each bound value kept in m_params and
 * referred to as :vN, where N is its index in that list. Because bind is the only place numbers
 * are handed out, add, addValue, andWhere and contains grow the text and the list together, and
 * query packs both with a key and order into a ListQuery. serviceItems binds its three kind codes
 * on the caller's builder, so they number on from whatever that builder already holds.
 */
#include "data/SqlBuilder.h"
#include "data/Kinds.h"

namespace kv::data {

SqlBuilder::SqlBuilder(QString text, QVariantList params) : m_sql(std::move(text)), m_params(std::move(params)) {}

QString SqlBuilder::bind(const QVariant &value)
{
    m_params << value;
    // The index is read after the append, so the first value is :v0, and a builder carried on from
    // two parameters hands out :v2 next.
    return QStringLiteral(":v%1").arg(m_params.size() - 1);
}

SqlBuilder &SqlBuilder::add(const QString &text)
{
    m_sql += text;
    return *this;
}

SqlBuilder &SqlBuilder::addValue(const QVariant &value)
{
    return add(bind(value));
}

SqlBuilder &SqlBuilder::andWhere(const QString &condition)
{
    return add(QStringLiteral(" and ") + condition);
}

SqlBuilder &SqlBuilder::contains(const QString &text, const QStringList &columns)
{
    if (text.isEmpty())
        return *this;
    // One parameter and one placeholder serve every column's ilike: three columns add one value,
    // not three.
    const QString p = bind(containsPattern(text));
    QStringList any;
    for (const QString &c : columns)
        any << c + QStringLiteral(" ilike ") + p;
    return add(QStringLiteral(" and (") + any.join(QStringLiteral(" or ")) + u')');
}

ListQuery SqlBuilder::query(const QString &key, const QString &order) const
{
    return {m_sql, m_params, key, order};
}

QString serviceItems(const QString &alias, SqlBuilder &s)
{
    const QString service = s.bind(kindCode(ItemKind::Service));
    const QString packageUse = s.bind(kindCode(ItemKind::PackageUse));
    const QString productLine = s.bind(kindCode(PackageLineKind::Product));
    return QStringLiteral("(%1.zt = %2 or (%1.zt = %3 and not exists (select 1 from Member_Package pl "
                          "where pl.id = %1.Member_Package_id and pl.Package_LX = %4)))")
        .arg(alias, service, packageUse, productLine);
}

} // namespace kv::data
