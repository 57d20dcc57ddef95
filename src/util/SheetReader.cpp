#include "util/SheetReader.h"
#include "util/LazyLibrary.h"
#include <QFile>
#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <freexl.h>
#include <zlib.h>

// libfreexl is opened on the first .xls read.
#define FREEXL(fn) KV_LAZY(KV_SONAME_FREEXL, fn)

namespace kv {

namespace {
// One member of a zip archive, inflated as it is read, never past the size the archive
// gives it: a workbook cannot make the reader hold or inflate more than it declared.
class ZipPart : public QIODevice {
public:
    ZipPart(const char *raw, qint64 rawSize, int method, qint64 size)
        : m_raw(raw), m_rawSize(rawSize), m_method(method), m_size(size)
    {
    }
    ~ZipPart() override
    {
        if (m_zinit)
            inflateEnd(&m_z);
    }
    bool start()
    {
        if (m_method == 8) {
            if (inflateInit2(&m_z, -MAX_WBITS) != Z_OK)
                return false;
            m_zinit = true;
            m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_raw));
            m_z.avail_in = uInt(m_rawSize);
        } else if (m_method != 0 || m_rawSize != m_size) {
            return false;
        }
        // The XML reader keeps its own buffer: a second one here only copies.
        return open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    // Read to its end with exactly the declared size.
    bool complete() const { return !m_broken && m_done && m_produced == m_size; }
    // It inflated past the size it declared.
    bool overflowed() const { return m_produced > m_size; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        if (m_broken || m_done || max <= 0)
            return m_broken ? -1 : 0;
        if (m_method == 0) {
            const qint64 n = std::min(max, m_size - m_produced);
            memcpy(out, m_raw + m_produced, size_t(n));
            m_produced += n;
            m_done = m_produced == m_size;
            return n;
        }
        // One byte beyond the declared size is room enough to see that it lied.
        const qint64 room = std::min<qint64>(max, m_size - m_produced + 1);
        m_z.next_out = reinterpret_cast<Bytef *>(out);
        m_z.avail_out = uInt(std::min<qint64>(room, 1 << 20));
        const uInt before = m_z.avail_out;
        const int r = inflate(&m_z, Z_NO_FLUSH);
        const qint64 n = before - m_z.avail_out;
        m_produced += n;
        if (m_produced > m_size || (r != Z_OK && r != Z_STREAM_END) || (r == Z_OK && n == 0)) {
            m_broken = true;
            return -1;
        }
        m_done = r == Z_STREAM_END;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const char *m_raw;
    qint64 m_rawSize;
    int m_method;
    qint64 m_size;
    qint64 m_produced = 0;
    z_stream m_z{};
    bool m_zinit = false, m_broken = false, m_done = false;
};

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

    bool has(const QString &name) const { return m_entries.contains(name.toLower()); }

    enum Status { Missing, Damaged, TooLarge, Opened };
    // The part to read, counted against what each part and all parts read so far may
    // inflate to (budget: what is left of the whole).
    Status part(const QString &name, std::unique_ptr<ZipPart> &out, qint64 partLimit, qint64 &budget) const
    {
        const auto it = m_entries.constFind(name.toLower());
        if (it == m_entries.constEnd())
            return Missing;
        const Entry &e = *it;
        if (qint64(e.size) > partLimit || qint64(e.size) > budget)
            return TooLarge;
        const qint64 p = e.offset;
        if (p + 30 > m_data.size() || u32(int(p)) != 0x04034b50)
            return Damaged;
        const qint64 start = p + 30 + u16(int(p) + 26) + u16(int(p) + 28);
        if (start + e.compressed > m_data.size())
            return Damaged;
        out = std::make_unique<ZipPart>(m_data.constData() + start, qint64(e.compressed), e.method, qint64(e.size));
        if (!out->start())
            return Damaged;
        budget -= e.size;
        return Opened;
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

// What a cell's "t" holds: how its value is to be read.
enum class Type { Plain, Shared, Inline, Boolean, Error, Date };
Type typeOf(QStringView t)
{
    if (t == u"s")
        return Type::Shared;
    if (t == u"inlineStr" || t == u"str")
        return Type::Inline;
    if (t == u"b")
        return Type::Boolean;
    if (t == u"e")
        return Type::Error;
    if (t == u"d")
        return Type::Date;
    return Type::Plain; // "n" or none: a number
}

// The text of a <si> or <is> element: every <t> inside it, phonetic runs left out.
QString richText(QXmlStreamReader &x)
{
    QString out;
    int depth = 1, skip = 0; // skip: inside a phonetic run
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (x.name() == u"rPh")
                ++skip;
            else if (skip == 0 && x.name() == u"t") {
                // The usual <t> of one run: its text taken as it is, no copy appended.
                if (out.isEmpty())
                    out = x.readElementText();
                else
                    out += x.readElementText();
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (x.name() == u"rPh")
                --skip;
            if (--depth == 0)
                return out;
            break;
        default: break;
        }
    }
    return out;
}

// What a number format shows a number as.
enum class Shown { Number, Date, DateTime, Time };

Shown shownAs(bool date, bool time)
{
    if (date && time)
        return Shown::DateTime;
    return date ? Shown::Date : time ? Shown::Time : Shown::Number;
}

// The built-in formats that show dates and times, the Chinese ones included.
Shown builtInFormat(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 || id == 58)
        return Shown::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56)
        return Shown::Time;
    if (id == 22)
        return Shown::DateTime;
    return Shown::Number;
}

