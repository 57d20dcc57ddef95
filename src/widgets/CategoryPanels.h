#pragma once
#include "widgets/CategoryTree.h"
#include <QWidget>
#include <functional>

class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv::widgets {

using data::CategoryTable;

// The category tree of a catalogue list with its commands 增加 / "增加子类型", 修改 /
// "修改类型" and 删除 / "删除类型" (buttons above the tree and its context menu).
class CategoryTreePanel;
// reload() for a window being opened: a failure is shown, and the window opens with
// what it has.
void reloadShown(CategoryTreePanel *panel);

class CategoryTreePanel : public QWidget {
    Q_OBJECT
public:
    // itemCount: how many items carry a category code (the delete refuses when any do).
    CategoryTreePanel(CategoryTable table, std::function<int(const QString &code)> itemCount, QWidget *parent = nullptr);
    // For forms: the table is set before the first reload.
    explicit CategoryTreePanel(QWidget *parent = nullptr);
    void setTable(CategoryTable table, std::function<int(const QString &code)> itemCount);

    QTreeWidget *tree() const { return m_tree; }
    // Loads the whole table and expands the first node; errors throw DbError.
    void reload();
    QTreeWidgetItem *selectedNode() const;
    bool isTopNode(const QTreeWidgetItem *node) const;

public slots:
    void addCategory();
    void editCategory();
    void deleteCategory();

signals:
    void nodeSelected(QTreeWidgetItem *node);
    // A category took a new name (lists that show the names reread them).
    void renamed(QTreeWidgetItem *node);

private:
    void itemEdited(QTreeWidgetItem *item);
    CategoryTable m_table;
    std::function<int(const QString &)> m_itemCount;
    QTreeWidget *m_tree;
    QMenu *m_menu;
    bool m_renaming = false;
};

// The category field of an editor: the category name, and a button ">" that opens a
// panel with a copy of the list's tree. The top node (told by its code, whatever its
// name) cannot be chosen; the editor stores the code, not the name.
class CategoryPicker : public QWidget {
    Q_OBJECT
public:
    explicit CategoryPicker(QWidget *parent = nullptr);

    void copyTree(const QTreeWidget *from);
    void setCategory(const QString &text, const QString &code);
    QString categoryText() const;
    QString categoryCode() const { return m_code; }
    QLineEdit *edit() const { return m_edit; }
    QTreeWidget *tree() const { return m_tree; }
    QFrame *panel() const { return m_panel; }
    // Takes a node as the choice; false (and nothing changes) for the top node.
    bool take(QTreeWidgetItem *node);

public slots:
    void openPanel();
    void confirm(); // "确定"
    void cancel();  // "取消"

signals:
    void chosen();

private:
    QString m_code;
    QLineEdit *m_edit;
    QToolButton *m_button;
    QFrame *m_panel;
    QTreeWidget *m_tree;
};

} // namespace kv::widgets
