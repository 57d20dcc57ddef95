/*
 * Checks the XML packet encoder against an independent reader and against its own decoder. parse
 * walks the encoded text with QXmlStreamReader and keeps four things: the root version, the field
 * declarations, whether a params element exists, and the raw row attributes. sample builds a
 * five-field, two-row packet that holds markup-laden text and nulls. The layout tests read the
 * encoder's output through parse, while the round-trip and rejection tests drive decode directly.
 */
#include "upload/DataPacket.h"
#include "QtPrint.h"
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace kv::upload;

namespace {

struct XmlField {
    QString name, type, width, decimals;
};
struct Parsed {
    QString rootVersion;
    QList<XmlField> fields;
    bool params = false;
    QList<QXmlStreamAttributes> rows;
};

// Reads the packet with a plain XML reader, independent of the decoder under test.
Parsed parse(const QString &xml)
{
    Parsed p;
    QXmlStreamReader r(xml);
    // Element names from the root down to the current element. EndElement pops before the
    // StartElement check below, so the joined path always names the element just opened.
    QStringList path;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::EndElement)
            path.removeLast();
        if (t != QXmlStreamReader::StartElement)
            continue;
        path << r.name().toString();
        const auto a = r.attributes();
        const QString where = path.join(u'/');
        // Matching on the whole path ignores a FIELD or ROW that appears anywhere other than its
        // expected place.
        if (where == u"DATAPACKET")
            p.rootVersion = a.value("Version").toString();
        else if (where == u"DATAPACKET/METADATA/FIELDS/FIELD")
            p.fields << XmlField{a.value("attrname").toString(), a.value("fieldtype").toString(),
                                 a.value("WIDTH").toString(), a.value("DECIMALS").toString()};
        else if (where == u"DATAPACKET/METADATA/PARAMS")
            p.params = true;
        else if (where == u"DATAPACKET/ROWDATA/ROW")
            p.rows << a;
    }
    // Reports malformed output on whichever test called parse, without stopping that test.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return p;
}

DataPacket sample()
{
    DataPacket p;
    p.fields = {{"Member_ID", PacketField::String, 50, 0},
                {"id", PacketField::Int32, 0, 0},
                {"zt", PacketField::Int16, 0, 0},
                {"YS", PacketField::Fixed, 19, 4},
                {"NR", PacketField::String, 255, 0}};
    // The last value carries an ampersand, angle brackets, quotes and a line break, all of which
    // must be escaped inside an attribute.
    p.rows << QVariantList{"0000001", 7, 2, "12.3400", QStringLiteral("洗车 & 打蜡 <\"精洗\">\n二行")};
    // Nulls sit in the Int16 and String columns, while the Int32 column still has a value.
    p.rows << QVariantList{"0000002", 8, QVariant(), "-0.5000", QVariant()};
    return p;
}

} // namespace

TEST(XmlPacket, HasTheDataPacketLayout)
{
    const Parsed x = parse(XmlPacketEncoder().encode(sample()));
    EXPECT_EQ(x.rootVersion, "2.0");
    EXPECT_TRUE(x.params);
    ASSERT_EQ(x.fields.size(), 5);
    // An empty string means the attribute is absent: integer types carry neither width nor
    // decimals, and only the fixed column has decimals.
    struct { const char *name, *type, *width, *decimals; } want[] = {
        {"Member_ID", "string", "50", ""}, {"id", "i4", "", ""}, {"zt", "i2", "", ""},
        {"YS", "fixed", "19", "4"}, {"NR", "string", "255", ""}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(x.fields[i].name, want[i].name);
        EXPECT_EQ(x.fields[i].type, want[i].type);
        EXPECT_EQ(x.fields[i].width, want[i].width);
        EXPECT_EQ(x.fields[i].decimals, want[i].decimals);
    }
    ASSERT_EQ(x.rows.size(), 2);
    EXPECT_EQ(x.rows[0].value("Member_ID"), u"0000001");
    EXPECT_EQ(x.rows[0].value("id"), u"7");
    EXPECT_EQ(x.rows[0].value("YS"), u"12.3400");
    // Markup characters and the line break survive the attribute.
    EXPECT_EQ(x.rows[0].value("NR").toString(), QStringLiteral("洗车 & 打蜡 <\"精洗\">\n二行"));
    EXPECT_EQ(x.rows[1].value("YS"), u"-0.5000");
}

TEST(XmlPacket, NullValuesAreAbsentAttributes)
{
    const Parsed x = parse(XmlPacketEncoder().encode(sample()));
    ASSERT_EQ(x.rows.size(), 2);
    EXPECT_FALSE(x.rows[1].hasAttribute("zt"));
    EXPECT_FALSE(x.rows[1].hasAttribute("NR"));
    EXPECT_TRUE(x.rows[1].hasAttribute("id"));
}

TEST(XmlPacket, AnEmptyPacketKeepsItsFields)
{
    DataPacket p = sample();
    p.rows.clear();
    const QString xml = XmlPacketEncoder().encode(p);
    const Parsed x = parse(xml);
    EXPECT_EQ(x.fields.size(), 5);
    EXPECT_TRUE(x.rows.isEmpty());
    // With no rows the ROWDATA element must still be written, so a reader sees an empty table
    // rather than no table.
    EXPECT_TRUE(xml.contains("<ROWDATA"));
}

TEST(XmlPacket, DecodesWhatItEncodes)
{
    const DataPacket in = sample();
    // Encoding then decoding must give the same field names and types in the same order.
    const DataPacket out = XmlPacketEncoder().decode(XmlPacketEncoder().encode(in));
    ASSERT_EQ(out.fields.size(), in.fields.size());
    for (int i = 0; i < in.fields.size(); ++i) {
        EXPECT_EQ(out.fields[i].name, in.fields[i].name);
        EXPECT_EQ(out.fields[i].type, in.fields[i].type);
    }
    ASSERT_EQ(out.rowCount(), 2);
    EXPECT_EQ(out.value(0, "nr").toString(), in.rows[0][4].toString()); // names without case
    EXPECT_EQ(out.value(0, "id").toInt(), 7);
    // A null on the way in must come back as null, not as an empty string.
    EXPECT_TRUE(out.value(1, "NR").isNull());
}

TEST(XmlPacket, DecodingRejectsWhatIsNoPacket)
{
    // The inputs are empty text, text that is no XML, a document whose root is not DATAPACKET, and
    // a packet cut off with its elements left open.
    for (const char *text : {"", "not xml", "<other/>", "<DATAPACKET Version=\"2.0\"><ROWDATA>"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(XmlPacketEncoder().decode(QString::fromUtf8(text)), std::runtime_error);
    }
}
