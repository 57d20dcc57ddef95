#pragma once
#include "data/CursorModel.h"
#include <QHash>
#include <QWidget>

class QLabel;
class QScrollBar;
class QTableView;

namespace kv { class IniFile; }

namespace kv::widgets {

using data::CursorModel;
using data::GridColumn;
class RowWindow;

// The data grid of every list window: a read-only table over a CursorModel that
// selects whole rows and orders the list by a click on a column title, with a footer
// showing "记录数：" and the row count (and the totals of sum columns). The column layout (order,
// widths, visibility) is kept in Grid.ini under the window's object name. Rows are
// the list's own: the view holds a window of them (see RowWindow) and scrolls by a bar
// of the grid's over all of them.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setColumns(const QVector<GridColumn> &columns);
    // Runs the list query and selects its first row; errors throw DbError and leave
    // the previous rows in place.
    void open(const data::ListQuery &query);
    // The query shown, again, in the order the operator chose.
    void reopen();
    void close();

    QTableView *view() const { return m_view; }
    CursorModel *model() const { return m_model; }
    RowWindow *rowWindow() const { return m_window; }
    // The list's row of an index of the view; -1 for none.
    int rowOf(const QModelIndex &viewIndex) const;
    QLabel *footer() const { return m_footer; }

    bool isEmpty() const { return m_model->rowCount() == 0; }
    int currentRow() const;
    QString currentText(const QString &field) const;
    void selectRow(int row);
    // Moves to the first row whose field holds the value; false when none does.
    bool locate(const QString &field, const QString &value);
    void selectLast(); // reads the last page at once, counted or not
    // One row up (-1) or down (1), as Up and Down typed in a search field do; false at
    // either end.
    bool step(int delta);

    // The check column of this field takes clicks (and Space on its cell): the grid
    // stays read-only and reports the wish as checkClicked; the owner stores the mark
    // and reopens the list.
    void setClickableCheck(const QString &field);

    // Columns shown, as logical indexes in the order the operator sees them.
    QList<int> visibleColumns() const;
    QString columnCaption(int column) const;
    bool isColumnVisible(int column) const;
    void setColumnVisible(int column, bool visible);

    // Columns this operator may not see (costs, without the right to see them): hidden,
    // never shown again by the column chooser, setColumnVisible or a stored layout, and
    // so left out of print and export; their footer sums are left out too. The layout
    // saved keeps what the stored one said of them, so others on the desk keep theirs.
    // Call after setColumns.
    void withholdColumns(const QStringList &fields);
    bool isColumnWithheld(int column) const { return m_withheld.contains(column); }

    // The layout as one line: "field:width:visible;" per column in view order.
    QString layoutText() const;
    void applyLayout(const QString &text);
    void saveLayout(IniFile &ini, const QString &section) const;
    void restoreLayout(const IniFile &ini, const QString &section);

signals:
    void rowActivated(int row); // double click or Enter
    void checkClicked(int row, bool checked); // checked: the state asked for

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateFooter();
    int rowsOnScreen() const;
    // The grid's bar over all the rows of the list, in place of the view's own.
    void syncBar();
    void barMoved(int top);
    void keepWindowAhead(); // the window moves before the view reaches its edge
    void showHeldRow();     // the operator's row marked again when the window holds it
    int firstVisibleColumn() const; // where the current index of a row stands
    bool m_syncing = false;
    bool m_aheadQueued = false;
    void clickCheck(const QModelIndex &index);
    int m_clickableCheck = -1;
    QString m_clickableField;
    struct Withheld {
        bool shown; // in the stored layout
        int width;
    };
    QHash<int, Withheld> m_withheld;
    QTableView *m_view;
    CursorModel *m_model;
    RowWindow *m_window;
    QScrollBar *m_bar;
    QLabel *m_footer;
};

// Shows the query in the grid under the hourglass; a failing query says why under
// "系统信息" and keeps the rows shown. True when the new rows are shown.
bool showList(DataGrid &grid, const data::ListQuery &query, QWidget *parent);

} // namespace kv::widgets
