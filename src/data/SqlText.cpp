/*
 * Scans SQL text for :name parameters, splits scripts at GO lines and writes values as SQL
 * literals. InlineParams joins findParams and literal to rewrite a query's text with its current
 * parameter values, copying everything between references unchanged. RunSqlBatches runs the pieces
 * from splitBatches on one query, in order. ReplaceNoCase is a standalone case-insensitive
 * replace.
 */
#include "data/SqlText.h"
#include "data/TMyADOQuery.h"

namespace kv::data {
namespace sqltext {

namespace {
bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
} // namespace

QVector<ParamRef> findParams(const QString &sql)
{
    QVector<ParamRef> out;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A doubled quote stays inside the string; an unterminated one sets i past the end, so the
        // rest of the text holds no parameters.
        if (c == u'\'' || c == u'"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            int j = sql.indexOf(u'\n', i);
            i = j < 0 ? n : j + 1;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = j < 0 ? n : j + 2;
        } else if (c == u'$' && (i == 0 || !identPart(sql[i - 1]))) {
            int j = i + 1;
            while (j < n && identPart(sql[j]) && !sql[j].isDigit()) ++j;
            if (j < n && sql[j] == u'$') {
                const QString tag = sql.mid(i, j - i + 1);
                int end = sql.indexOf(tag, j + 1);
                i = end < 0 ? n : end + tag.size();
            } else {
                i = j;
            }
        } else if (c == u':') {
            // Both colons of a cast are stepped over together, so "x::int" yields no parameter
            // named int.
            if (i + 1 < n && sql[i + 1] == u':') { i += 2; continue; }
            // For "id = :v0" this records name "v0", the colon's index and length 3; ":=" fails
            // identStart and is passed over.
            if (i + 1 < n && identStart(sql[i + 1]) && (i == 0 || sql[i - 1] != u':')) {
                int j = i + 1;
                while (j < n && identPart(sql[j])) ++j;
                out.append({sql.mid(i + 1, j - i - 1), i, j - i});
                i = j;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return out;
}

QStringList splitBatches(const QString &sql)
{
    QStringList batches;
    QStringList current;
    // Line breaks are normalized first, so batches are rejoined with "\n" only.
    const QStringList lines = QString(sql).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        if (line.trimmed().toUpper() == u"GO") {
            // A GO with nothing before it, or two GO lines in a row, adds no empty batch.
            if (!current.isEmpty())
                batches << current.join(u'\n');
            current.clear();
            continue;
        }
        current << line;
    }
    if (!current.isEmpty())
        batches << current.join(u'\n');
    return batches;
}

QString literal(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral(" null ");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits let a double read back as the same value.
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool:
        // Flags are smallints holding 0/1.
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        // Byte arrays go in as Latin-1 text with no quotes added.
        return QString::fromLatin1(v.toByteArray());
    default: {
        QString s = v.toString();
        // Quotes are doubled, so O'Brien becomes 'O''Brien'.
        s.replace(u'\'', QStringLiteral("''"));
        return u'\'' + s + u'\'';
    }
    }
}

} // namespace sqltext

QString ReplaceNoCase(const QString &oldText, const QString &newText, const QString &subject)
{
    // Without this guard an empty oldText would match at the same place forever.
    if (oldText.isEmpty())
        return subject;
    QString out;
    int from = 0;
    while (true) {
        const int at = subject.indexOf(oldText, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out += subject.mid(from, at - from) + newText;
        // The search goes on in subject after the match, so a newText that contains oldText is not
        // replaced again.
        from = at + oldText.size();
    }
    return out + subject.mid(from);
}

QString InlineParams(const TMyADOQuery &query)
{
    const QString sql = query.sqlText();
    if (sql.isEmpty())
        return {};
    QString out;
    int from = 0;
    for (const auto &p : sqltext::findParams(sql)) {
        // Each reference is replaced where it stands, so a name used twice gets its literal twice.
        out += sql.mid(from, p.pos - from) + sqltext::literal(query.paramValue(p.name));
        from = p.pos + p.length;
    }
    return out + sql.mid(from);
}

void RunSqlBatches(TMyADOQuery &query, const QString &sql, const QString &mode)
{
    const QStringList batches = sqltext::splitBatches(sql);
    for (int i = 0; i < batches.size(); ++i) {
        const bool last = i + 1 == batches.size();
        // Each batch starts on a closed query with its SQL list cleared; an empty or all-blank
        // script runs nothing.
        query.Close();
        query.SQL().clear();
        query.execDirect(batches[i], last && mode.compare(u"O", Qt::CaseInsensitive) == 0);
    }
}

} // namespace kv::data
