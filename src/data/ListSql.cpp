/*
 * Builds the small pieces of SQL text and parameter values that list and editor windows share.
 * These are escaped ILIKE patterns, a split phone search that keeps the trigram index useful, the
 * next catalogue code taken from the largest numeric code, and the dates and captions of the query
 * presets. Only nextCode runs a query.
 */
#include "data/ListSql.h"
#include "data/TMyADOQuery.h"
#include <QRegularExpression>

namespace kv::data {

QString containsPattern(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    out += u'%';
    for (const QChar c : text) {
        // Example: "50%_a" becomes "%50\%\_a%".
        if (c == u'%' || c == u'_' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'%';
    return out;
}

QString formatNextCode(const QVariant &largest, int width)
{
    bool ok = false;
    // A null maximum (no numeric codes) or text that does not parse counts as 0, so the first code
    // is 1. "00042" at width 5 gives "00043".
    const qlonglong n = largest.isNull() ? 0 : largest.toString().toLongLong(&ok);
    const qlonglong next = (ok ? n : 0) + 1;
    // Width is only a minimum: 99999 plus one at width 5 gives "100000".
    return QStringLiteral("%1").arg(next, width, 10, QLatin1Char('0'));
}

PhoneSearch phoneSearch(const QString &text)
{
    constexpr int Shared = 3;  // the leading characters most numbers have in common
    constexpr int Looked = 6; // at least this much is looked up, so the index stays the planner's choice
    PhoneSearch s;
    s.full = containsPattern(text);
    // Nine characters is the shortest text whose part after the first three still has six. For
    // example, "13812345678" looks up "%12345678%".
    if (text.size() >= Shared + Looked)
        s.lookup = containsPattern(text.mid(Shared));
    return s;
}

QString PhoneSearch::test(const QString &column, const QString &fullRef, const QString &lookupRef) const
{
    if (lookup.isEmpty())
        return column + QStringLiteral(" ilike ") + fullRef;
    // The full text first: lists number their values by first use.
    return QStringLiteral("(lower(%1) like lower(%2) and %1 ilike %3)").arg(column, fullRef, lookupRef);
}

QString nextCode(const char *table, const char *column, int width)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString t = QString::fromLatin1(table), c = QString::fromLatin1(column);
    // Table and column are spliced into the SQL text, and this assertion holds them to plain
    // identifiers in debug builds.
    Q_ASSERT(ident.match(t).hasMatch() && ident.match(c).hasMatch());
    // Only whole numbers take part; numeric keeps codes longer than bigint exact.
    TMyADOQuery q;
    // trim() comes before both the regex and the cast, so " 12 " counts as 12. Only codes of 1 to
    // 30 digits take part.
    q.setSql(QStringLiteral("select max(trim(%2)::numeric) from %1 where trim(%2) ~ '^[0-9]{1,30}$'").arg(t, c));
    q.Open();
    // No row is passed on as null, which formatNextCode turns into 1.
    return formatNextCode(q.Eof() ? QVariant() : q.Fields(0).value(), width);
}

DateRange presetRange(DatePreset preset, const QDate &today)
{
    switch (preset) {
    case DatePreset::Today: return {today, today};
    case DatePreset::Yesterday: return {today.addDays(-1), today.addDays(-1)};
    // dayOfWeek is 1 for Monday, so on a Wednesday (3) the range starts two days back.
    case DatePreset::ThisWeek: return {today.addDays(1 - today.dayOfWeek()), today};
    case DatePreset::ThisMonth: return {QDate(today.year(), today.month(), 1), today};
    case DatePreset::ThisYear: return {QDate(today.year(), 1, 1), today};
    case DatePreset::All: return {QDate(2000, 1, 1), today};
    }
    // Reached only for a value outside the enum.
    return {today, today};
}

QString presetCaption(DatePreset preset)
{
    switch (preset) {
    case DatePreset::Today: return QStringLiteral("今天");
    case DatePreset::Yesterday: return QStringLiteral("昨天");
    case DatePreset::ThisWeek: return QStringLiteral("本周");
    case DatePreset::ThisMonth: return QStringLiteral("本月");
    case DatePreset::ThisYear: return QStringLiteral("本年");
    case DatePreset::All: return QStringLiteral("所有");
    }
    return {};
}

} // namespace kv::data
