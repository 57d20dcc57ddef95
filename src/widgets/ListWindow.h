#pragma once
#include <QDialog>

class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace kv::widgets {

class DataGrid;

// The base of every list window: the toolbar 增加 (F2), 修改 (F3, Enter or a double
// click on the grid), 删除 (F4), 打印 (F5), 导出 (F6), 导入 (F7), 退出 (Esc), mirrored by
// the grid's context menu with "设置显示列"; a status line with the key list; the grid,
// whose layout is restored from Grid.ini when the window opens and saved when it
// closes. A window fills in the commands it offers and adds its own widgets around
// the grid (bodyLayout() holds, left to right, whatever it inserts and the grid column).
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
    void runCommand(Command c);

    // Reads the grid layout of this window from Grid.ini (the constructor of a window
    // calls it once its columns are set).
    void restoreGridLayout();
    void saveGridLayout();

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
    QVBoxLayout *gridColumn() const { return m_gridColumn; } // above the grid: search strips
    QMenu *contextMenu() const { return m_menu; }

    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    DataGrid *m_grid;
    QToolButton *m_buttons[CommandCount];
    QAction *m_actions[CommandCount];
    QLabel *m_status;
    QHBoxLayout *m_body;
    QVBoxLayout *m_gridColumn;
    QMenu *m_menu;
    QString m_printTitle;
    bool m_layoutSaved = false;
};

} // namespace kv::widgets
