/*
 * Gives an in-memory row list a cursor and an edit cycle. Edit or Insert fills a buffer, setValue
 * changes it, Post runs beforePost and then copies the buffer into rows, and Cancel drops it.
 * value() shows the buffer whenever the state is not Browse.
 */
#include "data/MemoryResult.h"
#include "data/DbError.h"

namespace kv::data {

int MemoryResult::indexOf(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void MemoryResult::next()
{
    if (m_row < rows.size())
        ++m_row;
}

void MemoryResult::moveTo(int row)
{
    // The cursor may rest one past the last row, which eof() reads as the end.
    m_row = std::clamp(row, 0, int(rows.size()));
}

QVariant MemoryResult::value(int column) const
{
    if (m_state != Browse)
        return m_buffer.value(column);
    return storedValue(column);
}

QVariant MemoryResult::storedValue(int column) const
{
    if (m_row < 0 || m_row >= rows.size())
        return {};
    return rows[m_row].value(column);
}

void MemoryResult::setValue(const QString &name, const QVariant &v)
{
    const int i = indexOf(name);
    if (i < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name), sql);
    // Writing a field starts an edit of the current row by itself; an unknown name throws before
    // anything changes.
    if (m_state == Browse)
        Edit();
    m_buffer[i] = v;
}

bool MemoryResult::modified(int column) const
{
    if (m_state == Inserting)
        return true;
    if (m_state == Browse)
        return false;
    const QVariant a = m_buffer.value(column), b = storedValue(column);
    // A change between null and a value counts as modified, as does any differing value.
    return a.isNull() != b.isNull() || a != b;
}

void MemoryResult::Edit()
{
    if (m_state != Browse)
        return;
    if (m_row < 0 || m_row >= rows.size())
        throw DbError(QStringLiteral("no current row"), sql);
    m_buffer = rows[m_row];
    m_state = Editing;
}

void MemoryResult::Insert()
{
    // An open edit or insert is posted first, so its beforePost hook runs, and may throw, before a
    // new row starts.
    if (m_state != Browse)
        Post();
    m_buffer = QVariantList(fields.size());
    m_state = Inserting;
}

void MemoryResult::Post()
{
    if (m_state == Browse)
        return;
    // The hook runs while the change is still only in the buffer, so a throw leaves rows and state
    // as they were.
    if (beforePost)
        beforePost(*this);
    if (m_state == Inserting) {
        // The new row goes in at the cursor, ahead of the row it was on; a cursor past the end
        // appends.
        m_row = std::clamp(m_row, 0, int(rows.size()));
        rows.insert(m_row, m_buffer);
    } else {
        rows[m_row] = m_buffer;
    }
    m_buffer.clear();
    m_state = Browse;
}

void MemoryResult::Cancel()
{
    m_buffer.clear();
    m_state = Browse;
}

void MemoryResult::Delete()
{
    if (m_state == Inserting) {
        Cancel();
        return;
    }
    // Any pending edit is dropped first, and beforeDelete still sees the row in rows before it is
    // removed.
    Cancel();
    if (m_row < 0 || m_row >= rows.size())
        throw DbError(QStringLiteral("no current row"), sql);
    if (beforeDelete)
        beforeDelete(*this);
    rows.removeAt(m_row);
}

} // namespace kv::data
