/*
 * Gives a view at most m_limit of a CursorModel's rows: a list that fits passes through unchanged,
 * and a longer one appears as a window of rows starting at list row m_base. The constructor relays
 * the list's signals. Inserts and removals while everything fits go through changed() row for row;
 * otherwise restructure() rebuilds the window's size and position. relocate() moves the window and
 * remaps the view's persistent indexes, and bring() and hold() steer which list rows the window
 * keeps.
 */
#include "widgets/RowWindow.h"
#include <algorithm>

namespace kv::widgets {

RowWindow::RowWindow(data::CursorModel *list, QObject *parent) : QAbstractTableModel(parent), m_list(list)
{
    using M = data::CursorModel;
    // Every reset of the list also resets this model; reset() runs only after the list has its new
    // rows, so m_total reads the new count.
    connect(list, &M::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(list, &M::modelReset, this, [this] {
        reset();
        endResetModel();
    });
    // The list's own order changes come as resets; a layout change is taken as one too.
    connect(list, &M::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
    connect(list, &M::layoutChanged, this, [this] {
        reset();
        endResetModel();
    });
    connect(list, &M::rowsAboutToBeInserted, this, [this](const QModelIndex &, int first, int last) {
        // An insert passes through only when all rows are held now and still fit afterwards: with
        // 9,990 held of a limit of 10,000, 10 new rows pass, while 11 go through restructure()
        // instead.
        m_passing = holdsAll() && m_total + (last - first + 1) <= m_limit;
        if (m_passing)
            beginInsertRows({}, first, last);
    });
    connect(list, &M::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        changed(first, last - first + 1);
    });
    connect(list, &M::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int last) {
        m_passing = holdsAll();
        if (m_passing)
            beginRemoveRows({}, first, last);
    });
    connect(list, &M::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        changed(first, -(last - first + 1));
    });
    connect(list, &M::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
        // List rows are clipped to the window: with m_base 1000 and m_size 10000, a change to rows
        // 500 to 1200 becomes window rows 0 to 200, and a change wholly outside the window emits
        // nothing.
        const int first = std::max(from.row() - m_base, 0);
        const int last = std::min(to.row() - m_base, m_size - 1);
        if (first <= last)
            emit dataChanged(index(first, from.column()), index(last, to.column()), roles);
    });
    connect(list, &M::headerDataChanged, this, &RowWindow::headerDataChanged);
    reset();
}

void RowWindow::reset()
{
    m_held = -1;
    m_total = m_list->rowCount();
    m_base = 0;
    m_size = std::min(m_total, m_limit);
}

void RowWindow::setLimit(int rows)
{
    beginResetModel();
    // There is a floor of 64 rows: setLimit(10) gives a 64-row window.
    m_limit = std::max(rows, 64);
    reset();
    endResetModel();
}

int RowWindow::toWindow(int listRow) const
{
    const int r = listRow - m_base;
    return r >= 0 && r < m_size ? r : -1;
}

void RowWindow::bring(int first, int rows)
{
    first = std::max(first, 0);
    const int last = std::min(first + std::max(rows, 1), m_total) - 1;
    if (holdsAll() || (first >= m_base && last < m_base + m_size))
        return;
    // Centres the window on the rows: with m_total 100000, m_size 10000, first 50000 and rows 10,
    // last is 50009 and base is 50005 - 5000 = 45005, kept within 0 to m_total - m_size.
    const int base = std::clamp((first + last + 1) / 2 - m_size / 2, 0, m_total - m_size);
    if (base != m_base)
        relocate(base, [](int r) { return r; });
}

void RowWindow::changed(int at, int count)
{
    // A change begun without beginInsertRows or beginRemoveRows cannot be ended here, so the
    // window is rebuilt instead.
    if (!m_passing) {
        restructure(at, count);
        return;
    }
    m_passing = false;
    m_total = m_list->rowCount();
    m_size = m_total;
    m_held = movedBy(m_held, at, count);
    if (count > 0)
        endInsertRows();
    else
        endRemoveRows();
}