// A custom format code: its first section, quoted texts, escapes and bracketed colours
// and locales left out; "m" is minutes beside "h" or "s", else the month.
Shown customFormat(const QString &code)
{
    QString tokens; // y, m, d, h, s in order
    bool ampm = false;
    const QString c = code.toLower();
    for (int i = 0; i < c.size(); ++i) {
        const QChar ch = c.at(i);
        if (ch == u';')
            break;
        if (ch == u'"') {
            const int close = c.indexOf(u'"', i + 1);
            if (close < 0)
                break;
            i = close;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;
        } else if (ch == u'[') {
            const int close = c.indexOf(u']', i + 1);
            if (close < 0)
                break;
            const QString inner = c.mid(i + 1, close - i - 1);
            if (!inner.isEmpty() && (inner.at(0) == u'h' || inner.at(0) == u'm' || inner.at(0) == u's')
                && inner.count(inner.at(0)) == inner.size())
                tokens += inner.at(0) == u'm' ? u'n' : inner.at(0); // elapsed time
            i = close;
        } else if (c.mid(i, 7) == u"general") {
            i += 6;
        } else if (c.mid(i, 5) == u"am/pm" || c.mid(i, 3) == u"a/p" || c.mid(i, 5) == u"上午/下午") {
            ampm = true;
            i += c.mid(i, 5) == u"am/pm" || c.mid(i, 5) == u"上午/下午" ? 4 : 2;
        } else if (ch == u'e' && i + 1 < c.size() && (c.at(i + 1) == u'+' || c.at(i + 1) == u'-')) {
            ++i; // exponent
        } else if (ch == u'y' || ch == u'e' || ch == u'd' || ch == u'h' || ch == u's' || ch == u'm') {
            const QChar t = ch == u'e' ? QChar(u'y') : ch;
            if (tokens.isEmpty() || tokens.back() != t)
                tokens += t;
        }
    }
    bool date = false, time = ampm;
    for (int i = 0; i < tokens.size(); ++i) {
        const QChar t = tokens.at(i);
        if (t == u'y' || t == u'd')
            date = true;
        else if (t == u'h' || t == u's' || t == u'n')
            time = true;
        else if (t == u'm') {
            const bool minute = (i > 0 && tokens.at(i - 1) == u'h') || (i + 1 < tokens.size() && tokens.at(i + 1) == u's');
            (minute ? time : date) = true;
        }
    }
    return shownAs(date, time);
}

// Day 0 of the 1900 system, where day 60 is the 29 February 1900 the system invented.
// The day and time are plain values: no time zone is involved.
std::pair<QDate, QTime> fromSerial(double serial)
{
    double day = std::floor(serial);
    qint64 seconds = std::llround((serial - day) * 86400.0);
    if (seconds >= 86400) {
        day += 1;
        seconds -= 86400;
    }
    const QDate base = day < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    return {base.addDays(qint64(day)), QTime::fromMSecsSinceStartOfDay(int(seconds) * 1000)};
}

// A whole number written as numberText() writes it ("0", or no leading zero and at most
// 15 digits): its value, and the text can be kept as it stands. Most cells are such.
bool plainWholeNumber(QStringView t, double *value)
{
    const bool negative = t.startsWith(u'-');
    const QStringView digits = negative ? t.mid(1) : t;
    if (digits.isEmpty() || digits.size() > 15 || (digits.front() == u'0' && (digits.size() > 1 || negative)))
        return false;
    qint64 n = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c.unicode() - u'0');
    }
    *value = double(negative ? -n : n);
    return true;
}

// A fraction written as numberText() writes it: no exponent, "0" or no leading zero
// before the point, no trailing zero after it, at most 15 significant digits and at
// least 0.0001, where the text would change to an exponent. The fractions of prices
// and balances are such, and are kept as they stand.
bool plainFraction(QStringView t)
{
    if (t.startsWith(u'-'))
        t = t.mid(1);
    const qsizetype point = t.indexOf(u'.');
    if (point <= 0 || point == t.size() - 1 || t.back() == u'0')
        return false;
    const QStringView whole = t.left(point), fraction = t.mid(point + 1);
    if (whole.size() > 1 && whole.front() == u'0')
        return false;
    for (const QStringView part : {whole, fraction}) {
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
        }
    }
    if (whole != u"0")
        return whole.size() + fraction.size() <= 15;
    qsizetype zeros = 0;
    while (fraction.at(zeros) == u'0')
        ++zeros;
    return zeros <= 3 && fraction.size() - zeros <= 15;
}

// Days from 1 January 1900 in the 1904 system to its own day 0.
constexpr double k1904Offset = 1462;

QString attr(const QXmlStreamReader &x, const char *name)
{
    return x.attributes().value(QLatin1String(name)).toString();
}

