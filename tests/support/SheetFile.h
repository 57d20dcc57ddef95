#pragma once
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <xlsxwriter.h>
#include <zlib.h>

namespace kv::test {

// Writes a one-sheet .xlsx: each value a cell of its row, a number for a double or an
// int, a string for a text, nothing for an invalid QVariant. False when it cannot.
inline bool writeSheet(const QString &path, const QVector<QVariantList> &rows)
{
    const QByteArray name = path.toLocal8Bit();
    lxw_workbook *wb = workbook_new(name.constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QVariant &v = rows.at(r).at(c);
            if (!v.isValid())
                continue;
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// A part of a hand-built archive: its head, its body repeated, its tail, deflated, with
// the inflated size it declares (the true one unless given). Each body is compressed once
// and its compressed bytes repeated, so a part of hundreds of megabytes costs nothing to
// write.
struct PackedPart {
    QByteArray name, head, body{};
    qint64 times = 1;
    QByteArray tail{};
    qint64 declared = -1;
};

inline QByteArray deflated(z_stream &z, const QByteArray &in, int flush)
{
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    z.avail_in = uInt(in.size());
    char buf[65536];
    do {
        z.next_out = reinterpret_cast<Bytef *>(buf);
        z.avail_out = sizeof buf;
        deflate(&z, flush);
        out.append(buf, int(sizeof buf - z.avail_out));
    } while (z.avail_out == 0);
    return out;
}

inline bool writePackedZip(const QString &path, const QList<PackedPart> &parts)
{
    QByteArray out, central;
    const auto u16 = [](QByteArray &b, int v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    const auto u32 = [&](QByteArray &b, quint32 v) {
        u16(b, int(v & 0xffff));
        u16(b, int(v >> 16));
    };
    const auto crcOf = [](const QByteArray &b) { return crc32(0, reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size())); };
    for (const PackedPart &p : parts) {
        z_stream z{};
        if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        // A full flush after the head and the body: each copy of the body stands alone.
        QByteArray data = deflated(z, p.head, Z_FULL_FLUSH);
        const QByteArray body = deflated(z, p.body, Z_FULL_FLUSH);
        for (qint64 i = 0; i < p.times; ++i)
            data += body;
        data += deflated(z, p.tail, Z_FINISH);
        deflateEnd(&z);
        uLong crc = crcOf(p.head);
        for (qint64 i = 0; i < p.times; ++i)
            crc = crc32_combine(crc, crcOf(p.body), z_off_t(p.body.size()));
        crc = crc32_combine(crc, crcOf(p.tail), z_off_t(p.tail.size()));
        const qint64 size = p.declared >= 0 ? p.declared : p.head.size() + p.body.size() * p.times + p.tail.size();
        const quint32 offset = quint32(out.size());
        u32(out, 0x04034b50);
        u16(out, 20), u16(out, 0), u16(out, 8), u16(out, 0), u16(out, 0);
        u32(out, quint32(crc)), u32(out, quint32(data.size())), u32(out, quint32(size));
        u16(out, int(p.name.size())), u16(out, 0);
        out += p.name + data;
        u32(central, 0x02014b50);
        u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 8), u16(central, 0), u16(central, 0);
        u32(central, quint32(crc)), u32(central, quint32(data.size())), u32(central, quint32(size));
        u16(central, int(p.name.size())), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
        u32(central, 0), u32(central, offset);
        central += p.name;
    }
    const quint32 at = quint32(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0), u16(out, 0), u16(out, int(parts.size())), u16(out, int(parts.size()));
    u32(out, quint32(central.size())), u32(out, at), u16(out, 0);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

inline const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// A workbook around its shared texts and its first sheet.
inline QList<PackedPart> packedWorkbook(const PackedPart &shared, const PackedPart &sheet)
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return {
        {"[Content_Types].xml", "<Types/>"},
        {"xl/workbook.xml", "<workbook " + kMain + " xmlns:r=\"" + rel + "\">"
                            "<sheets><sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        shared,
        sheet,
    };
}

inline PackedPart packedSharedTexts(const QByteArray &text, qint64 times, qint64 declared = -1)
{
    return {"xl/sharedStrings.xml", "<sst " + kMain + ">", "<si><t>" + text + "</t></si>", times, "</sst>", declared};
}

// Rows of the same cells, written without references as some tools do.
inline PackedPart packedSheetRows(const QByteArray &cells, qint64 rows, const QByteArray &after = {}, qint64 declared = -1)
{
    return {"xl/worksheets/sheet1.xml", "<worksheet " + kMain + "><sheetData>", "<row>" + cells + "</row>", rows,
            after + "</sheetData></worksheet>", declared};
}

} // namespace kv::test
