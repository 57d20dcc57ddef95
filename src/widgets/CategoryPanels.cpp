/*
 * Two category widgets built on the tree functions of CategoryTree. The panel loads a catalogue's
 * category table into a tree and adds, renames and deletes categories through it. The picker shows
 * a copy of such a tree in a floating frame and keeps the chosen node's name and code. The panel's
 * m_renaming flag silences its itemChanged handler while code sets node texts or records, so only
 * an operator's edit becomes a rename. A new node is opened for editing, so its first name is
 * saved as a rename.
 */
#include "widgets/CategoryPanels.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "widgets/RunSave.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv::widgets {

using namespace kv::data;

namespace {
const QString kInfo = QStringLiteral("信息提示");

// Edit triggers are off, so a click never starts editing; editors open only through editItem,
// which works on the editable nodes makeNode creates.
QTreeWidget *makeTree(QWidget *parent)
{
    auto *t = new QTreeWidget(parent);
    t->setObjectName(QStringLiteral("TreeView1"));
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}
} // namespace

CategoryTreePanel::CategoryTreePanel(CategoryTable table, std::function<int(const QString &)> itemCount, QWidget *parent)
    : QWidget(parent), m_table(table), m_itemCount(std::move(itemCount))
{
    setObjectName(QStringLiteral("CategoryPanel"));
    m_tree = makeTree(this);
    auto *add = new QToolButton(this);
    add->setObjectName(QStringLiteral("TreeAddButton"));
    add->setText(QStringLiteral("增加"));
    auto *edit = new QToolButton(this);
    edit->setObjectName(QStringLiteral("TreeEditButton"));
    edit->setText(QStringLiteral("修改"));
    auto *del = new QToolButton(this);
    del->setObjectName(QStringLiteral("TreeDeleteButton"));
    del->setText(QStringLiteral("删除"));
    connect(add, &QToolButton::clicked, this, &CategoryTreePanel::addCategory);
    connect(edit, &QToolButton::clicked, this, &CategoryTreePanel::editCategory);
    connect(del, &QToolButton::clicked, this, &CategoryTreePanel::deleteCategory);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("TreeMenu"));
    m_menu->addAction(QStringLiteral("增加子类型"), this, &CategoryTreePanel::addCategory);
    m_menu->addAction(QStringLiteral("修改类型"), this, &CategoryTreePanel::editCategory);
    m_menu->addAction(QStringLiteral("删除类型"), this, &CategoryTreePanel::deleteCategory);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request's position is in the viewport's coordinates, so it is mapped from the viewport,
    // not from the tree, before the menu pops up.
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->popup(m_tree->viewport()->mapToGlobal(p)); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur) {
        if (cur)
            emit nodeSelected(cur);
    });
    // itemChanged fires for any change to a node's data, not only a typed name. That is why every
    // path that sets texts or records raises m_renaming first.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { itemEdited(item); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(del);
    buttons->addStretch();
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(buttons);
    lay->addWidget(m_tree, 1);
}

// Delegates with the Product_Lb table and no item count: until setTable is called, the delete
// skips its item check.
CategoryTreePanel::CategoryTreePanel(QWidget *parent) : CategoryTreePanel(CategoryTable::Product_Lb, {}, parent) {}

void CategoryTreePanel::setTable(CategoryTable table, std::function<int(const QString &)> itemCount)
{
    m_table = table;
    m_itemCount = std::move(itemCount);
}

// Only DbError is caught. Because loadCategoryTree reads the rows before it clears the tree, a
// failed read leaves the tree as it was.
void reloadShown(CategoryTreePanel *panel)
{
    try {
        panel->reload();
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, panel->window());
    }
}

void CategoryTreePanel::reload()
{
    m_renaming = true; // loading sets texts; no rename
    loadCategoryTree(m_table, m_tree);
    m_renaming = false;
    if (m_tree->topLevelItemCount() > 0)
        m_tree->topLevelItem(0)->setExpanded(true);
}

QTreeWidgetItem *CategoryTreePanel::selectedNode() const
{
    return m_tree->currentItem();
}

bool CategoryTreePanel::isTopNode(const QTreeWidgetItem *node) const
{
    return node && nodeData(node).Child_Num == QLatin1String(TopCategoryCode);
}

void CategoryTreePanel::addCategory()
{
    if (m_tree->topLevelItemCount() == 0) {
        ui::message(QStringLiteral("请先添加根类型!"), kInfo, ui::Icon::Information, this);
        return;
    }
    QTreeWidgetItem *parent = selectedNode() ? selectedNode() : m_tree->topLevelItem(0);
    QTreeWidgetItem *node = nullptr;
    // Raised around the add because makeNode's setText and setData would otherwise reach
    // itemEdited as a rename of the new node.
    m_renaming = true;
    const bool ok = AddChildCategory(m_table, nodeData(parent).Child_Num, node, m_tree, parent);
    m_renaming = false;
    if (!ok) {
        ui::message(QStringLiteral("添加类型失败!"), kInfo, ui::Icon::Information, this);
        return;
    }
    // The new node is shown, made current and opened for editing; the name typed there is then
    // saved by itemEdited as an ordinary rename.
    parent->setExpanded(true);
    m_tree->setCurrentItem(node);
    m_tree->editItem(node, 0);
}

void CategoryTreePanel::editCategory()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node || isTopNode(node))
        return;
    m_tree->editItem(node, 0);
}