QString partPath(const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString t = target;
    QString base = QStringLiteral("xl/");
    while (t.startsWith(QLatin1String("../"))) {
        t = t.mid(3);
        base.clear();
    }
    return base + t;
}

// An OLE2 file holding an encrypted package: a workbook saved with a password.
bool isEncryptedPackage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(8 * 1024 * 1024);
    const QString name = QStringLiteral("EncryptedPackage");
    return head.contains(QByteArray(reinterpret_cast<const char *>(name.utf16()), name.size() * 2));
}

// What the workbook stream of an ".xls" declares and holds, read before libfreexl opens
// it: libfreexl allocates every cell the sheets' dimensions declare as it opens, and
// reads a text spanning more than one continuation record wrongly or not at all.
struct XlsScan {
    quint64 declaredCells = 0; // rows × columns of every sheet's dimensions, in all
    QStringList strings;       // the shared texts
    struct Label {
        quint32 row, column, index;
    };
    QVector<Label> labels;     // the first worksheet's shared-text cells
};

quint16 le16(const char *p) { return quint16(quint8(p[0]) | quint8(p[1]) << 8); }
quint32 le32(const char *p) { return quint32(le16(p)) | quint32(le16(p + 2)) << 16; }

// One stream of an OLE2 compound file held in memory; false when the structure does not
// hold together.
bool compoundStream(const QByteArray &file, QByteArray &out)
{
    if (file.size() < 512)
        return false;
    const char *d = file.constData();
    const qint64 size = file.size();
    const int shift = le16(d + 30);
    if (shift != 9 && shift != 12)
        return false;
    const qint64 sector = qint64(1) << shift;
    const auto at = [&](quint32 s) -> const char * {
        const qint64 off = (qint64(s) + 1) * sector;
        return off + sector <= size ? d + off : nullptr;
    };
    const qint64 maxSectors = size / sector + 1;
    // The allocation table, from the sector list in the header and its continuation.
    QVector<quint32> fatSectors;
    for (int i = 0; i < 109; ++i)
        fatSectors << le32(d + 76 + 4 * i);
    for (quint32 s = le32(d + 68), n = 0; s < 0xFFFFFFFA && n < maxSectors; ++n) {
        const char *p = at(s);
        if (!p)
            return false;
        for (qint64 i = 0; i + 1 < sector / 4; ++i)
            fatSectors << le32(p + 4 * i);
        s = le32(p + sector - 4);
    }
    QVector<quint32> fat;
    for (quint32 s : fatSectors) {
        if (s >= 0xFFFFFFFA)
            continue;
        const char *p = at(s);
        if (!p || fat.size() > maxSectors)
            return false;
        for (qint64 i = 0; i < sector / 4; ++i)
            fat << le32(p + 4 * i);
    }
    // The sectors a chain links, `unit` bytes each from `base` (the file when null); the
    // whole chain when `want` is negative, else its first `want` bytes.
    const auto chain = [&](quint32 s, const QVector<quint32> &table, qint64 unit, const QByteArray *base,
                           qint64 want, QByteArray &into) {
        into.clear();
        for (qint64 n = 0; s < 0xFFFFFFFA && (want < 0 || into.size() < want); ++n) {
            if (n > table.size() || s >= quint32(table.size()))
                return false;
            const char *p = nullptr;
            if (base) {
                const qint64 off = qint64(s) * unit;
                p = off + unit <= base->size() ? base->constData() + off : nullptr;
            } else {
                p = at(s);
            }
            if (!p)
                return false;
            into.append(p, int(unit));
            s = table[s];
        }
        if (want < 0)
            return true;
        if (into.size() < want)
            return false;
        into.truncate(int(want));
        return true;
    };
    QByteArray dir;
    if (!chain(le32(d + 48), fat, sector, nullptr, -1, dir) || dir.size() < 128)
        return false;
    const quint32 cutoff = le32(d + 56);
    for (qint64 e = 0; e + 128 <= dir.size(); e += 128) {
        const char *p = dir.constData() + e;
        const int nameBytes = std::min<int>(le16(p + 64), 64);
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(p), std::max(0, nameBytes / 2 - 1));
        if (p[66] != 2 || (name.compare(u"Workbook", Qt::CaseInsensitive) != 0 && name.compare(u"Book", Qt::CaseInsensitive) != 0))
            continue;
        const quint32 start = le32(p + 116);
        const qint64 length = le32(p + 120);
        if (length > size)
            return false;
        if (length >= cutoff)
            return chain(start, fat, sector, nullptr, length, out);
        // A small stream lives in the mini stream, whose sectors the mini table chains.
        const char *root = dir.constData();
        QByteArray mini, miniTable;
        const qint64 miniCount = le32(d + 64);
        if (!chain(le32(root + 116), fat, sector, nullptr, le32(root + 120), mini) ||
            !chain(le32(d + 60), fat, sector, nullptr, miniCount * sector, miniTable))
            return false;
        QVector<quint32> miniFat;
        for (qint64 i = 0; i + 4 <= miniTable.size(); i += 4)
            miniFat << le32(miniTable.constData() + i);
        return chain(start, miniFat, qint64(1) << le16(d + 32), &mini, length, out);
    }
    return false;
}

