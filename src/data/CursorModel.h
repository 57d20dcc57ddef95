#pragma once
#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace kv::data {

// One column of a list grid: the query's field it shows and how.
struct GridColumn {
    enum Kind { Text, Money, Number, Check };
    QString field;
    QString caption;
    Kind kind = Text;
    int width = 90;
    bool visible = true;
    bool sum = false; // the footer shows the total of the whole list
};

// The rows of a list, read through a server-side cursor as the view scrolls to them,
// so a list of any length opens at once. The statement is declared WITH HOLD: it is
// read in full on the server when it is opened and then needs no open transaction.
// Every field of the query is kept, also those no column shows.
class CursorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CursorModel(QObject *parent = nullptr);
    ~CursorModel() override;

    void setColumns(const QVector<GridColumn> &columns);
    const QVector<GridColumn> &columns() const { return m_columns; }
    int columnOf(const QString &field) const; // -1 when no column shows it

    // Runs the select with its parameters (":v0"… in text order); errors throw DbError
    // and leave the model empty.
    void open(const QString &sql, const QVariantList &params = {},
              QSqlDatabase db = QSqlDatabase::database(QStringLiteral("ADOConnection1"), false));
    void close();
    bool isOpen() const { return m_open; }

    int totalCount() const { return m_total; }   // rows of the whole list
    QString totalOf(const QString &field) const; // footer sum of a sum column ("" when none)
    int loadedCount() const { return m_rows.size(); }
    void fetchAll();

    int fieldIndex(const QString &field) const; // without case; -1 when absent
    QString text(int row, const QString &field) const;
    QString text(int row, int column) const;
    bool isChecked(int row, int column) const;
    // First row whose field equals the value, reading further rows as needed; -1.
    int findRow(const QString &field, const QString &value);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;
    // Sorts the rows the list holds (reading them all first); never queries again.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    static constexpr int BatchSize = 256;

private:
    bool fetchBatch(int count);
    void closeCursor();
    QSqlDatabase m_db;
    QString m_cursor;
    QVector<GridColumn> m_columns;
    QVector<int> m_columnField; // column -> field index
    QStringList m_fields;
    QVector<QStringList> m_rows;
    QStringList m_sums;
    int m_total = 0;
    bool m_open = false;
    bool m_more = false;
};

} // namespace kv::data
