/*
 * Reads and writes a Windows profile file by decoding its GBK text into a Doc, a list of lines
 * plus the line ending found, and keeping one decoded Doc per path in a static cache tagged with
 * the file's Stamp. Every read goes through load, which checks the path with lstat and reuses the
 * cached Doc only while the stamp is unchanged. Every write loads the Doc, edits its lines, then
 * has save re-encode and replace the whole file. The cache is shared by all IniFile objects and
 * guarded by g_cacheMutex.
 */
#include "util/IniFile.h"
#include "util/Gbk.h"
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <stdexcept>
#include <sys/stat.h>

namespace kv {

// The decoded file; lines have no line ending, and eol is put back after each one on save.
struct IniFile::Doc {
    QStringList lines;
    QString eol = QStringLiteral("\r\n");

    static QString sectionName(const QString &line)
    {
        const QString t = line.trimmed();
        if (t.startsWith(u'[')) {
            int end = t.indexOf(u']');
            if (end > 0)
                return t.mid(1, end - 1).trimmed();
        }
        return {};
    }
    // The '[' is looked for after trimming, the ']' anywhere in the line, so "[a]" and "  [a] ; x"
    // both open a section.
    static bool isSection(const QString &line) { return line.trimmed().startsWith(u'[') && line.contains(u']'); }
    static bool isComment(const QString &t) { return t.startsWith(u';') || t.startsWith(u'#'); }