// The shared texts of an SST record and its continuations. A text's characters may run
// on into the next continuation, which then starts with the text's option byte again.
class SstReader {
public:
    explicit SstReader(const QList<QByteArray> &parts) : m_parts(parts) {}
    bool read(QStringList &out)
    {
        quint32 total = 0, unique = 0;
        if (!u32(total) || !u32(unique))
            return false;
        for (quint32 i = 0; i < unique; ++i) {
            quint16 count = 0;
            quint8 options = 0;
            if (!u16(count) || !byte(options))
                return false;
            quint16 runs = 0;
            quint32 extra = 0;
            if ((options & 0x08) && !u16(runs))
                return false;
            if ((options & 0x04) && !u32(extra))
                return false;
            QString text;
            if (!chars(count, options & 0x01, text) || !skip(4 * quint32(runs)) || !skip(extra))
                return false;
            out << text;
        }
        return true;
    }

private:
    bool next()
    {
        while (m_part < m_parts.size() && m_at >= m_parts[m_part].size()) {
            ++m_part;
            m_at = 0;
        }
        return m_part < m_parts.size();
    }
    bool byte(quint8 &b)
    {
        if (!next())
            return false;
        b = quint8(m_parts[m_part][m_at++]);
        return true;
    }
    bool u16(quint16 &v)
    {
        quint8 a = 0, b = 0;
        if (!byte(a) || !byte(b))
            return false;
        v = quint16(a | b << 8);
        return true;
    }
    bool u32(quint32 &v)
    {
        quint16 a = 0, b = 0;
        if (!u16(a) || !u16(b))
            return false;
        v = quint32(a) | quint32(b) << 16;
        return true;
    }
    bool skip(quint32 n)
    {
        for (; n > 0; --n) {
            quint8 b = 0;
            if (!byte(b))
                return false;
        }
        return true;
    }
    bool chars(int count, bool wide, QString &out)
    {
        out.reserve(count);
        while (out.size() < count) {
            if (m_part >= m_parts.size())
                return false;
            const QByteArray &p = m_parts[m_part];
            if (m_at >= p.size()) {
                ++m_part;
                m_at = 0;
                quint8 options = 0;
                if (m_part >= m_parts.size() || m_parts[m_part].isEmpty() || !byte(options))
                    return false;
                wide = options & 0x01;
                continue;
            }
            if (wide) {
                if (m_at + 1 >= p.size())
                    return false;
                out += QChar(le16(p.constData() + m_at));
                m_at += 2;
            } else {
                out += QChar(quint8(p[m_at]));
                ++m_at;
            }
        }
        return true;
    }
    const QList<QByteArray> &m_parts;
    int m_part = 0;
    int m_at = 0;
};

// Walks the records of the workbook stream; false when it cannot be read.
bool scanXls(const QByteArray &file, XlsScan &scan)
{
    QByteArray stream;
    if (!compoundStream(file, stream))
        return false;
    const char *d = stream.constData();
    const qint64 size = stream.size();
    int depth = 0, sheets = 0;
    bool inFirstSheet = false;
    for (qint64 pos = 0; pos + 4 <= size;) {
        const quint16 type = le16(d + pos), length = le16(d + pos + 2);
        const char *p = d + pos + 4;
        if (pos + 4 + length > size)
            break;
        pos += 4 + length;
        switch (type) {
        case 0x0809: // BOF: the globals, then each sheet; a chart in a sheet nests
            if (length >= 4 && depth == 0 && le16(p + 2) == 0x0010)
                inFirstSheet = ++sheets == 1;
            ++depth;
            break;
        case 0x000A: // EOF
            if (depth > 0 && --depth == 0)
                inFirstSheet = false;
            break;
        case 0x0200: // DIMENSIONS
            if (length >= 14)
                scan.declaredCells += quint64(le32(p + 4)) * le16(p + 10);
            else if (length >= 10)
                scan.declaredCells += quint64(le16(p + 2)) * le16(p + 6);
            break;
        case 0x00FC: { // SST and its continuations
            QList<QByteArray> parts{QByteArray(p, length)};
            while (pos + 4 <= size && le16(d + pos) == 0x003C) {
                const quint16 more = le16(d + pos + 2);
                if (pos + 4 + more > size)
                    break;
                parts << QByteArray(d + pos + 4, more);
                pos += 4 + more;
            }
            scan.strings.clear();
            SstReader(parts).read(scan.strings);
            break;
        }
        case 0x00FD: // LABELSST
            if (inFirstSheet && length >= 10)
                scan.labels.push_back({le16(p), le16(p + 2), le32(p + 6)});
            break;
        default: break;
        }
    }
    return sheets > 0;
}

