#pragma once
#include "data/ListSql.h"
#include "data/Tx.h"
#include <QDialog>
#include <QString>
#include <functional>
#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace kv::widgets {

class DataGrid;
class EditorDialog;

// The base of every list window: the toolbar 增加 (F2), 修改 (F3, Enter or a double
// click on the grid), 删除 (F4), 打印 (F5), 导出 (F6), 导入 (F7), 退出 (Esc), mirrored by
// the grid's context menu with "设置显示列"; a status line with the key list; the grid,
// whose layout is restored from Grid.ini when the window opens and saved when it
// closes. A window fills in the commands it offers and adds its own widgets around
// the grid (bodyLayout() holds, left to right, whatever it inserts and the grid column),
// or hands its form's body with its own grid "DBGridEh1" to setBody().
//
// A concrete list is its query, its columns and its store: it shows a ListQuery with
// showQuery(), and its add, edit and delete handlers call reopen(),
// reopenAndLocate(), editCurrent() and deleteCurrent().
class ListWindow : public QDialog {
    Q_OBJECT
public:
    enum Command { Add, Edit, Delete, Print, Export, Import, CommandCount };

    // name: the window's object name, also its Grid.ini section ("F_B_Product").
    ListWindow(const QString &name, const QString &title, QWidget *parent = nullptr);
    ~ListWindow() override;

    DataGrid *grid() const { return m_grid; }
    QToolButton *button(Command c) const { return m_buttons[c]; }
    QLabel *statusLabel() const { return m_status; }
    void setCommandEnabled(Command c, bool enabled);
    // Commands a window does not offer: no button, no menu entry, no key.
    void hideCommands(std::initializer_list<Command> commands);
    // A list whose keys or menu texts differ from the others'.
    void setCommandKey(Command c, Qt::Key key) { m_keys[c] = key; }
    QAction *action(Command c) const { return m_actions[c]; }
    void runCommand(Command c);

    // Reads the grid layout of this window from Grid.ini (the constructor of a window
    // calls it once its columns are set).
    void restoreGridLayout();
    void saveGridLayout();

    // Shows the query. A failing query says why and keeps the rows shown; true when
    // the new rows are shown.
    bool showQuery(const data::ListQuery &query);
    // The query shown, again (in the order the operator chose), on its first row.
    bool reopen();
    // Reopens and moves to the first row whose field holds the value (the first row
    // when none does).
    bool reopenAndLocate(const QString &field, const QString &value);

public slots:
    virtual void addItem() {}
    virtual void editItem() {}
    virtual void deleteItem() {}
    virtual void printItems();  // the grid under printTitle()
    virtual void exportItems(); // the grid to a spreadsheet
    virtual void importItems() {}
    void chooseColumns();

protected:
    void setPrintTitle(const QString &title) { m_printTitle = title; }
    void setKeysText(const QString &text);
    QHBoxLayout *bodyLayout() const { return m_body; }
    // Above the default grid: search strips. None once setBody() brought the form's own grid.
    QVBoxLayout *gridColumn() const { return m_gridColumn; }
    QMenu *contextMenu() const { return m_menu; }
    // The window's form body (its own widgets and the grid "DBGridEh1", which takes the
    // place of the default one) beside or around which the toolbar and status line sit.
    void setBody(QWidget *body);

    // Nothing on an empty list. `edit` opens the editor on the current row and answers
    // whether it saved; then the list is reopened on that row (found by the query's key).
    void editCurrent(const std::function<bool()> &edit);
    // Runs an add dialog that may save several items ("保存后继续添加"): the list follows
    // each save, and after the dialog its last row, the newest, is current.
    template <class Dialog> void addThrough(Dialog &dlg)
    {
        dlg.onSavedAndContinued = [this](const QString &) { reopen(); };
        if (prepareShown(dlg) && (execShown(dlg) == QDialog::Accepted || dlg.savedCount() > 0))
            reopenOnLast();
    }
    // Nothing on an empty list. Asks the question under "系统提示" (No by default); then
    // one save runs the usage test, whose answer is the refusal shown under "系统提示"
    // (empty: not in use; no test when the store's removal refuses by itself), and the
    // removal; after it the list is reopened near the deleted row. True when removed.
    bool deleteCurrent(const QString &question, const std::function<QString()> &inUse,
                       const std::function<void(data::Tx &)> &remove);

    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    bool prepareShown(EditorDialog &dlg); // load() under the wait cursor
    int execShown(QDialog &dlg);
    void reopenOnLast();
    void wireGrid();
    DataGrid *m_grid;
    QToolButton *m_buttons[CommandCount];
    QAction *m_actions[CommandCount];
    Qt::Key m_keys[CommandCount];
    QLabel *m_status;
    QHBoxLayout *m_body;
    QVBoxLayout *m_gridColumn;
    QMenu *m_menu;
    QString m_printTitle;
    bool m_layoutSaved = false;
};

} // namespace kv::widgets
