#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace kv {

// A settings file that cannot be written (read-only, a folder, a full disk).
class IniWriteError : public std::runtime_error {
public:
    IniWriteError(const QString &path, const QString &reason)
        : std::runtime_error(("cannot write " + path + ": " + reason).toStdString()), m_path(path), m_reason(reason) {}
    const QString &path() const { return m_path; }
    const QString &reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

// A Windows profile file: GBK text, section and key names compared without case.
// Writes edit the file in place, keeping the order, comments and keys they do not
// touch; the file is created by its first write. A file is read and decoded once per
// change: every call looks at it again, so what one window writes the next reader sees
// at once. Every write leaves the file readable by its owner only (0600).
// Only a plain file of at most MaxBytes is read or written: a link, a folder or a device
// in its place reads as an empty file and refuses every write, so the program never
// writes through a link to another file.
class IniFile {
public:
    static constexpr qint64 MaxBytes = 1024 * 1024;
    explicit IniFile(QString path);
    const QString &path() const { return m_path; }
    // The path holds nothing, or a plain file of at most MaxBytes; else why not.
    static bool usable(const QString &path, QString *why = nullptr);

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    bool valueExists(const QString &section, const QString &key) const;
    bool sectionExists(const QString &section) const;
    QStringList readSection(const QString &section) const; // key names in file order

    // Throws IniWriteError when the file cannot be written.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

private:
    struct Doc;
    Doc load() const;
    void save(const Doc &doc) const;
    QString m_path;
};

} // namespace kv