// "A1" for row 0, column 0.
QString cellName(quint32 row, quint32 column)
{
    QString letters;
    for (quint32 c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

const QString kNoWorkbook = QStringLiteral("文件不是Excel工作簿");
const QString kProtected = QStringLiteral("工作簿设有密码保护，请在Excel中取消密码后再导入");
const QString kDamaged = QStringLiteral("工作簿已损坏，无法读取");
const QString kNoSheet = QStringLiteral("工作簿中没有工作表");
const QString kTooLarge = QStringLiteral("工作簿解压后过大");
const QString kNoXlsReader = QStringLiteral("缺少读取.xls文件的程序库，无法读取");
} // namespace

QString SheetReader::numberText(double v)
{
    if (!std::isfinite(v))
        return {};
    if (v == 0)
        return QStringLiteral("0");
    if (std::fabs(v) < 1e15 && v == std::floor(v))
        return QString::number(qint64(v));
    {
        // Written out in full unless it needs an exponent.
        const QString g = QString::number(v, 'g', 15);
        if (!g.contains(u'e'))
            return g;
    }
    // 15 significant digits, written out in full.
    const QString e = QString::number(v, 'e', 14); // "-d.dddddddddddddde±xx"
    const bool negative = e.startsWith(u'-');
    const int mark = e.indexOf(u'e');
    QString digits = e.mid(negative ? 1 : 0, mark - (negative ? 1 : 0)).remove(u'.');
    const int exponent = e.mid(mark + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    QString out;
    const int point = exponent + 1; // digits before the point
    if (point <= 0)
        out = QStringLiteral("0.") + QString(-point, u'0') + digits;
    else if (point >= digits.size())
        out = digits + QString(point - digits.size(), u'0');
    else
        out = digits.left(point) + u'.' + digits.mid(point);
    return negative ? u'-' + out : out;
}

bool SheetReader::isNumberText(const QString &text)
{
    const QString t = text.trimmed();
    int digits = 0, points = 0;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.')
            ++points;
        else if (!(c == u'-' && i == 0))
            return false;
    }
    return digits > 0 && points <= 1;
}

QString SheetReader::valueText(const SheetValue &v)
{
    switch (v.kind) {
    case SheetValue::Text: return v.text;
    case SheetValue::Number: return numberText(v.number);
    case SheetValue::Date:
    case SheetValue::DateTime:
    case SheetValue::Time: {
        if (!v.text.isEmpty())
            return v.text;
        if (!(v.number >= 0 && v.number < 2958466))
            return numberText(v.number);
        const auto [d, h] = fromSerial(v.number);
        // Written by hand: a sheet holds tens of thousands of dates.
        const auto two = [](QString &out, int n) { out.append(QChar(u'0' + n / 10)).append(QChar(u'0' + n % 10)); };
        QString out;
        out.reserve(19);
        if (v.kind != SheetValue::Time) {
            out = QString::number(d.year()).rightJustified(4, u'0');
            out.append(u'-');
            two(out, d.month());
            out.append(u'-');
            two(out, d.day());
        }
        if (v.kind != SheetValue::Date) {
            if (!out.isEmpty())
                out.append(u' ');
            two(out, h.hour());
            out.append(u':');
            two(out, h.minute());
            out.append(u':');
            two(out, h.second());
        }
        return out;
    }
    case SheetValue::Boolean: return v.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case SheetValue::Error:
    case SheetValue::Blank: break;
    }
    return {};
}

int SheetReader::columnCount() const
{
    int n = 0;
    for (const auto &r : m_rows)
        n = std::max(n, int(r.size()));
    return n;
}

const SheetReader::Cell *SheetReader::at(int row, int column) const
{
    if (row < 1 || row > m_rows.size() || column < 1 || column > m_rows.at(row - 1).size())
        return nullptr;
    return &m_rows.at(row - 1).at(column - 1);
}

QString SheetReader::cell(int row, int column) const
{
    const Cell *c = at(row, column);
    return c ? c->text : QString();
}

SheetValue::Kind SheetReader::kind(int row, int column) const
{
    const Cell *c = at(row, column);
    return c ? c->kind : SheetValue::Blank;
}

bool SheetReader::isLongNumber(int row, int column) const
{
    const Cell *c = at(row, column);
    if (!c || c->kind != SheetValue::Number)
        return false;
    QStringView whole(c->text);
    if (whole.startsWith(u'-'))
        whole = whole.mid(1);
    const int point = int(whole.indexOf(u'.'));
    return (point < 0 ? whole.size() : point) > 15;
}

QStringList SheetReader::rowTexts(int row) const
{
    QStringList out;
    for (int c = 1; c <= MaxColumns; ++c) {
        const QString t = cell(row, c);
        if (t.trimmed().isEmpty())
            break;
        out << t;
    }
    return out;
}

QStringList SheetReader::columnTexts(int column) const
{
    QStringList out;
    for (int r = 1; r <= m_limits.rows; ++r) {
        const QString t = cell(r, column);
        if (t.trimmed().isEmpty())
            break;
        out << t;
    }
    return out;
}

void SheetReader::set(int row, int column, const SheetValue &value)
{
    if (row < 1 || column < 1 || row > m_limits.rows || column > MaxColumns)
        return;
    set(row, column, value.kind, valueText(value));
}

void SheetReader::set(int row, int column, SheetValue::Kind kind, const QString &text)
{
    if (row < 1 || column < 1 || row > m_limits.rows || column > MaxColumns)
        return;
    Cell c{text, kind};
    if (c.text.isEmpty() && c.kind != SheetValue::Text)
        return;
    if (m_rows.size() < row)
        m_rows.resize(row);
    auto &r = m_rows[row - 1];
    if (r.size() < column) {
        if (r.capacity() < column)
            r.reserve(std::max(column, 16));
        r.resize(column);
    }
    r[column - 1] = std::move(c);
}

bool SheetReader::open(const QString &path, QString *error)
{
    m_rows.clear();
    m_rowsLeftOut = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("文件不存在或不能读取");
        return false;
    }
    const QByteArray magic = f.read(8);
    f.close();
    bool ok = false;
    if (magic.startsWith("PK\x03\x04"))
        ok = openXlsx(path, error);
    else if (magic == QByteArray::fromHex("d0cf11e0a1b11ae1"))
        ok = openXls(path, error);
    else if (error)
        *error = kNoWorkbook;
    if (!ok) {
        m_rows.clear();
        m_rowsLeftOut = false;
    }
    return ok;
}

