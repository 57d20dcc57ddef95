/*
 * Parses an ADO recordset saved as XML into a MemoryResult held in memory. One streaming pass
 * first collects a Column per schema AttributeType, pairing the row attribute name with a
 * MemoryField. That field's flags come from rs: attributes and its kind from the nested datatype.
 * Each row element of the data section then becomes a list of values in column order, each
 * converted from text by valueOf. Any unknown type, malformed value, XML error, empty schema or
 * missing data section raises RemoteError with BadFile, so a caller never receives a partial
 * result.
 */
#include "remote/PersistedRecordset.h"
#include "remote/RemoteError.h"
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>
#include <QXmlStreamReader>

namespace kv::remote {

using data::MemoryField;

namespace {

// Message of every refusal in this file; kindOf and valueOf append a detail clipped to 40
// characters.
const QString BadFile = QStringLiteral("服务器返回的记录集无法读取");

// Both names are kept because z:row attributes use the schema name, while the field shown to
// callers takes rs:name when that is present.
struct Column {
    QString attribute; // the attribute name of the rows
    MemoryField field;
};

// Maps dt:type to a field kind. A missing type means Text and an unknown one is refused. For
// example, type number gives Decimal, but number with rs:dbtype Currency (case ignored) gives
// Currency.
MemoryField::Kind kindOf(const QString &type, const QString &dbtype)
{
    static const QHash<QString, MemoryField::Kind> kinds{
        {"int", MemoryField::Integer},      {"i1", MemoryField::Integer},   {"i2", MemoryField::Integer},
        {"i4", MemoryField::Integer},       {"i8", MemoryField::Integer},   {"ui1", MemoryField::Integer},
        {"ui2", MemoryField::Integer},      {"ui4", MemoryField::Integer},  {"ui8", MemoryField::Integer},
        {"float", MemoryField::Float},      {"r4", MemoryField::Float},     {"r8", MemoryField::Float},
        {"number", MemoryField::Decimal},   {"fixed.14.4", MemoryField::Currency},
        {"string", MemoryField::Text},      {"char", MemoryField::Text},
        {"boolean", MemoryField::Boolean},  {"uuid", MemoryField::Uuid},
        {"dateTime", MemoryField::DateTime}, {"dateTime.tz", MemoryField::DateTime},
        {"date", MemoryField::Date},        {"bin.hex", MemoryField::Blob}, {"bin.base64", MemoryField::Blob},
    };
    if (type.isEmpty())
        return MemoryField::Text;
    const auto it = kinds.constFind(type);
    if (it == kinds.cend())
        throw RemoteError(BadFile + QStringLiteral("（字段类型 %1）").arg(type.left(40)));
    if (*it == MemoryField::Decimal && dbtype.compare(u"currency", Qt::CaseInsensitive) == 0)
        return MemoryField::Currency;
    return *it;
}

// True for true, 1 or -1 after trimming and lowering case; an absent attribute reads as empty, so
// as false.
bool flag(const QXmlStreamAttributes &a, const char *name)
{
    const QString v = a.value(QString::fromLatin1(name)).toString().trimmed().toLower();
    return v == u"true" || v == u"1" || v == u"-1";
}

// Every kind but Text is trimmed before parsing. Text keeps its surrounding spaces as the file had
// them.
QVariant valueOf(const MemoryField &f, const QString &text)
{
    bool ok = true;
    QVariant v;
    switch (f.kind) {
    case MemoryField::Integer:
        v = text.trimmed().toLongLong(&ok);
        if (!ok) // ui8 beyond qlonglong
            v = text.trimmed().toULongLong(&ok);
        break;
    case MemoryField::Float:
        v = text.trimmed().toDouble(&ok);
        break;
    case MemoryField::Decimal:
    case MemoryField::Currency: {
        // Accepts forms such as -12.50, .5, 7. or 1e3, and rejects empty text.
        static const QRegularExpression number(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?$"));
        const QString t = text.trimmed();
        ok = number.match(t).hasMatch();
        v = t; // exact: never through a double
        break;
    }
    case MemoryField::Boolean: {
        const QString t = text.trimmed().toLower();
        // Only these five spellings are valid, so empty text is refused rather than read as false.
        ok = t == u"true" || t == u"false" || t == u"1" || t == u"0" || t == u"-1";
        v = t == u"true" || t == u"1" || t == u"-1";
        break;
    }
    case MemoryField::Uuid: {
        const QUuid u(text.trimmed());
        ok = !u.isNull() || text.trimmed().remove(u'-').remove(u'{').remove(u'}').count(u'0') == 32;
        v = text.trimmed();
        break;
    }
    case MemoryField::DateTime: {
        // Tries the ISO form with milliseconds first, then plain ISO.
        QDateTime d = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
        if (!d.isValid())
            d = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        ok = d.isValid();
        v = d;
        break;
    }
    case MemoryField::Date: {
        // Only the first ten characters are read, so a yyyy-MM-dd value followed by a time part
        // still parses as a date.
        const QDate d = QDate::fromString(text.trimmed().left(10), Qt::ISODate);
        ok = d.isValid();
        v = d;
        break;
    }
    case MemoryField::Blob: {
        const QByteArray t = text.trimmed().toLatin1();
        // An even count of hex digits passes, none included, which gives an empty byte array.
        static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
        ok = hex.match(QString::fromLatin1(t)).hasMatch();
        v = QByteArray::fromHex(t);
        break;
    }
    case MemoryField::Text:
        v = text;
        break;
    }
    if (!ok)
        throw RemoteError(BadFile + QStringLiteral("（字段 %1 的值）").arg(f.name.left(40)));
    return v;
}

} // namespace

std::shared_ptr<data::MemoryResult> readPersistedRecordset(const QByteArray &file)
{
    // The XML form starts with its markup (possibly after a byte-order mark); the binary
    // form (ADTG) does not.
    QByteArray head = file.left(16);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.mid(3);
    if (!head.trimmed().startsWith('<'))
        throw RemoteError(QStringLiteral("服务器返回的记录集不是XML格式，无法读取"));

    auto result = std::make_shared<data::MemoryResult>();
    QList<Column> columns;
    QXmlStreamReader r(file);
    // inSchema confines AttributeType and datatype to the schema, and inData confines rows to the
    // data section. sawData records that a data section appeared at all, even an empty one, which
    // the final check requires.
    bool inSchema = false, inData = false, sawData = false;
    // Points at the column being read so its nested datatype sets that column's kind; it is
    // cleared at the AttributeType end tag.
    Column *current = nullptr;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // Elements match by local name, but the attribute lookups below use qualified names
            // with their rs: and dt: prefixes.
            const QStringView local = r.name();
            if (local == u"Schema") {
                inSchema = true;
            } else if (inSchema && local == u"AttributeType") {
                const QXmlStreamAttributes a = r.attributes();
                Column c;
                c.attribute = a.value(QStringLiteral("name")).toString();
                const QString shown = a.value(QStringLiteral("rs:name")).toString();
                c.field.name = shown.isEmpty() ? c.attribute : shown;
                c.field.key = flag(a, "rs:keycolumn");
                c.field.writable = flag(a, "rs:writeunknown");
                c.field.autoIncrement = flag(a, "rs:autoincrement");
                c.field.calculated = flag(a, "rs:calculated");
                // rs:maybenull wins over rs:nullable when both appear, and a maybenull on the
                // datatype element overrides it again.
                c.field.nullable = a.hasAttribute(QStringLiteral("rs:maybenull")) ? flag(a, "rs:maybenull")
                                                                                   : flag(a, "rs:nullable");
                if (c.attribute.isEmpty())
                    throw RemoteError(BadFile);
                columns << c;
                current = &columns.last();
            } else if (inSchema && local == u"datatype" && current) {
                const QXmlStreamAttributes a = r.attributes();
                current->field.kind = kindOf(a.value(QStringLiteral("dt:type")).toString(),
                                             a.value(QStringLiteral("rs:dbtype")).toString());
                if (a.hasAttribute(QStringLiteral("rs:maybenull")))
                    current->field.nullable = flag(a, "rs:maybenull");
            } else if (local == u"data") {
                inData = sawData = true;
            } else if (inData && local == u"row") {
                const QXmlStreamAttributes a = r.attributes();
                QVariantList row;
                row.reserve(columns.size());
                for (const Column &c : columns) {
                    // Each row gets one entry per column in schema order, so value indexes line up
                    // with the fields appended after the loop.
                    if (a.hasAttribute(c.attribute))
                        row << valueOf(c.field, a.value(c.attribute).toString());
                    else
                        row << QVariant();
                }
                result->rows << row;
            }
        } else if (r.isEndElement()) {
            if (r.name() == u"Schema")
                inSchema = false;
            else if (r.name() == u"AttributeType")
                current = nullptr;
            else if (r.name() == u"data")
                inData = false;
        }
    }
    // A well-formed file with no columns or no data section is still refused; fields are filled
    // only once this check passes.
    if (r.hasError() || columns.isEmpty() || !sawData)
        throw RemoteError(BadFile);
    for (const Column &c : columns)
        result->fields << c.field;
    return result;
}

} // namespace kv::remote
