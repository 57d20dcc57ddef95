#include "util/SheetReader.h"
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include <zlib.h>

namespace kv {

namespace {
// The members of a zip archive, enough for a workbook: stored or deflated entries
// found through the central directory.
class ZipArchive {
public:
    bool open(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() > 256 * 1024 * 1024)
            return false;
        m_data = f.readAll();
        const int from = std::max(0, int(m_data.size()) - 65557);
        int eocd = -1;
        for (int i = int(m_data.size()) - 22; i >= from; --i) {
            if (u32(i) == 0x06054b50) {
                eocd = i;
                break;
            }
        }
        if (eocd < 0)
            return false;
        const int count = u16(eocd + 10);
        qint64 pos = u32(eocd + 16);
        for (int n = 0; n < count; ++n) {
            if (pos + 46 > m_data.size() || u32(int(pos)) != 0x02014b50)
                return false;
            const int p = int(pos);
            Entry e;
            e.method = u16(p + 10);
            e.compressed = u32(p + 20);
            e.size = u32(p + 24);
            const int nameLen = u16(p + 28), extraLen = u16(p + 30), commentLen = u16(p + 32);
            e.offset = u32(p + 42);
            if (p + 46 + nameLen > m_data.size())
                return false;
            m_entries.insert(QString::fromUtf8(m_data.mid(p + 46, nameLen)).toLower(), e);
            pos += 46 + nameLen + extraLen + commentLen;
        }
        return true;
    }

    bool read(const QString &name, QByteArray &out) const
    {
        const auto it = m_entries.constFind(name.toLower());
        if (it == m_entries.constEnd())
            return false;
        const Entry &e = *it;
        const qint64 p = e.offset;
        if (p + 30 > m_data.size() || u32(int(p)) != 0x04034b50)
            return false;
        const qint64 start = p + 30 + u16(int(p) + 26) + u16(int(p) + 28);
        if (start + e.compressed > m_data.size() || e.size > 512u * 1024 * 1024)
            return false;
        const QByteArray raw = m_data.mid(int(start), int(e.compressed));
        if (e.method == 0) {
            out = raw;
            return true;
        }
        if (e.method != 8)
            return false;
        out.resize(int(e.size));
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return false;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
        z.avail_in = uInt(raw.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        const int r = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        return r == Z_STREAM_END && z.total_out == e.size;
    }

private:
    struct Entry {
        int method = 0;
        quint32 compressed = 0, size = 0, offset = 0;
    };
    quint32 u32(int at) const
    {
        const auto *b = reinterpret_cast<const uchar *>(m_data.constData() + at);
        return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
    }
    int u16(int at) const
    {
        const auto *b = reinterpret_cast<const uchar *>(m_data.constData() + at);
        return b[0] | (b[1] << 8);
    }
    QByteArray m_data;
    QHash<QString, Entry> m_entries;
};

// "B12" → column 2, row 12 (both 1-based); 0 when it is no reference.
std::pair<int, int> cellRef(QStringView ref)
{
    int col = 0, row = 0, i = 0;
    for (; i < ref.size() && ref.at(i).isLetter(); ++i)
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
    for (; i < ref.size() && ref.at(i).isDigit(); ++i)
        row = row * 10 + (ref.at(i).unicode() - '0');
    return {row, col};
}

// The text of a <si> or <is> element: every <t> inside it, phonetic runs left out.
QString richText(QXmlStreamReader &x)
{
    const QString end = x.name().toString();
    QString out;
    int skip = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"rPh")
            ++skip;
        else if (x.isEndElement() && x.name() == u"rPh")
            --skip;
        else if (x.isStartElement() && x.name() == u"t" && skip == 0)
            out += x.readElementText();
        else if (x.isEndElement() && x.name() == end)
            break;
    }
    return out;
}
} // namespace