bool SheetReader::openXls(const QString &path, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!lazy::open(KV_SONAME_FREEXL))
        return fail(kNoXlsReader);
    // Bounded before libfreexl sees it: the file's size, then the cells its sheets declare.
    XlsScan scan;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("文件不存在或不能读取"));
        if (f.size() > MaxXlsBytes)
            return fail(kTooLarge);
        const QByteArray file = f.readAll();
        if (!scanXls(file, scan)) {
            if (isEncryptedPackage(path))
                return fail(kProtected);
            return fail(kDamaged);
        }
    }
    if (scan.declaredCells > quint64(MaxRows) * MaxColumns)
        return fail(kTooLarge);
    // libfreexl reads memory it never wrote for a shared text of more than about 8,000
    // characters, so such a workbook opens or fails by chance: it is refused before libfreexl
    // sees it, naming the cell where the text is one of the first sheet's.
    constexpr qsizetype LongestText = 8000;
    for (const XlsScan::Label &l : scan.labels) {
        const qsizetype n = l.index < quint32(scan.strings.size()) ? scan.strings[l.index].size() : 0;
        if (n > LongestText)
            return fail(QStringLiteral("单元格%1的文字过长（%2个字），无法读取，请在Excel中缩短后再导入")
                            .arg(cellName(l.row, l.column))
                            .arg(n));
    }
    for (const QString &text : std::as_const(scan.strings))
        if (text.size() > LongestText)
            return fail(QStringLiteral("工作簿中有文字过长（%1个字）的单元格，无法读取，请在Excel中缩短后再导入")
                            .arg(text.size()));
    const void *h = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const int opened = FREEXL(freexl_open)(name.constData(), &h);
    if (opened != FREEXL_OK) {
        if (h)
            FREEXL(freexl_close)(h);
        if (isEncryptedPackage(path))
            return fail(kProtected);
        return fail(opened == FREEXL_BIFF_WORKBOOK_NOT_FOUND || opened == FREEXL_INVALID_CFBF_HEADER ? kNoWorkbook
                                                                                                    : kDamaged);
    }
    unsigned int password = 0, sheets = 0;
    if (FREEXL(freexl_get_info)(h, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        FREEXL(freexl_close)(h);
        return fail(kProtected);
    }
    if (FREEXL(freexl_get_info)(h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
        FREEXL(freexl_close)(h);
        return fail(kNoSheet);
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (FREEXL(freexl_select_active_worksheet)(h, 0) != FREEXL_OK || FREEXL(freexl_worksheet_dimensions)(h, &rows, &cols) != FREEXL_OK) {
        FREEXL(freexl_close)(h);
        return fail(kDamaged);
    }
    cols = std::min(cols, (unsigned short)MaxColumns);
    for (unsigned int r = unsigned(m_limits.rows); r < rows && !m_rowsLeftOut; ++r) {
        for (unsigned short c = 0; c < cols && !m_rowsLeftOut; ++c) {
            FreeXL_CellValue v;
            m_rowsLeftOut = FREEXL(freexl_get_cell_value)(h, r, c, &v) == FREEXL_OK && v.type != FREEXL_CELL_NULL;
        }
    }
    rows = std::min(rows, unsigned(m_limits.rows));
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (FREEXL(freexl_get_cell_value)(h, r, c, &v) != FREEXL_OK)
                continue;
            SheetValue s;
            switch (v.type) {
            // Booleans and error cells come as numbers from libfreexl.
            case FREEXL_CELL_INT: s = {SheetValue::Number, double(v.value.int_value), {}}; break;
            case FREEXL_CELL_DOUBLE: s = {SheetValue::Number, v.value.double_value, {}}; break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: s = {SheetValue::Text, 0, QString::fromUtf8(v.value.text_value)}; break;
            case FREEXL_CELL_DATE: s = {SheetValue::Date, 0, QString::fromUtf8(v.value.text_value)}; break;
            case FREEXL_CELL_DATETIME: s = {SheetValue::DateTime, 0, QString::fromUtf8(v.value.text_value)}; break;
            case FREEXL_CELL_TIME: s = {SheetValue::Time, 0, QString::fromUtf8(v.value.text_value)}; break;
            default: continue;
            }
            set(int(r) + 1, int(c) + 1, s);
        }
    }
    FREEXL(freexl_close)(h);
    // libfreexl cuts a text that runs over several continuation records: the shared
    // texts read here are whole.
    for (const XlsScan::Label &l : scan.labels)
        if (l.index < quint32(scan.strings.size()) && l.row < rows && l.column < cols)
            set(int(l.row) + 1, int(l.column) + 1, SheetValue{SheetValue::Text, 0, scan.strings[l.index]});
    return true;
}

