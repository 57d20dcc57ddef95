#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

namespace kv::upload {

// One column of a data packet with the type the receiving client dataset gets.
struct PacketField {
    enum Type { String, Int16, Int32, Int64, Fixed, Float, Boolean, Date, DateTime, Binary };
    QString name;
    Type type = String;
    int width = 0;    // String: bytes; Fixed: digits
    int decimals = 0; // Fixed
};

// The rows of one dataset as they travel to the upload server.
struct DataPacket {
    QList<PacketField> fields;
    QList<QVariantList> rows; // one value per field; a null QVariant is a null value

    int indexOf(const QString &name) const; // case ignored, -1 when missing
    QVariant value(int row, const QString &name) const;
    int rowCount() const { return int(rows.size()); }
};

// Takes every row of an open query. Column names are given the spelling of names (the
// server sees the names the shop database was designed with, while PostgreSQL hands
// them back folded to lower case); a column not in names keeps its own name.
DataPacket packetFromQuery(QSqlQuery &query, const QStringList &names = {});

// The wire form of a data packet; another encoding can replace the XML one.
class PacketEncoder {
public:
    virtual ~PacketEncoder() = default;
    virtual QString encode(const DataPacket &packet) const = 0;
    // Throws std::runtime_error on a text that is not a packet.
    virtual DataPacket decode(const QString &text) const = 0;
};

// The XML data packet of the client dataset provider:
// <DATAPACKET Version="2.0"><METADATA><FIELDS>…</FIELDS><PARAMS/></METADATA>
// <ROWDATA><ROW …/></ROWDATA></DATAPACKET>
class XmlPacketEncoder : public PacketEncoder {
public:
    QString encode(const DataPacket &packet) const override;
    DataPacket decode(const QString &text) const override;
};

} // namespace kv::upload
