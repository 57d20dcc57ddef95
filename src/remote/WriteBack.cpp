/*
 * Builds the SQL that carries one edited, inserted or deleted row of a MemoryResult back to its
 * table, plus the abort helpers used along the way. tableOf finds the table from the result's
 * select, and keyOf picks its key field. literal turns each value into SQL text according to its
 * field kind. The statement builders join those texts into delete, update, insert or blob-update
 * statements, each ending in a condition on the key. Bad values and missing keys throw
 * RemoteError, while an unusable select ends the action through ShowInfoAndAbort.
 */
#include "remote/WriteBack.h"
#include "data/SavePattern.h"
#include "remote/RemoteError.h"
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace kv::remote {

using data::MemoryField;
using data::MemoryResult;

QStringList SplitText(const QString &text, const QString &delimiter)
{
    // "a;b;" gives "a" and "b", and an empty text gives an empty list because its single blank
    // piece is dropped.
    QStringList out = text.split(delimiter);
    if (!out.isEmpty() && out.last().trimmed().isEmpty())
        out.removeLast();
    return out;
}

void ShowInfoAndAbort(const QString &text)
{
    // SaveRefused carries the text to whoever catches it; nothing is shown here.
    throw data::SaveRefused(text);
}

namespace writeback {

namespace {
bool plainName(const QString &name)
{
    // One name with at most one qualifier: "Goods" and "dbo.Goods" pass, while "[Goods]" and
    // "a.b.c" fail.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(name).hasMatch();
}

QString quoted(const QString &text)
{
    // The copy is needed because replace works in place; O'Brien becomes 'O''Brien'.
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

[[noreturn]] void badValue(const MemoryField &f)
{
    throw RemoteError(QStringLiteral("字段 %1 的值无效").arg(f.name));
}

QString keyCondition(const MemoryResult &r, int key, bool access)
{
    // The row as it was read: an edited key must not move the statement to another row.
    const QVariant v = r.state() == MemoryResult::Inserting ? r.value(key) : r.storedValue(key);
    // A null key is refused before any statement is built.
    if (v.isNull())
        throw RemoteError(QStringLiteral("记录没有主键值，无法自动提交"));
    return r.fields[key].name + u'=' + literal(r.fields[key], v, access);
}
} // namespace

QString tableOf(const QString &sql)
{
    if (!sql.toLower().contains(u"select"))
        ShowInfoAndAbort(QStringLiteral("无法自动提交，请先执行select"));
    const QStringList words = sql.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    int from = -1;
    for (int i = 0; i < words.size(); ++i)
        if (words[i].compare(u"from", Qt::CaseInsensitive) == 0) {
            from = i;
            break;
        }
    // "from" must be at least the third word and must have a word after it. For example, "select
    // a, b from Goods,Units where" splits into select, "a,", b, from, "Goods,Units", where, giving
    // from = 3 and the table Goods.
    if (from < 2 || from + 1 >= words.size())
        ShowInfoAndAbort(QStringLiteral("SQL语句错误！"));
    const QString table = words[from + 1].section(u',', 0, 0);
    // Pasted into every statement: only a plain name may be.
    if (!plainName(table))
        ShowInfoAndAbort(QStringLiteral("SQL语句错误！"));
    return table;
}

int keyOf(const MemoryResult &r)
{
    // When there is no ID, the scan runs backward from the last field, so the last read-only field
    // wins.
    const int id = r.indexOf(QStringLiteral("ID"));
    if (id >= 0)
        return id;
    for (int i = int(r.fields.size()) - 1; i >= 0; --i)
        if (r.fields[i].readOnly())
            return i;
    return -1;
}

QString literal(const MemoryField &f, const QVariant &v, bool access)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (f.kind) {
    case MemoryField::Integer: {
        // Signed is tried first, then unsigned, so 18446744073709551615 still becomes its digits.
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok)
            return QString::number(n);
        const qulonglong u = v.toULongLong(&ok);
        if (!ok)
            badValue(f);
        return QString::number(u);
    }
    case MemoryField::Float: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        // NaN and the infinities have no SQL literal and are refused.
        if (!ok || !std::isfinite(d))
            badValue(f);
        // Gives the shortest text that reads back to the same double, with a dot whatever the
        // locale, so 0.1 stays "0.1".
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case MemoryField::Decimal:
    case MemoryField::Currency: {
        // Only plain decimals pass, and their text is sent unchanged: "+12.50" becomes "12.50",
        // ".5" and "5." pass, and "1e3" and "1,000" are refused.
        static const QRegularExpression number(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
        QString t = v.toString().trimmed();
        if (t.startsWith(u'+'))
            t.remove(0, 1);
        if (!number.match(t).hasMatch())
            badValue(f);
        return t;
    }
    case MemoryField::DateTime:
    case MemoryField::Date: {
        QString t;
        // A Date field also accepts a QDateTime and keeps only its date part.
        if (f.kind == MemoryField::Date)
            t = (v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate()).toString(QStringLiteral("yyyy-MM-dd"));
        else
            t = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // An invalid date or datetime formats as empty text, which is refused.
        if (t.isEmpty())
            badValue(f);
        // An ACCESS database gets #yyyy-MM-dd#, and others get 'yyyy-MM-dd', with the time added
        // for DateTime.
        return access ? u'#' + t + u'#' : u'\'' + t + u'\'';
    }
    case MemoryField::Boolean:
        // Booleans are sent as the quoted words 'True' or 'False'.
        return quoted(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    default:
        return quoted(v.toString());
    }
}

QList<int> writtenFields(const MemoryResult &r, int key)
{
    QList<int> out;
    // The key is left out of both the set list and the insert columns.
    for (int i = 0; i < r.fields.size(); ++i)
        if (i != key && r.fields[i].kind != MemoryField::Blob && !r.fields[i].calculated)
            out << i;
    return out;
}

QString deleteSql(const MemoryResult &r, const QString &table, int key, bool access)
{
    return QStringLiteral("delete from ") + table + QStringLiteral(" where ") + keyCondition(r, key, access);
}

QString updateSql(const MemoryResult &r, const QString &table, int key, bool access)
{
    QStringList sets;
    for (int i : writtenFields(r, key))
        sets << r.fields[i].name + u'=' + literal(r.fields[i], r.value(i), access);
    return QStringLiteral("Update ") + table + QStringLiteral(" Set ") + sets.join(u',') + QStringLiteral(" where ")
           + keyCondition(r, key, access);
}

QString insertSql(const MemoryResult &r, const QString &table, int key, bool access)
{
    QStringList names, values;
    for (int i : writtenFields(r, key)) {
        names << r.fields[i].name;
        values << literal(r.fields[i], r.value(i), access);
    }
    // With fields ID, Name and Price and ID as the key, this gives "insert into Goods(Name,Price)
    // values ('Tea',3.5)".
    return QStringLiteral("insert into ") + table + u'(' + names.join(u',') + QStringLiteral(") values (")
           + values.join(u',') + u')';
}

QString blobSql(const MemoryResult &r, const QString &table, int key, int blob, bool access)
{
    // ":Pbob" is a named parameter, so the blob's bytes are not part of the statement text.
    return QStringLiteral("update ") + table + QStringLiteral(" set ") + r.fields[blob].name
           + QStringLiteral("=:Pbob where ") + keyCondition(r, key, access);
}

} // namespace writeback
} // namespace kv::remote
