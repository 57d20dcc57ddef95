#include "data/CursorModel.h"
#include "data/DbError.h"
#include "util/Money.h"
#include "data/SqlText.h"
#include "data/TMyADOQuery.h"
#include <QSqlDriver>
#include <libpq-fe.h>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtDebug>
#include <algorithm>
#include <atomic>

namespace kv::data {

namespace {
std::atomic<int> g_cursorNo{0};

// DECLARE cannot be prepared, so it goes through libpq's extended protocol with the
// parameters sent apart from the text, as a prepared statement would.
void declareCursor(QSqlDatabase db, const QString &cursor, const QString &sql, const QVariantList &params)
{
    const QVector<sqltext::ParamRef> refs = sqltext::findParams(sql);
    QStringList names;
    QString text;
    int at = 0;
    for (const sqltext::ParamRef &r : refs) {
        int n = -1;
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(r.name, Qt::CaseInsensitive) == 0)
                n = i;
        if (n < 0) {
            names << r.name;
            n = names.size() - 1;
        }
        text += QStringView(sql).mid(at, r.pos - at);
        text += u'$' + QString::number(n + 1);
        at = r.pos + r.length;
    }
    text += QStringView(sql).mid(at);
    const QString statement = QStringLiteral("DECLARE %1 SCROLL CURSOR WITH HOLD FOR %2").arg(cursor, text);

    QVector<QByteArray> values(names.size());
    QVector<const char *> pointers(names.size(), nullptr);
    for (int i = 0; i < names.size(); ++i) {
        const QVariant v = params.value(i);
        if (v.typeId() == QMetaType::Bool)
            values[i] = v.toBool() ? "1" : "0";
        else if (v.typeId() == QMetaType::QString || !v.isNull())
            values[i] = v.toString().toUtf8(); // an empty text stays '', never NULL
        else
            continue;
        pointers[i] = values[i].constData();
    }
    const QVariant h = db.isOpen() ? db.driver()->handle() : QVariant();
    auto *conn = h.isValid() ? *static_cast<PGconn *const *>(h.data()) : nullptr;
    if (!conn)
        throw DbError(QStringLiteral("connection is not open"), sql);
    PGresult *res = PQexecParams(conn, statement.toUtf8().constData(), int(names.size()), nullptr,
                                 pointers.constData(), nullptr, nullptr, 0);
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    const QString error = ok ? QString() : serverText(QString::fromUtf8(PQresultErrorMessage(res)));
    const QString state = ok ? QString() : QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
    PQclear(res);
    if (!ok)
        throw DbError(error, sql, state);
}

bool truthy(const QString &s)
{
    const QString t = s.trimmed().toLower();
    return t == u"1" || t == u"true" || t == u"t" || t == u"-1";
}

// Orders two cells by the column's kind; empty cells first.
int compareCells(const QString &a, const QString &b, GridColumn::Kind kind)
{
    switch (kind) {
    case GridColumn::Money:
    case GridColumn::Number: {
        const Money x = Money::fromText(a), y = Money::fromText(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case GridColumn::Check:
        return int(truthy(a)) - int(truthy(b));
    case GridColumn::Text:
        break;
    }
    return a.compare(b);
}
} // namespace

CursorModel::CursorModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_cursor = QStringLiteral("kv_list_%1").arg(++g_cursorNo);
}

CursorModel::~CursorModel()
{
    closeCursor();
}

void CursorModel::setColumns(const QVector<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_columnField.fill(-1, m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        m_columnField[c] = fieldIndex(m_columns[c].field);
    endResetModel();
}

int CursorModel::columnOf(const QString &field) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int CursorModel::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void CursorModel::closeCursor()
{
    if (m_open && m_db.isOpen()) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("CLOSE ") + m_cursor); // gone already when the connection was reset
    }
    m_open = false;
    m_more = false;
}

void CursorModel::close()
{
    beginResetModel();
    closeCursor();
    m_rows.clear();
    m_fields.clear();
    m_sums.clear();
    m_total = 0;
    m_columnField.fill(-1, m_columns.size());
    endResetModel();
}

void CursorModel::open(const QString &sql, const QVariantList &params, QSqlDatabase db)
{
    close();
    m_db = db;
    auto bindInto = [&](TMyADOQuery &q) {
        const QStringList names = q.paramNames();
        for (int i = 0; i < names.size() && i < params.size(); ++i)
            q.setParam(names[i], params[i]);
    };
    declareCursor(db, m_cursor, sql, params);
    m_open = true;

    try {
        QSqlQuery q(db);
        const QString moveAll = QStringLiteral("MOVE FORWARD ALL IN ") + m_cursor;
        if (!q.exec(moveAll))
            throw DbError::from(q.lastError(), moveAll);
        m_total = q.numRowsAffected();
        const QString rewind = QStringLiteral("MOVE ABSOLUTE 0 IN ") + m_cursor;
        if (!q.exec(rewind))
            throw DbError::from(q.lastError(), rewind);

        QStringList sumFields;
        for (const GridColumn &c : m_columns)
            if (c.sum)
                sumFields << QStringLiteral("coalesce(sum(%1),0)::text").arg(c.field);
        if (!sumFields.isEmpty()) {
            TMyADOQuery sums(db);
            sums.setSql(QStringLiteral("select %1 from (%2) kv_list").arg(sumFields.join(u','), sql));
            bindInto(sums);
            sums.Open();
            for (int i = 0; i < sums.FieldCount(); ++i)
                m_sums << sums.Fields(i).AsString();
        }
    } catch (...) {
        closeCursor();
        throw;
    }

    beginResetModel();
    m_more = true;
    fetchBatch(BatchSize);
    endResetModel();
}