QString SheetReader::numberText(double v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

int SheetReader::columnCount() const
{
    int n = 0;
    for (const QStringList &r : m_rows)
        n = std::max(n, int(r.size()));
    return n;
}

QString SheetReader::cell(int row, int column) const
{
    if (row < 1 || row > m_rows.size() || column < 1)
        return {};
    return m_rows.at(row - 1).value(column - 1);
}

void SheetReader::set(int row, int column, const QString &text)
{
    if (row < 1 || column < 1 || row > 1048576 || column > 16384)
        return;
    if (m_rows.size() < row)
        m_rows.resize(row);
    QStringList &r = m_rows[row - 1];
    while (r.size() < column)
        r.append(QString());
    r[column - 1] = text;
}

bool SheetReader::open(const QString &path, QString *error)
{
    m_rows.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray magic = f.read(4);
    f.close();
    if (magic.startsWith("PK"))
        return openXlsx(path, error);
    return openXls(path, error);
}

bool SheetReader::openXls(const QString &path, QString *error)
{
    const void *h = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (freexl_open(name.constData(), &h) != FREEXL_OK) {
        if (h)
            freexl_close(h);
        if (error)
            *error = QStringLiteral("不是有效的Excel文件");
        return false;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(h, 0) != FREEXL_OK || freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) {
        freexl_close(h);
        if (error)
            *error = QStringLiteral("读取工作表失败");
        return false;
    }
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                continue;
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT: text = QString::number(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: text = numberText(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: text = QString::fromUtf8(v.value.text_value); break;
            default: break;
            }
            if (!text.isEmpty())
                set(int(r) + 1, int(c) + 1, text);
        }
    }
    freexl_close(h);
    return true;
}

bool SheetReader::openXlsx(const QString &path, QString *error)
{
    ZipArchive zip;
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!zip.open(path))
        return fail(QStringLiteral("不是有效的Excel文件"));
    // The first sheet of the workbook, through its relationship.
    QByteArray bytes;
    QString relId;
    if (!zip.read(QStringLiteral("xl/workbook.xml"), bytes))
        return fail(QStringLiteral("不是有效的Excel文件"));
    {
        QXmlStreamReader x(bytes);
        while (!x.atEnd() && relId.isEmpty()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"sheet") {
                for (const QXmlStreamAttribute &a : x.attributes()) {
                    if (a.name() == u"id")
                        relId = a.value().toString();
                }
            }
        }
    }
    QString target = QStringLiteral("worksheets/sheet1.xml");
    if (zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), bytes)) {
        QXmlStreamReader x(bytes);
        while (!x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"Relationship"
                && x.attributes().value(QLatin1String("Id")) == relId) {
                target = x.attributes().value(QLatin1String("Target")).toString();
                break;
            }
        }
    }
    QString sheetPath = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
    QStringList shared;
    if (zip.read(QStringLiteral("xl/sharedStrings.xml"), bytes)) {
        QXmlStreamReader x(bytes);
        while (!x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"si")
                shared.append(richText(x));
        }
    }
    if (!zip.read(sheetPath, bytes))
        return fail(QStringLiteral("读取工作表失败"));
    QXmlStreamReader x(bytes);
    int row = 0, col = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"row") {
            const int r = x.attributes().value(QLatin1String("r")).toInt();
            row = r > 0 ? r : row + 1;
            col = 0;
        } else if (x.isStartElement() && x.name() == u"c") {
            const auto [r, c] = cellRef(x.attributes().value(QLatin1String("r")));
            col = c > 0 ? c : col + 1;
            const int cellRow = r > 0 ? r : row;
            const QString type = x.attributes().value(QLatin1String("t")).toString();
            QString value;
            bool inline_ = false;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == u"v")
                    value = x.readElementText();
                else if (x.isStartElement() && x.name() == u"is") {
                    value = richText(x);
                    inline_ = true;
                } else if (x.isEndElement() && x.name() == u"c")
                    break;
            }
            QString text;
            if (type == u"s") {
                text = shared.value(value.toInt());
            } else if (inline_ || type == u"str" || type == u"inlineStr" || type == u"e") {
                text = value;
            } else if (type == u"b") {
                text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (!value.isEmpty()) {
                bool ok = false;
                const double d = value.toDouble(&ok);
                text = ok ? numberText(d) : value;
            }
            if (!text.isEmpty())
                set(cellRow, col, text);
        }
    }
    if (x.hasError())
        return fail(QStringLiteral("读取工作表失败"));
    return true;
}

} // namespace kv
