#include "data/CategoryTree.h"
#include "data/CheckLock.h"
#include "data/DbError.h"
#include "data/TRmoHelper.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace kv::data {

namespace {
constexpr int RecordRole = Qt::UserRole + 1;

TTree_NodeDate &current()
{
    static TTree_NodeDate d;
    return d;
}

QTreeWidgetItem *makeNode(const TTree_NodeDate &d, QTreeWidgetItem *parent, QTreeWidget *tree)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, d.NoteName);
    item->setData(0, Qt::UserRole, d.Child_Num); // the code TDM::GetString reads
    item->setData(0, RecordRole, QVariant::fromValue(d));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    current() = d;
    return item;
}

void loadBelow(const QString &parentCode, QTreeWidgetItem *parentNode, const QVector<CategoryRow> &source,
               QTreeWidget *tree, QSet<QString> &expanded)
{
    if (expanded.contains(parentCode))
        return;
    expanded.insert(parentCode);
    for (const CategoryRow &r : source) {
        if (r.Father_Num.trimmed() != parentCode)
            continue;
        TTree_NodeDate d;
        d.ID = r.ID;
        d.Child_Num = r.Child_Num.trimmed();
        d.NoteName = r.NoteName.trimmed();
        d.Folder = r.Folder;
        d.FileType = r.FileType;
        QTreeWidgetItem *node = makeNode(d, parentNode, tree);
        loadBelow(d.Child_Num, node, source, tree, expanded);
    }
}

int maxId(CategoryTable table, QSqlDatabase db)
{
    TMyADOQuery q(db);
    q.setSql(QStringLiteral("select max(ID) from ") + tableName(table));
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

QTreeWidgetItem *copyNode(const QTreeWidgetItem *from)
{
    auto *to = new QTreeWidgetItem;
    to->setText(0, from->text(0));
    to->setData(0, Qt::UserRole, from->data(0, Qt::UserRole));
    to->setData(0, RecordRole, from->data(0, RecordRole));
    to->setFlags(from->flags());
    for (int i = 0; i < from->childCount(); ++i)
        to->addChild(copyNode(from->child(i)));
    return to;
}

bool addCategory(CategoryTable table, const QString *parentCode, QTreeWidgetItem *&newNode, QTreeWidget *tree,
                 QTreeWidgetItem *parentNode)
{
    newNode = nullptr;
    try {
        const TTree_NodeDate d = insertCategoryRow(table, parentCode ? *parentCode : QString(), sharedConnection());
        newNode = makeNode(d, parentCode ? parentNode : nullptr, tree);
        return true;
    } catch (const DbError &) {
        return false;
    }
}
} // namespace

TTree_NodeDate insertCategoryRow(CategoryTable table, const QString &parentCode, QSqlDatabase db)
{
    const QString name = tableName(table);
    // The data module's helper when it owns this connection, so a save already open on it
    // is refused rather than committed from here.
    TRmoHelper own;
    TRmoHelper *helper = TRmoHelper::global();
    if (!helper || !helper->isLocal() || helper->connection().connectionName() != db.connectionName()) {
        own.setConnection(db);
        helper = &own;
    }
    TransactionGuard tx(*helper);
    // The next code is the largest ID plus one: read and used under the lock, so desks
    // adding at the same moment get codes one after another.
    lockCheck(table == CategoryTable::Product_Lb ? CheckLock::ProductCategory : CheckLock::ServiceCategory, db);
    TTree_NodeDate d;
    d.ID = maxId(table, db) + 1;
    d.Child_Num = QStringLiteral("%1").arg(d.ID, 8, 10, QLatin1Char('0'));
    d.NoteName = QStringLiteral("新类型");
    d.Folder = true;
    TMyADOQuery q(db);
    if (!parentCode.isEmpty()) {
        q.setSql(QStringLiteral("insert into %1 (Father_Num, Child_Num, NoteName, Folder, FileType, %1) "
                                "values (:v0, :v1, :v2, 0, 0, :v3) returning ID").arg(name));
        q.setParams({parentCode, d.Child_Num, d.NoteName, d.Child_Num});
    } else {
        q.setSql(QStringLiteral("insert into %1 (Father_Num, Child_Num, NoteName, Folder, FileType) "
                                "values (:v0, :v1, :v2, 0, 0) returning ID").arg(name));
        q.setParams({QStringLiteral("0"), d.Child_Num, d.NoteName});
    }
    q.Open();
    if (!q.Eof())
        d.ID = q.Fields(0).AsInteger();
    tx.commit();
    return d;
}

