#pragma once
#include "data/ListSql.h"
#include "data/TMyADOQuery.h"
#include <QAbstractTableModel>
#include <QFuture>
#include <QFutureWatcher>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct pg_result;

namespace kv::data {

// One column of a list grid: the query's field it shows and how. The kind decides how
// its cells and its footer sum read: Money with two decimals, Number (a count or a
// quantity, also fractional stock) in its shortest decimal form and never rounded,
// Points as a whole number.
struct GridColumn {
    enum Kind { Text, Money, Number, Check, Points };
    QString field;
    QString caption;
    Kind kind = Text;
    int width = 90;
    bool visible = true;
    bool sum = false; // the total of the whole list is kept (totalOf)
    bool sumShown = true; // and the footer shows it; off for sums only the program reads
};

// A value of a column of that kind as the grid shows it, cells and footer sums alike.
QString columnText(GridColumn::Kind kind, const QString &stored);

// The rows of a list, read a page at a time as the view reaches them, so a list of any
// length opens as fast as its first page: pages follow each other by keyset (the rows
// after the last one read, in (order, key) order), the end of the list is read
// backwards (also before it is counted), and a jump into the middle skips rows from
// the nearest place known: the start, the end or a page held. Only pages near what was
// shown stay in memory. The count and the footer sums are queries of their own, run on
// a connection of their own beside the list so that opening never waits for them; a
// list that fits one page needs neither. Clicking a column title orders the list by
// that column (and the key) on the server. Every field of the query is kept, also
// those no column shows.
class CursorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CursorModel(QObject *parent = nullptr);
    ~CursorModel() override;

    void setColumns(const QVector<GridColumn> &columns);
    const QVector<GridColumn> &columns() const { return m_columns; }
    int columnOf(const QString &field) const; // -1 when no column shows it

    // Shows the query's first page under the order chosen by a column title, if any.
    // Errors throw DbError and leave the rows shown before in place.
    void open(const ListQuery &query, QSqlDatabase db = sharedConnection());
    // The same query again (rows written since show up), in the same order.
    void reopen();
    void close();
    bool isOpen() const { return m_open; }
    const ListQuery &query() const { return m_query; }

    // Rows of the whole list; while the count is still running, the rows read so far.
    int totalCount() const;
    bool totalsKnown() const { return m_total >= 0 && !m_provisional; }
    bool sumsKnown() const { return m_sumsKnown; }
    // The position of the last row, its page read backwards at once: before the count
    // has come the end stands where the server's estimate puts it (a little after the rows
    // read from the start while the estimate is not in yet), and moves to its estimated,
    // then its counted place (the rows held keep theirs) as each arrives. -1 when empty.
    int readLast();
    // Waits for the count of the list shown; waitForTotals for its sums as well.
    void waitForCount();
    void waitForTotals();
    QString totalOf(const QString &field) const; // footer sum of a sum column ("" when none)

    int fieldIndex(const QString &field) const; // without case; -1 when absent
    QString text(int row, const QString &field) const;
    QString text(int row, int column) const;
    bool isChecked(int row, int column) const;
    // The position of the first row (in the list's order) whose field equals the value,
    // asking the server when it is not among the rows held; -1 when there is none.
    int findRow(const QString &field, const QString &value);

    // Every row of the list in order, a page at a time, none of them kept: printing and
    // export. The callback gets the row's fields; cell texts come from cellText().
    void forEachRow(const std::function<void(const QStringList &fields)> &visit);
    QString cellText(const QStringList &fields, int column) const; // as the grid shows it
    QString rawText(const QStringList &fields, int column) const;
    bool isChecked(const QStringList &fields, int column) const;

    int sortColumn() const { return m_sortColumn; } // -1: the query's own order
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;
    // Orders the list by the column (then the key) on the server; -1 returns to the
    // query's own order. A failure keeps the rows as they are.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    static constexpr int DefaultPageSize = 256;
    void setPageSize(int rows) { m_pageSize = rows > 0 ? rows : DefaultPageSize; }
    int pageSize() const { return m_pageSize; }
    int pagesHeld() const { return int(m_pages.size()); }