bool CursorModel::fetchBatch(int count)
{
    if (!m_open || !m_more)
        return false;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    const QString fetch = count > 0 ? QStringLiteral("FETCH FORWARD %1 FROM %2").arg(count).arg(m_cursor)
                                    : QStringLiteral("FETCH FORWARD ALL FROM ") + m_cursor;
    if (!q.exec(fetch)) {
        // The cursor went with its connection: the list keeps what it has read.
        qWarning() << "list cursor:" << q.lastError().text();
        m_more = false;
        return false;
    }
    if (m_fields.isEmpty()) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            m_fields << rec.fieldName(i);
        for (int c = 0; c < m_columns.size(); ++c)
            m_columnField[c] = fieldIndex(m_columns[c].field);
    }
    const int width = m_fields.size();
    int got = 0;
    while (q.next()) {
        QStringList row;
        row.reserve(width);
        for (int i = 0; i < width; ++i) {
            const QVariant v = q.value(i);
            row << (v.isNull() ? QString() : v.toString());
        }
        m_rows.append(std::move(row));
        ++got;
    }
    if (count <= 0 || got < count || m_rows.size() >= m_total)
        m_more = false;
    return got > 0;
}

void CursorModel::fetchAll()
{
    if (!canFetchMore())
        return;
    const int first = m_rows.size();
    const int expected = m_total - first;
    if (expected <= 0) {
        m_more = false;
        return;
    }
    beginInsertRows({}, first, first + expected - 1);
    fetchBatch(0);
    // Rows appended must match what was announced.
    if (m_rows.size() != first + expected)
        m_rows.resize(first + expected);
    endInsertRows();
}

bool CursorModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_open && m_more;
}

void CursorModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const int first = m_rows.size();
    const int count = std::min(BatchSize, m_total - first);
    if (count <= 0) {
        m_more = false;
        return;
    }
    beginInsertRows({}, first, first + count - 1);
    fetchBatch(count);
    if (m_rows.size() != first + count)
        m_rows.resize(first + count);
    endInsertRows();
}

QString CursorModel::totalOf(const QString &field) const
{
    int n = 0;
    for (const GridColumn &c : m_columns) {
        if (!c.sum)
            continue;
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return n < m_sums.size() ? m_sums[n] : QString();
        ++n;
    }
    return {};
}

QString CursorModel::text(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (row < 0 || row >= m_rows.size() || f < 0 || f >= m_rows[row].size())
        return {};
    return m_rows[row][f];
}

QString CursorModel::text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columnField.size())
        return {};
    const int f = m_columnField[column];
    return f < 0 || f >= m_rows[row].size() ? QString() : m_rows[row][f];
}

bool CursorModel::isChecked(int row, int column) const
{
    return truthy(text(row, column));
}

int CursorModel::findRow(const QString &field, const QString &value)
{
    const int f = fieldIndex(field);
    if (f < 0)
        return -1;
    for (int r = 0;; ++r) {
        if (r >= m_rows.size()) {
            if (!canFetchMore())
                return -1;
            fetchMore();
            if (r >= m_rows.size())
                return -1;
        }
        if (m_rows[r].value(f) == value)
            return r;
    }
}

int CursorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int CursorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

QVariant CursorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const GridColumn &c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const QString s = text(index.row(), index.column());
        if (c.kind == GridColumn::Check)
            return {};
        if (c.kind == GridColumn::Money)
            return s.isNull() ? QString() : Money::fromText(s).toString(2);
        return s;
    }
    case Qt::CheckStateRole:
        if (c.kind == GridColumn::Check)
            return isChecked(index.row(), index.column()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (c.kind == GridColumn::Money || c.kind == GridColumn::Number)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (c.kind == GridColumn::Check)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CursorModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].caption;
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags CursorModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable; // read-only, check boxes too
}

void CursorModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    fetchAll();
    const int f = m_columnField[column];
    if (f < 0)
        return;
    const GridColumn::Kind kind = m_columns[column].kind;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QVector<int> order_(m_rows.size());
    for (int i = 0; i < order_.size(); ++i)
        order_[i] = i;
    // Stable, so sorting by one column and then another keeps the first as a tie-break.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const int c = compareCells(m_rows[a].value(f), m_rows[b].value(f), kind);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QVector<QStringList> sorted;
    sorted.reserve(m_rows.size());
    QVector<int> newPos(m_rows.size());
    for (int i = 0; i < order_.size(); ++i) {
        sorted.append(std::move(m_rows[order_[i]]));
        newPos[order_[i]] = i;
    }
    m_rows = std::move(sorted);
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after << index(newPos.value(i.row()), i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace kv::data
