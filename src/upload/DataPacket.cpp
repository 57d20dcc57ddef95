/*
 * Converts query results into DataPacket rows and serialises them as the client dataset XML
 * packet. packetFromQuery maps each column's PostgreSQL type oid to a packet type and respells its
 * name from the given list. It copies every row and widens each string field to its longest
 * value's GBK byte count. The encoder writes FIELD metadata, then one ROW element per row carrying
 * each non-null value as an attribute named after its field. decode reads the same shape back and
 * matches attributes to fields ignoring case. Lookups by field name ignore case too, and a missing
 * field or row gives a null QVariant.
 */
#include "upload/DataPacket.h"
#include "util/Gbk.h"
#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <stdexcept>

namespace kv::upload {

// A linear scan in which the first match ignoring case wins, so with fields "Dj" and "dj" the
// earlier one is found.
int DataPacket::indexOf(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant DataPacket::value(int row, const QString &name) const
{
    const int i = indexOf(name);
    // A missing field, a row out of range or a short row each give a null QVariant.
    if (i < 0 || row < 0 || row >= rows.size() || i >= rows[row].size())
        return {};
    return rows[row][i];
}

namespace {

// PostgreSQL type oids as the driver reports them.
enum Oid {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, TextOid = 25,
    Float4Oid = 700, Float8Oid = 701, BpcharOid = 1042, VarcharOid = 1043, DateOid = 1082,
    TimestampOid = 1114, TimestampTzOid = 1184, NumericOid = 1700
};

// Text columns without a declared length travel with this width unless a value is longer.
constexpr int DefaultTextWidth = 255;

// Any oid not listed below, text, bpchar and varchar included, falls to the default and becomes a
// String.
PacketField fieldOf(const QSqlField &f, const QString &name)
{
    PacketField p;
    p.name = name;
    switch (f.typeID()) {
    case BoolOid: p.type = PacketField::Boolean; break;
    case Int2Oid: p.type = PacketField::Int16; break;
    case Int4Oid: p.type = PacketField::Int32; break;
    case Int8Oid: p.type = PacketField::Int64; break;
    case Float4Oid:
    case Float8Oid: p.type = PacketField::Float; break;
    case NumericOid:
        p.type = PacketField::Fixed;
        // numeric(p,s): the driver gives p as the length and s as the precision.
        p.width = f.length() > 0 ? f.length() : 32;
        p.decimals = f.precision() >= 0 && f.length() > 0 ? f.precision() : 4;
        break;
    case DateOid: p.type = PacketField::Date; break;
    case TimestampOid:
    case TimestampTzOid: p.type = PacketField::DateTime; break;
    case ByteaOid: p.type = PacketField::Binary; break;
    default:
        p.type = PacketField::String;
        // A varchar(40) starts at width 40 and an undeclared text at 255; packetFromQuery can
        // still widen either.
        p.width = f.length() > 0 ? f.length() : DefaultTextWidth;
        break;
    }
    return p;
}

// With names {"P_ID"}, "p_id" becomes "P_ID"; a name without a match is returned as given.
QString spelled(const QString &name, const QStringList &names)
{
    for (const QString &n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return name;
}

// Float is always written as r8. The final return is reached only by a value outside the enum.
const char *typeName(PacketField::Type t)
{
    switch (t) {
    case PacketField::String: return "string";
    case PacketField::Int16: return "i2";
    case PacketField::Int32: return "i4";
    case PacketField::Int64: return "i8";
    case PacketField::Fixed: return "fixed";
    case PacketField::Float: return "r8";
    case PacketField::Boolean: return "boolean";
    case PacketField::Date: return "date";
    case PacketField::DateTime: return "dateTime";
    case PacketField::Binary: return "bin.hex";
    }
    return "string";
}

// Reading accepts more names than encode writes: the unsigned and one-byte integers widen to
// Int32, r4 reads as Float, fixedFMT as Fixed, SQLdateTime as DateTime, and an unknown name as
// String.
PacketField::Type typeOf(QStringView name)
{
    if (name == u"i2") return PacketField::Int16;
    if (name == u"i4" || name == u"ui4" || name == u"ui2" || name == u"i1" || name == u"ui1") return PacketField::Int32;
    if (name == u"i8") return PacketField::Int64;
    if (name == u"fixed" || name == u"fixedFMT") return PacketField::Fixed;
    if (name == u"r8" || name == u"r4") return PacketField::Float;
    if (name == u"boolean") return PacketField::Boolean;
    if (name == u"date") return PacketField::Date;
    if (name == u"dateTime" || name == u"SQLdateTime") return PacketField::DateTime;
    if (name == u"bin.hex") return PacketField::Binary;
    return PacketField::String;
}

// XML 1.0 cannot carry most control characters, not even escaped.
QString xmlSafe(const QString &s)
{
    // Every character below 0x20 except tab, newline and carriage return is dropped, so "a\x01b"
    // becomes "ab".
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
            out += c;
    return out;
}

QString valueText(const PacketField &f, const QVariant &v)
{
    switch (f.type) {
    case PacketField::Boolean: {
        const QString s = v.toString().trimmed().toLower();
        // "true", "t" or any text with a nonzero integer value is TRUE; "f", "false", "0", an
        // empty or a non-numeric text gives FALSE.
        const bool on = s == u"true" || s == u"t" || (s.toLongLong() != 0);
        return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    case PacketField::Int16:
    case PacketField::Int32:
    case PacketField::Int64: return QString::number(v.toLongLong());
    case PacketField::Fixed: return v.toString().trimmed(); // the exact decimal text
    // Seventeen significant digits are enough for a double to read back as the same value.
    case PacketField::Float: return QString::number(v.toDouble(), 'g', 17);
    case PacketField::Date: return v.toDate().toString(QStringLiteral("yyyyMMdd"));
    // The time part ends with milliseconds (zzz), right after the seconds.
    case PacketField::DateTime: return v.toDateTime().toString(QStringLiteral("yyyyMMdd'T'HH:mm:sszzz"));
    // Binary values go out as the Base64 text of their bytes.
    case PacketField::Binary: return QString::fromLatin1(v.toByteArray().toBase64());
    case PacketField::String: break;
    }
    // Strings are the only values passed through xmlSafe.
    return xmlSafe(v.toString());
}

} // namespace

DataPacket packetFromQuery(QSqlQuery &query, const QStringList &names)
{
    DataPacket p;
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i)
        p.fields << fieldOf(rec.field(i), spelled(rec.fieldName(i), names));
    // A query that is not active gives whatever fields its record reports and no rows.
    if (!query.isActive())
        return p;
    // first() then next() walks from the start, so rows the caller has already stepped past are
    // still taken.
    for (bool ok = query.first(); ok; ok = query.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            const QVariant v = query.value(i);
            row << v;
            PacketField &f = p.fields[i];
            // The receiving side counts a string's width in GBK bytes.
            if (f.type == PacketField::String && !v.isNull())
                f.width = std::max(f.width, int(gbk::encode(v.toString()).size()));
        }
        p.rows << row;
    }
    return p;
}

QString XmlPacketEncoder::encode(const DataPacket &packet) const
{
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("DATAPACKET"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("METADATA"));
    w.writeStartElement(QStringLiteral("FIELDS"));
    for (const PacketField &f : packet.fields) {
        w.writeEmptyElement(QStringLiteral("FIELD"));
        w.writeAttribute(QStringLiteral("attrname"), f.name);
        w.writeAttribute(QStringLiteral("fieldtype"), QString::fromLatin1(typeName(f.type)));
        // SUBTYPE is written only for Binary and DECIMALS only for Fixed. WIDTH goes on String and
        // Fixed with a floor of 1, so a width of 0, as decoded from a packet without WIDTH, is
        // written as 1.
        if (f.type == PacketField::Binary)
            w.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Binary"));
        if (f.type == PacketField::Fixed)
            w.writeAttribute(QStringLiteral("DECIMALS"), QString::number(f.decimals));
        if (f.type == PacketField::String || f.type == PacketField::Fixed)
            w.writeAttribute(QStringLiteral("WIDTH"), QString::number(std::max(f.width, 1)));
    }
    w.writeEndElement(); // FIELDS
    // An empty PARAMS element closes METADATA.
    w.writeEmptyElement(QStringLiteral("PARAMS"));
    w.writeEndElement(); // METADATA
    w.writeStartElement(QStringLiteral("ROWDATA"));
    for (const QVariantList &row : packet.rows) {
        w.writeEmptyElement(QStringLiteral("ROW"));
        // Values beyond the field count, and fields beyond a short row, are left out.
        for (int i = 0; i < packet.fields.size() && i < row.size(); ++i)
            if (!row[i].isNull()) // a null value is an absent attribute
                w.writeAttribute(packet.fields[i].name, valueText(packet.fields[i], row[i]));
    }
    w.writeEndElement(); // ROWDATA
    w.writeEndElement(); // DATAPACKET
    w.writeEndDocument();
    return out;
}

DataPacket XmlPacketEncoder::decode(const QString &text) const
{
    DataPacket p;
    QXmlStreamReader r(text);
    bool root = false;
    while (!r.atEnd()) {
        // Only start elements matter; text, end tags and everything else are skipped.
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = r.name();
        const QXmlStreamAttributes a = r.attributes();
        // FIELD and ROW elements count only after DATAPACKET has been seen; their nesting under
        // METADATA or ROWDATA is not checked.
        if (name == u"DATAPACKET") {
            root = true;
        } else if (name == u"FIELD" && root) {
            PacketField f;
            f.name = a.value(QStringLiteral("attrname")).toString();
            f.type = typeOf(a.value(QStringLiteral("fieldtype")));
            // A missing WIDTH or DECIMALS attribute reads as 0.
            f.width = a.value(QStringLiteral("WIDTH")).toInt();
            f.decimals = a.value(QStringLiteral("DECIMALS")).toInt();
            p.fields << f;
        } else if (name == u"ROW" && root) {
            QVariantList row;
            // A row is built in field order from the fields read so far, so a ROW that comes
            // before the FIELD elements yields a short row. An attribute not found leaves a null
            // QVariant, as encode wrote it.
            for (const PacketField &f : p.fields) {
                QVariant v;
                for (const QXmlStreamAttribute &att : a)
                    if (att.name().compare(f.name, Qt::CaseInsensitive) == 0) {
                        const QString s = att.value().toString();
                        // Integers come back as qlonglong and booleans as bool; Fixed, Float,
                        // dates and binary stay as the attribute text.
                        if (f.type == PacketField::Int16 || f.type == PacketField::Int32 || f.type == PacketField::Int64)
                            v = s.toLongLong();
                        else if (f.type == PacketField::Boolean)
                            v = s.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0;
                        else
                            v = s;
                        break;
                    }
                row << v;
            }
            p.rows << row;
        }
    }
    // Malformed XML throws with the reader's message. Well-formed text without DATAPACKET, such as
    // "<x/>", throws "no data packet".
    if (r.hasError() || !root)
        throw std::runtime_error(r.hasError() ? r.errorString().toStdString() : std::string("no data packet"));
    return p;
}

} // namespace kv::upload