    // [start, end) of the lines inside a section; start = -1 when missing.
    std::pair<int, int> range(const QString &section) const
    {
        // Only the first section with a matching name counts; a later duplicate is never read or
        // edited.
        for (int i = 0; i < lines.size(); ++i) {
            if (isSection(lines[i]) && sectionName(lines[i]).compare(section, Qt::CaseInsensitive) == 0) {
                int j = i + 1;
                while (j < lines.size() && !isSection(lines[j]))
                    ++j;
                return {i + 1, j};
            }
        }
        return {-1, -1};
    }
    // Gives the index of the first key in the section whose name matches without case, or -1. The
    // value has surrounding spaces removed and one pair of matching quotes stripped: a="x y" gives
    // x y.
    int keyLine(const QString &section, const QString &key, QString *value = nullptr) const
    {
        auto [b, e] = range(section);
        for (int i = b; b >= 0 && i < e; ++i) {
            const QString t = lines[i].trimmed();
            if (t.isEmpty() || isComment(t))
                continue;
            int eq = t.indexOf(u'=');
            if (eq < 0)
                continue;
            if (t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                if (value) {
                    QString v = t.mid(eq + 1).trimmed();
                    if (v.size() >= 2 && ((v.front() == u'"' && v.back() == u'"') || (v.front() == u'\'' && v.back() == u'\'')))
                        v = v.mid(1, v.size() - 2);
                    *value = v;
                }
                return i;
            }
        }
        return -1;
    }
};

namespace {
// What the file was when it was last read: a change to it changes one of these.
struct Stamp {
    // Device and inode tell a replaced file apart from one edited in place; ctime also moves on a
    // change of mode or owner.
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    bool operator==(const Stamp &o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

enum class Kind { Missing, Plain, Other, TooLarge };

// Never follows a link: lstat.
Kind inspect(const QString &path, Stamp *stamp = nullptr)
{
    struct stat st {};
    // Any lstat failure, including one for lack of permission, reads as Missing.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Kind::Missing;
    if (!S_ISREG(st.st_mode))
        return Kind::Other;
    if (st.st_size > IniFile::MaxBytes)
        return Kind::TooLarge;
    // The stamp is only filled for a plain file, the only kind that is cached.
    if (stamp)
        *stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return Kind::Plain;
}

QMutex g_cacheMutex;
} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::usable(const QString &path, QString *why)
{
    switch (inspect(path)) {
    case Kind::Missing:
    // A missing file is usable, since the first write creates it.
    case Kind::Plain: return true;
    case Kind::Other:
        if (why)
            *why = QStringLiteral("不是普通文件");
        return false;
    case Kind::TooLarge:
        if (why)
            *why = QStringLiteral("文件过大");
        return false;
    }
    return false;
}

IniFile::Doc IniFile::load() const
{
    struct Cached {
        Stamp stamp;
        Doc doc;
    };
    static QHash<QString, Cached> cache;
    Stamp stamp;
    switch (inspect(m_path, &stamp)) {
    // Dropping the entry means a file created again later is always read fresh.
    case Kind::Missing: {
        QMutexLocker lock(&g_cacheMutex);
        cache.remove(m_path);
        return {};
    }
    case Kind::Other:
    case Kind::TooLarge:
        // The cache is left alone here; the next load checks again.
        qWarning().noquote() << "settings file not read:" << m_path;
        return {};
    case Kind::Plain: break;
    }
    {
        QMutexLocker lock(&g_cacheMutex);
        const auto it = cache.constFind(m_path);
        // The cached Doc is handed back by value, so callers edit their own copy.
        if (it != cache.constEnd() && it->stamp == stamp)
            return it->doc;
    }
    Doc d;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return d;
    // It may have grown since it was looked at: never past the bound.
    QByteArray raw = f.read(IniFile::MaxBytes + 1);
    if (raw.size() > IniFile::MaxBytes)
        return d;
    if (raw.startsWith("\xEF\xBB\xBF")) // written by a UTF-8 editor
        raw = raw.mid(3);
    const QString text = gbk::decode(raw);
    // CRLF is kept unless the text has bare LF and no CRLF; an empty file also gets CRLF.
    if (!text.contains(QStringLiteral("\r\n")) && text.contains(u'\n'))
        d.eol = QStringLiteral("\n");
    d.lines = text.split(u'\n');
    for (QString &l : d.lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    // A final line ending splits off one empty string ("a=1\n" gives "a=1", ""); it is dropped so
    // save does not add a blank line.
    if (!d.lines.isEmpty() && d.lines.back().isEmpty())
        d.lines.removeLast();
    QMutexLocker lock(&g_cacheMutex);
    cache.insert(m_path, {stamp, d});
    return d;
}

void IniFile::save(const Doc &d) const
{
    // A link would have the write land on its target.
    if (QString why; !usable(m_path, &why))
        throw IniWriteError(m_path, why);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
    // leaves the old file whole.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        throw IniWriteError(m_path, f.errorString());
    QString text;
    // Every line, the last included, ends with eol.
    for (const QString &l : d.lines)
        text += l + d.eol;
    f.write(gbk::encode(text));
    // Settings files may hold passwords: only their owner reads them, whatever they were.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!f.commit())
        throw IniWriteError(m_path, f.errorString());
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    QString v;
    return load().keyLine(section, key, &v) >= 0 ? v : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    // A missing key reads as "", which does not parse, so def comes back; so does a value such as
    // "yes".
    const int v = readString(section, key).trimmed().toInt(&ok);
    return ok ? v : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // Any integer other than 0 is true; text that is not an integer gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return load().keyLine(section, key) >= 0;
}

bool IniFile::sectionExists(const QString &section) const
{
    return load().range(section).first >= 0;
}

QStringList IniFile::readSection(const QString &section) const
{
    const Doc d = load();
    auto [b, e] = d.range(section);
    QStringList keys;
    for (int i = b; b >= 0 && i < e; ++i) {
        const QString t = d.lines[i].trimmed();
        int eq = t.indexOf(u'=');
        // eq > 0 leaves out a line starting with '=', which keyLine would still match against an
        // empty key.
        if (!t.isEmpty() && !Doc::isComment(t) && eq > 0)
            keys << t.left(eq).trimmed();
    }
    return keys;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    Doc d = load();
    const QString line = key + u'=' + value;
    int at = d.keyLine(section, key);
    if (at >= 0) {
        const QString old = d.lines[at];
        // The key keeps the spelling and case it already has in the file; only the value is
        // replaced, with no quotes added back.
        d.lines[at] = old.left(old.indexOf(u'=')).trimmed() + u'=' + value;
    } else {
        auto [b, e] = d.range(section);
        if (b < 0) {
            // A new section goes at the end, after one blank line when the file does not already
            // end with one.
            if (!d.lines.isEmpty() && !d.lines.back().trimmed().isEmpty())
                d.lines << QString();
            d.lines << u'[' + section + u']' << line;
        } else {
            // After the section's last non-blank line, so blank separators stay between sections.
            int pos = e;
            while (pos > b && d.lines[pos - 1].trimmed().isEmpty())
                --pos;
            d.lines.insert(pos, line);
        }
    }
    save(d);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    Doc d = load();
    int at = d.keyLine(section, key);
    // Nothing is saved when the key is absent, so a missing file is not created.
    if (at < 0)
        return;
    d.lines.removeAt(at);
    save(d);
}

void IniFile::eraseSection(const QString &section)
{
    Doc d = load();
    auto [b, e] = d.range(section);
    if (b < 0)
        return;
    // b - 1 is the header line; everything up to the next section goes, trailing blank lines
    // included.
    d.lines.erase(d.lines.begin() + (b - 1), d.lines.begin() + e);
    save(d);
}

} // namespace kv