namespace {
// What the workbook part says: the first sheet in workbook order and the date system.
struct Workbook {
    QString relId;
    bool date1904 = false;
};

// False when the XML is broken before the first sheet is named.
bool readWorkbook(QIODevice &part, Workbook &out)
{
    QXmlStreamReader x(&part);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == u"workbookPr") {
            const QString v = attr(x, "date1904");
            out.date1904 = v == u"1" || v == u"true";
        } else if (x.name() == u"sheet") {
            const QXmlStreamAttributes attributes = x.attributes();
            for (const QXmlStreamAttribute &a : attributes) {
                if (a.name() == u"id")
                    out.relId = a.value().toString();
            }
            break;
        }
    }
    return !x.hasError();
}

// Where the parts stand, as the workbook's relationships name them.
struct PartPaths {
    QString sheet;
    QString shared = QStringLiteral("xl/sharedStrings.xml");
    QString styles = QStringLiteral("xl/styles.xml");
};

void readRelationships(QIODevice &part, const QString &relId, PartPaths &paths)
{
    QXmlStreamReader x(&part);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"Relationship")
            continue;
        const QString type = attr(x, "Type"), target = partPath(attr(x, "Target"));
        if (attr(x, "Id") == relId)
            paths.sheet = target;
        else if (type.endsWith(QLatin1String("/sharedStrings")))
            paths.shared = target;
        else if (type.endsWith(QLatin1String("/styles")))
            paths.styles = target;
    }
}

enum class Read { Whole, Broken, TooMany };

// The shared texts in order, no more of them than max.
Read readSharedStrings(QIODevice &part, qint64 max, QStringList &shared)
{
    QXmlStreamReader x(&part);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"si") {
            if (shared.size() >= max)
                return Read::TooMany;
            shared.append(richText(x));
        }
    }
    return x.hasError() ? Read::Broken : Read::Whole;
}

// What each cell style shows a number as, by style index.
QVector<Shown> readStyles(QIODevice &part)
{
    QVector<Shown> styles;
    QHash<int, QString> codes;
    QXmlStreamReader x(&part);
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"numFmt")
            codes.insert(attr(x, "numFmtId").toInt(), attr(x, "formatCode"));
        else if (x.isStartElement() && x.name() == u"cellXfs")
            inCellXfs = true;
        else if (x.isEndElement() && x.name() == u"cellXfs")
            inCellXfs = false;
        else if (inCellXfs && x.isStartElement() && x.name() == u"xf") {
            const int id = attr(x, "numFmtId").toInt();
            const auto code = codes.constFind(id);
            styles.append(code != codes.constEnd() ? customFormat(*code) : builtInFormat(id));
        }
    }
    return styles;
}
} // namespace

// What the sheet's cells refer to.
struct SheetReader::XlsxBook {
    QStringList shared;
    QVector<Shown> styles;
    bool date1904 = false;

    Shown shown(int style) const { return style >= 0 && style < styles.size() ? styles.at(style) : Shown::Number; }
};

// One <c> of the sheet, its value still as written.
struct SheetReader::XlsxCell {
    int row = 0, column = 0;
    Type type = Type::Plain;
    int style = 0;
    QString value;
};

bool SheetReader::openXlsx(const QString &path, QString *error)
{
    ZipArchive zip;
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!zip.open(path))
        return fail(kDamaged);
    // Each part, and the parts read in all, inflate at most to their bounds.
    qint64 budget = m_limits.totalBytes;
    bool tooLarge = false;
    const auto part = [&](const QString &name) {
        std::unique_ptr<ZipPart> p;
        tooLarge = tooLarge || zip.part(name, p, m_limits.partBytes, budget) == ZipArchive::TooLarge;
        return p;
    };
    std::unique_ptr<ZipPart> bytes = part(QStringLiteral("xl/workbook.xml"));
    if (tooLarge)
        return fail(kTooLarge);
    if (!bytes)
        return fail(zip.has(QStringLiteral("[content_types].xml")) ? kNoWorkbook : kDamaged);

    XlsxBook book;
    Workbook workbook;
    if (!readWorkbook(*bytes, workbook))
        return fail(bytes->overflowed() ? kTooLarge : kDamaged);
    if (workbook.relId.isEmpty())
        return fail(kNoSheet);
    book.date1904 = workbook.date1904;

    PartPaths paths;
    bytes = part(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (bytes) {
        readRelationships(*bytes, workbook.relId, paths);
        tooLarge = tooLarge || bytes->overflowed();
    }
    if (tooLarge)
        return fail(kTooLarge);
    if (paths.sheet.isEmpty())
        return fail(kNoSheet);

    bytes = part(paths.shared);
    if (bytes) {
        // No more shared texts than the cells read can show.
        const Read r = readSharedStrings(*bytes, qint64(m_limits.rows) * MaxColumns, book.shared);
        if (r == Read::TooMany)
            return fail(kTooLarge);
        if (r == Read::Broken || !bytes->complete())
            return fail(bytes->overflowed() ? kTooLarge : kDamaged);
    }
    if (tooLarge)
        return fail(kTooLarge);

    bytes = part(paths.styles);
    if (bytes) {
        book.styles = readStyles(*bytes);
        tooLarge = tooLarge || bytes->overflowed();
    }
    if (tooLarge)
        return fail(kTooLarge);

    bytes = part(paths.sheet);
    if (!bytes)
        return fail(tooLarge ? kTooLarge : kDamaged);
    bool broken = false;
    if (!readXlsxSheet(*bytes, book, broken))
        return fail(kDamaged);
    if (bytes->overflowed())
        return fail(kTooLarge);
    if (!m_rowsLeftOut && (broken || !bytes->complete()))
        return fail(kDamaged);
    return true;
}