void CategoryTreePanel::itemEdited(QTreeWidgetItem *item)
{
    // Also ignores the setData and setText that RenameCategory and the revert below perform, since
    // m_renaming is raised around them.
    if (m_renaming || !item)
        return;
    const TTree_NodeDate d = nodeData(item);
    const QString text = item->text(0);
    if (text == d.NoteName)
        return;
    m_renaming = true;
    // The top node short-circuits before runSave and so always takes the revert below. A blank
    // name and a failed table update are refused inside the save.
    const bool done = !isTopNode(item) && runSave([&](data::Tx &) {
        if (text.trimmed().isEmpty())
            throw SaveRefused(QStringLiteral("类型名称不能为空！"), kInfo);
        if (!RenameCategory(item, text, m_table))
            throw SaveRefused(QStringLiteral("修改类型失败!"), kInfo);
    }, this);
    // Puts the stored name back whenever the rename did not go through; m_renaming is still up, so
    // this setText is not taken as another edit.
    if (!done)
        item->setText(0, d.NoteName);
    m_renaming = false;
    if (done)
        emit renamed(item);
}

void CategoryTreePanel::deleteCategory()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    const TTree_NodeDate d = nodeData(node);
    // Checked before the question, and again with the delete.
    const auto check = [&](data::Tx &) {
        // Children count both on screen and in the table, so rows the tree did not load still
        // block the delete; only a leaf category can be deleted.
        if (node->childCount() > 0 || childCategoryCount(m_table, d.Child_Num) > 0)
            throw SaveRefused(QStringLiteral("该类型下有子类型不能删除!"), kInfo);
        // Without an item-count function, as with the form constructor before setTable, items are
        // not checked.
        if (m_itemCount && m_itemCount(d.Child_Num) > 0)
            throw SaveRefused(QStringLiteral("该类型下有项目，不能删除！"), ui::InfoCaption);
    };
    if (!runSave(check, this))
        return;
    if (!ui::ask(QStringLiteral("是否要删除该类型?"), ui::HintCaption, false, this))
        return;
    // The check runs again in the same save as the delete, so a child or item added while the
    // question was open still blocks it. The tree node is destroyed only when this save reports
    // success.
    if (runSave([&](data::Tx &tx) {
            check(tx);
            DeleteCategoryRow(m_table, d.ID);
        }, this))
        delete node;
}

CategoryPicker::CategoryPicker(QWidget *parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_edit->setReadOnly(true);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("PickButton"));
    m_button->setText(QStringLiteral(">"));
    connect(m_button, &QToolButton::clicked, this, &CategoryPicker::openPanel);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_edit, 1);
    lay->addWidget(m_button);
    setFocusProxy(m_edit);

    // The panel floats over the editor's window, below the field.
    m_panel = new QFrame(parent ? parent->window() : this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setFrameShape(QFrame::Box);
    m_panel->setAutoFillBackground(true);
    m_tree = makeTree(m_panel);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *i) {
        if (take(i))
            m_panel->hide();
    });
    auto *ok = new QPushButton(QStringLiteral("确定"), m_panel);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setAutoDefault(false);
    auto *no = new QPushButton(QStringLiteral("取消"), m_panel);
    no->setObjectName(QStringLiteral("CancelButton"));
    no->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CategoryPicker::confirm);
    connect(no, &QPushButton::clicked, this, &CategoryPicker::cancel);
    auto *pl = new QVBoxLayout(m_panel);
    pl->addWidget(m_tree, 1);
    auto *pb = new QHBoxLayout;
    pb->addStretch();
    pb->addWidget(ok);
    pb->addWidget(no);
    pl->addLayout(pb);
    m_panel->resize(240, 280);
    m_panel->hide();
}

void CategoryPicker::copyTree(const QTreeWidget *from)
{
    copyCategoryTree(from, m_tree);
}

void CategoryPicker::setCategory(const QString &text, const QString &code)
{
    m_edit->setText(text);
    m_code = code;
}

QString CategoryPicker::categoryText() const
{
    return m_edit->text();
}

bool CategoryPicker::take(QTreeWidgetItem *node)
{
    // The top node is told by its code, as in CategoryTreePanel::isTopNode, so a renamed top node
    // still cannot be chosen. Because take refuses it, double-clicking it or confirming it leaves
    // the panel open.
    if (!node || nodeData(node).Child_Num == QLatin1String(TopCategoryCode))
        return false;
    setCategory(node->text(0), nodeData(node).Child_Num);
    emit chosen();
    return true;
}

void CategoryPicker::openPanel()
{
    // Matching is by name, so with duplicate names the first in tree order becomes current. With
    // an empty name or no match, the first top node is expanded and made current.
    QTreeWidgetItem *found = m_edit->text().isEmpty() ? nullptr : findCategoryNode(m_tree, m_edit->text());
    if (found) {
        m_tree->setCurrentItem(found);
    } else if (m_tree->topLevelItemCount() > 0) {
        m_tree->topLevelItem(0)->setExpanded(true);
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    }
    // The host is the window the panel was created on, or the picker itself when it has no parent.
    // The picker's bottom-left corner mapped into the host places the panel below the field: a
    // 24-pixel-high picker at (100, 50) puts it at (100, 74).
    QWidget *host = m_panel->parentWidget();
    const QPoint below = mapTo(host, QPoint(0, height()));
    m_panel->move(below);
    m_panel->raise();
    m_panel->show();
    m_tree->setFocus();
}

void CategoryPicker::confirm()
{
    if (take(m_tree->currentItem()))
        m_panel->hide();
}

void CategoryPicker::cancel()
{
    m_panel->hide();
}

} // namespace kv::widgets