    // A row's place in the order: its order value (null or not) and its key.
    struct Bound {
        QByteArray order;
        bool orderNull = false;
        QByteArray key;
    };
    // A page's rows as the server sent them: a cell becomes text when it is read, so a
    // page costs a few allocations to read and to drop instead of one per cell.
    class Rows {
    public:
        struct Row {
            const pg_result *result = nullptr;
            int at = 0;
            QString value(int field) const; // null for a null cell or no such field
            QStringList fields() const;
        };
        int size() const { return int(m_rows.size()); }
        bool isEmpty() const { return m_rows.isEmpty(); }
        const Row &operator[](int i) const { return m_rows[i]; }
        const Row &first() const { return m_rows.first(); }
        QVector<Row>::const_iterator begin() const { return m_rows.begin(); }
        QVector<Row>::const_iterator end() const { return m_rows.end(); }
        void append(std::shared_ptr<const pg_result> result); // every row of it
        void reverse();
        Rows mid(int from) const;

    private:
        std::vector<std::shared_ptr<const pg_result>> m_results;
        QVector<Row> m_rows;
    };
    struct Page {
        Rows rows;
        Bound first, last;
        bool fromEnd = false; // placed from the end of the list before it was counted
    };
    // What the count's connection sends back, in this order, each also when it failed.
    enum class Answer { Estimate, Count, Sums };
    struct Totals {
        int generation = 0;
        Answer answer = Answer::Count;
        qint64 count = -1;  // the estimate or the count; -1: it failed
        QStringList values; // the sums
    };
    struct Cancel; // how a new query stops the count of the one before

signals:
    void totalsChanged();
    void endMoved(); // the rows read from the end before the count now stand where it puts them

private:
    struct Order {
        QString field;
        bool desc = false;
        bool nullable = false;
    };
    Order currentOrder() const;
    // A page in the list's order (reverse: read backwards from `from` or the end; the
    // rows come back in the list's order either way).
    Page fetch(const ListQuery &q, const Order &o, const Bound *from, bool inclusive, bool reverse, int limit,
               int offset, QStringList *fields) const;
    const Rows::Row *row(int r) const;
    QString rawText(const Rows::Row &row, int column) const;
    int fieldOfColumn(int column) const; // -1: none
    QString shown(const QString &raw, int column) const; // a cell's stored text as shown
    int tailStart() const; // first row placed from the end, else the row count
    // Whether the rows after the bound in that direction come from one statement (so an
    // offset may skip over them).
    bool seeksInOneStep(const Order &o, const Bound &b, bool desc) const;
    void moveEnd(int count);
    Bound boundOf(const Rows::Row &row, const Order &o) const;
    void dropTail();
    const Page *load(int r);
    void place(int start, Page &&page, int near);
    void startTotals();
    void applyTotals(const Totals &t);
    void cancelTotals();
    int loadedEnd() const; // end of the rows read from the start without a gap
    QString cellFromRow(const QStringList &fields, int column) const;

    QSqlDatabase m_db;
    ListQuery m_query;
    QVector<GridColumn> m_columns;
    QVector<int> m_columnField; // column -> field index
    QStringList m_fields;
    std::map<int, Page> m_pages; // by the position of their first row
    QStringList m_sums;
    int m_total = -1;
    bool m_provisional = false; // readLast placed the end before the count (m_total a guess)
    bool m_open = false;
    bool m_more = false; // before the count: more rows after the last read
    int m_pageSize = DefaultPageSize;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_generation = 0;
    bool m_sumsKnown = false;
    QFutureWatcher<Totals> m_watcher;
    QList<QFuture<Totals>> m_running;
    std::shared_ptr<Cancel> m_cancel;
    int m_estimated = -1; // the server's guess of the length, once it has come
};

} // namespace kv::data