int RowWindow::movedBy(int row, int at, int count)
{
    if (row < at)
        return row;
    if (count > 0)
        return row + count;
    // A removal has a negative count: with at 5 and count -3, rows 5 to 7 are gone (-1) and row 9
    // moves to 6.
    return row < at - count ? -1 : row + count;
}

void RowWindow::restructure(int at, int count)
{
    auto moved = [at, count](int r) { return movedBy(r, at, count); };
    const int total = m_list->rowCount();
    const int size = std::min(total, m_limit);
    int base = m_base;
    // A window whose first row was removed starts where the removed rows were.
    if (m_base >= at) {
        const int m = moved(m_base);
        base = m >= 0 ? m : at;
    }
    // The rows the view holds on to (the operator's row above all) stay in the window
    // when they fit in it together.
    if (m_held >= 0)
        m_held = moved(m_held);
    // lo and hi span the held row and every persistent row that survived; with neither, hi stays
    // -1 and the window is not pinned.
    int lo = m_held >= 0 ? m_held : total, hi = m_held;
    for (const QModelIndex &i : persistentIndexList())
        if (const int m = moved(m_base + i.row()); m >= 0) {
            lo = std::min(lo, m);
            hi = std::max(hi, m);
        }
    // When that span fits, base stays between hi - size + 1 and lo, so the window covers the whole
    // span.
    if (hi >= 0 && hi - lo < size)
        base = std::clamp(base, hi - size + 1, lo);
    base = std::clamp(base, 0, std::max(0, total - size));
    const bool untouched = base == m_base && at >= m_base + m_size; // nothing in the window moved
    m_total = total;
    // The window grows before relocate(), so remapped rows land inside m_size, and shrinks after
    // it, so the cut rows belong to the new layout.
    if (size > m_size) {
        beginInsertRows({}, m_size, size - 1);
        m_size = size;
        endInsertRows();
    }
    if (!untouched)
        relocate(base, moved);
    if (size < m_size) {
        beginRemoveRows({}, size, m_size - 1);
        m_size = size;
        endRemoveRows();
    }
}

void RowWindow::relocate(int base, const std::function<int(int)> &moved)
{
    emit layoutAboutToBeChanged();
    // Each persistent index follows its list row; one whose row was removed, or now lies outside
    // the window, becomes invalid.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &i : from) {
        const int m = moved(m_base + i.row());
        const int r = m - base;
        to << (m >= 0 && r >= 0 && r < m_size ? createIndex(r, i.column()) : QModelIndex());
    }
    m_base = base;
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

QModelIndex RowWindow::listIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_size)
        return {};
    return m_list->index(m_base + index.row(), index.column());
}

int RowWindow::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_size;
}

int RowWindow::columnCount(const QModelIndex &parent) const
{
    return m_list->columnCount(parent);
}

QVariant RowWindow::data(const QModelIndex &index, int role) const
{
    const QModelIndex i = listIndex(index);
    return i.isValid() ? m_list->data(i, role) : QVariant();
}

QVariant RowWindow::headerData(int section, Qt::Orientation o, int role) const
{
    // Vertical sections are offset by the base, so row labels show list rows, not window rows.
    return m_list->headerData(o == Qt::Vertical ? m_base + section : section, o, role);
}

Qt::ItemFlags RowWindow::flags(const QModelIndex &index) const
{
    const QModelIndex i = listIndex(index);
    return i.isValid() ? m_list->flags(i) : Qt::NoItemFlags;
}

bool RowWindow::canFetchMore(const QModelIndex &parent) const
{
    // More is fetched only when the window reaches the list's last loaded row.
    return m_base + m_size >= m_total && m_list->canFetchMore(parent);
}

void RowWindow::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        m_list->fetchMore(parent);
}

void RowWindow::sort(int column, Qt::SortOrder order)
{
    m_list->sort(column, order);
}

} // namespace kv::widgets