QString tableName(CategoryTable table)
{
    switch (table) {
    case CategoryTable::Product_Lb: return QStringLiteral("Product_Lb");
    case CategoryTable::Services_Lb: return QStringLiteral("Services_Lb");
    }
    Q_UNREACHABLE();
}

TTree_NodeDate nodeData(const QTreeWidgetItem *node)
{
    return node ? node->data(0, RecordRole).value<TTree_NodeDate>() : TTree_NodeDate{};
}

const TTree_NodeDate &CurrentTreeNodeData()
{
    return current();
}

QVector<CategoryRow> readCategoryRows(CategoryTable table)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select ID, Father_Num, Child_Num, NoteName, Folder, FileType from %1 order by ID")
                 .arg(tableName(table)));
    q.Open();
    QVector<CategoryRow> rows;
    for (; !q.Eof(); q.Next())
        rows.append({q.Fields(0).AsInteger(), q.Fields(1).AsString(), q.Fields(2).AsString(), q.Fields(3).AsString(),
                     q.Fields(4).AsBoolean(), q.Fields(5).AsInteger()});
    return rows;
}

void LoadCategoryTree(const QString &parentCode, QTreeWidgetItem *parentNode, const QVector<CategoryRow> &source,
                      QTreeWidget *tree)
{
    tree->setUpdatesEnabled(false);
    QSet<QString> expanded;
    loadBelow(parentCode, parentNode, source, tree, expanded);
    tree->setUpdatesEnabled(true);
}

void loadCategoryTree(CategoryTable table, QTreeWidget *tree)
{
    const QVector<CategoryRow> rows = readCategoryRows(table);
    tree->clear();
    LoadCategoryTree(QStringLiteral("0"), nullptr, rows, tree);
}

void copyCategoryTree(const QTreeWidget *from, QTreeWidget *to)
{
    to->clear();
    for (int i = 0; i < from->topLevelItemCount(); ++i)
        to->addTopLevelItem(copyNode(from->topLevelItem(i)));
}

bool AddRootCategory(CategoryTable table, QTreeWidgetItem *&newNode, QTreeWidget *tree)
{
    return addCategory(table, nullptr, newNode, tree, nullptr);
}

bool AddChildCategory(CategoryTable table, const QString &parentCode, QTreeWidgetItem *&newNode, QTreeWidget *tree,
                      QTreeWidgetItem *parentNode)
{
    return addCategory(table, &parentCode, newNode, tree, parentNode);
}

void DeleteChildCategories(CategoryTable table, QTreeWidgetItem *node)
{
    if (!node)
        return;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem *child = node->child(i);
        DeleteChildCategories(table, child);
        DeleteCategoryRow(table, nodeData(child).ID);
    }
}

void DeleteCategoryRow(CategoryTable table, int id)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("delete from %1 where ID = :v0").arg(tableName(table)));
    q.setParams({id});
    q.ExecSQL();
}

int childCategoryCount(CategoryTable table, const QString &code)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select count(*) from %1 where Father_Num = :v0").arg(tableName(table)));
    q.setParams({code});
    q.Open();
    return q.Fields(0).AsInteger();
}

bool RenameCategory(QTreeWidgetItem *node, const QString &newText, CategoryTable table)
{
    if (!node)
        return false;
    TTree_NodeDate d = nodeData(node);
    try {
        TMyADOQuery q;
        q.setSql(QStringLiteral("update %1 set NoteName = :v0 where ID = :v1").arg(tableName(table)));
        q.setParams({newText, d.ID});
        q.ExecSQL();
    } catch (const DbError &) {
        return false;
    }
    d.NoteName = newText.trimmed();
    node->setData(0, RecordRole, QVariant::fromValue(d));
    if (node->text(0) != newText)
        node->setText(0, newText);
    return true;
}

QStringList subtreeCodes(const QTreeWidgetItem *node)
{
    QStringList out;
    if (!node)
        return out;
    out << nodeData(node).Child_Num;
    out << TDM::GetString(node);
    return out;
}

QTreeWidgetItem *findCategoryNode(QTreeWidget *tree, const QString &text)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

} // namespace kv::data
