#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

namespace kv::data {

// One column of a result held in memory, with what write-back needs to know of it.
struct MemoryField {
    enum Kind { Integer, Float, Decimal, Currency, Text, Boolean, Uuid, DateTime, Date, Blob };
    QString name;
    Kind kind = Text;
    bool key = false;           // part of the table's key
    bool writable = true;       // may be written (read-only otherwise)
    bool nullable = true;
    bool autoIncrement = false;
    bool calculated = false;
    bool readOnly() const { return !writable || autoIncrement || calculated; }
};

// A result read from elsewhere (a remote server) that a query walks and edits like its
// own: a cursor over the rows and edit, insert, delete and post with hooks that write
// the change back before it is kept. Decimal and currency values are exact decimal text,
// integers qlonglong, dates QDate/QDateTime, blobs QByteArray; null is an invalid QVariant.
class MemoryResult {
public:
    enum State { Browse, Editing, Inserting };

    QString sql;                 // the statement the rows came from
    QList<MemoryField> fields;
    QList<QVariantList> rows;
    int Tag = 0;
    // Run before a change is kept; an exception leaves the result as it was.
    std::function<void(MemoryResult &)> beforePost;
    std::function<void(MemoryResult &)> beforeDelete;

    int indexOf(const QString &name) const; // without case; -1 when missing
    int recordCount() const { return int(rows.size()); }
    int current() const { return m_row; }
    bool eof() const { return m_state != Inserting && m_row >= rows.size(); }
    void first() { m_row = 0; }
    void next();
    void moveTo(int row);

    State state() const { return m_state; }
    // The value shown: the edit buffer while editing or inserting, else the current row.
    QVariant value(int column) const;
    // The current row as stored, before the edit.
    QVariant storedValue(int column) const;
    void setValue(const QString &name, const QVariant &v);
    bool modified(int column) const;

    void Edit();
    void Insert();
    void Post();
    void Cancel();
    void Delete();

private:
    int m_row = 0;
    State m_state = Browse;
    QVariantList m_buffer;
};

} // namespace kv::data
