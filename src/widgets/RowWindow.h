#pragma once
#include "data/CursorModel.h"
#include <QAbstractTableModel>
#include <functional>

namespace kv::widgets {

// The rows of a list its grid's view holds. A view keeps an entry of its own for every
// row it is given, so a list of a million rows would cost it a million entries when
// its count arrives; it is given at most `limit` rows: all of a list that fits, and of
// a longer one a window of that many around the rows on screen, moved as the operator
// moves. A list that fits passes through row for row, its changes as they come.
class RowWindow : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowWindow(data::CursorModel *list, QObject *parent = nullptr);

    static constexpr int DefaultLimit = 10000;
    void setLimit(int rows); // at least 64; the view starts again at the top
    int limit() const { return m_limit; }

    bool holdsAll() const { return m_base == 0 && m_size == m_total; }
    int base() const { return m_base; } // the list's row in the window's first row
    int toList(int row) const { return row < 0 ? -1 : m_base + row; }
    int toWindow(int listRow) const; // -1 when outside the window
    // Moves the window so that it holds the list's rows [first, first + rows), centred
    // on them; it stays where it is when it holds them already.
    void bring(int first, int rows);
    // The operator's row, kept (and moved with the rows around it) also while the window
    // is elsewhere; -1 for none.
    void hold(int listRow) { m_held = listRow; }
    int held() const { return m_held; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QModelIndex listIndex(const QModelIndex &index) const;
    void reset();
    // The list's rows changed at `at`: added (count > 0) or taken away (count < 0).
    void changed(int at, int count);
    static int movedBy(int row, int at, int count); // where a row went; -1: taken away
    // The same for a list that does not fit: the window keeps its rows where they went.
    void restructure(int at, int count);
    // The window to `base`, the rows held by the view (current, selection) following
    // their rows of the list there; `moved` says where each row of the list went.
    void relocate(int base, const std::function<int(int)> &moved);

    data::CursorModel *m_list;
    int m_limit = DefaultLimit;
    int m_base = 0;
    int m_size = 0;  // rows in the window
    int m_total = 0; // rows of the list, as last told
    int m_held = -1;
    bool m_passing = false; // the change under way passes through row for row
};

} // namespace kv::widgets