bool SheetReader::readXlsxSheet(QIODevice &part, const XlsxBook &book, bool &brokenXml)
{
    QXmlStreamReader x(&part);
    int row = 0, col = 0;
    while (!x.atEnd() && !m_rowsLeftOut) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"row") {
            const int r = x.attributes().value(QLatin1String("r")).toInt();
            row = r > 0 ? r : row + 1;
            col = 0;
        } else if (x.name() == u"c") {
            // Read where they stand: a sheet has hundreds of thousands of cells. The copy
            // is const, so walking it never copies the reader's own list.
            int c = 0, r = 0, style = 0;
            Type type = Type::Plain;
            {
                const QXmlStreamAttributes attributes = x.attributes();
                for (const QXmlStreamAttribute &a : attributes) {
                    const QStringView n = a.name();
                    if (n == u"r")
                        std::tie(r, c) = cellRef(a.value());
                    else if (n == u"t")
                        type = typeOf(a.value());
                    else if (n == u"s")
                        style = a.value().toInt();
                }
            }
            col = c > 0 ? c : col + 1;
            const int cellRow = r > 0 ? r : row;
            QString value;
            bool hasValue = false;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == u"v") {
                    value = x.readElementText();
                    hasValue = true;
                } else if (x.isStartElement() && x.name() == u"is") {
                    value = richText(x);
                    hasValue = true;
                } else if (x.isEndElement() && x.name() == u"c")
                    break;
            }
            if (!hasValue || col > MaxColumns)
                continue;
            if (cellRow > m_limits.rows) {
                // Rows past the last one read are left out; the caller says so.
                m_rowsLeftOut = true;
                break;
            }
            if (!setXlsxCell({cellRow, col, type, style, std::move(value)}, book))
                return false;
        }
    }
    brokenXml = x.hasError();
    return true;
}

bool SheetReader::setXlsxCell(const XlsxCell &cell, const XlsxBook &book)
{
    const Type type = cell.type;
    const Shown s = book.shown(cell.style);
    const QString &value = cell.value;
    const int row = cell.row, col = cell.column;
    SheetValue v;
    if (type == Type::Shared) {
        bool ok = false;
        const int i = value.toInt(&ok);
        if (!ok || i < 0 || i >= book.shared.size())
            return false;
        v = {SheetValue::Text, 0, book.shared.at(i)};
    } else if (type == Type::Inline) {
        v = {SheetValue::Text, 0, value};
    } else if (type == Type::Boolean) {
        v = {SheetValue::Boolean, value.trimmed() == u"1" ? 1.0 : 0.0, {}};
    } else if (type == Type::Error) {
        v = {SheetValue::Error, 0, {}};
    } else if (type == Type::Date) {
        const QDateTime t = QDateTime::fromString(value.trimmed(), Qt::ISODate);
        const bool withTime = value.contains(u'T');
        const SheetValue::Kind k = s == Shown::Date ? SheetValue::Date
                                   : s == Shown::Time ? SheetValue::Time
                                   : withTime ? SheetValue::DateTime : SheetValue::Date;
        v = {k, 0, t.isValid() ? QString() : value};
        if (t.isValid())
            v.number = double(QDate(1899, 12, 30).daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
    } else {
        double d = 0;
        const bool whole = plainWholeNumber(value, &d);
        if (s == Shown::Number && (whole || plainFraction(value))) {
            // Already the text the number gives: kept as it stands.
            set(row, col, SheetValue::Number, value);
            return true;
        }
        if (!whole) {
            bool ok = false;
            d = value.trimmed().toDouble(&ok);
            if (!ok)
                return false;
        }
        if (s == Shown::Number) {
            v = {SheetValue::Number, d, {}};
        } else {
            if (book.date1904 && s != Shown::Time)
                d += k1904Offset;
            v = {s == Shown::Date ? SheetValue::Date : s == Shown::Time ? SheetValue::Time : SheetValue::DateTime, d, {}};
        }
    }
    set(row, col, v);
    return true;
}

} // namespace kv
