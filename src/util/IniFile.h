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
// touch; the file is created by its first write. Every call opens and closes the file,
// so what one window writes the next reader sees at once. Every write leaves the file
// readable by its owner only (0600).
class IniFile {
public:
    explicit IniFile(QString path);
    const QString &path() const { return m_path; }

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
