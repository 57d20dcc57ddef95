/*
 * Tests loading, editing and numbering of the category trees against a real database. Each test
 * starts from an empty Product_Lb and seeds rows whose Father_Num holds a parent's Child_Num.
 * loadCategoryTree then fills a QTreeWidget, which findCategoryNode, subtreeCodes and nodeData
 * read back. Add, rename and delete calls are checked against the rows they write. Ten threads
 * with their own connections check that inserts made at the same moment get distinct codes.
 */
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "widgets/CategoryTree.h"
#include "TestDb.h"
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <latch>
#include <thread>
#include <vector>

using namespace kv;
using namespace kv::data;
using namespace kv::widgets;

class CategoryTreeTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("delete from Product_Lb");
    }
    void row(int id, const char *father, const char *child, const char *name)
    {
        // "overriding system value" lets the test set the identity id itself; the Product_Lb
        // column is given the child code as well.
        exec("insert into Product_Lb (id, Father_Num, Child_Num, NoteName, Folder, FileType, Product_Lb) "
             "overriding system value values (:v0, :v1, :v2, :v3, 0, 0, :v2)",
             {id, father, child, QString::fromUtf8(name)});
    }
    // Root 00000001 > 清洁 (02) > 车内 (03) > 座椅 (04); 清洁 > 车外 (05); root > 配件 (06).
    void threeLevels()
    {
        row(1, "0", "00000001", "所有产品");
        row(2, "00000001", "00000002", "清洁");
        row(3, "00000002", "00000003", "车内");
        row(4, "00000003", "00000004", "座椅");
        row(5, "00000002", "00000005", "车外");
        row(6, "00000001", "00000006", "配件");
        // Moves the id sequence past the six explicit ids, so rows the code adds later do not
        // clash with them.
        exec("select setval(pg_get_serial_sequence('product_lb', 'id'), 6)");
    }
    QTreeWidgetItem *node(const char *name) { return findCategoryNode(&tree, QString::fromUtf8(name)); }
    int nodeCount()
    {
        int n = 0;
        // The iterator visits items at every depth, not just the top level.
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            ++n;
        return n;
    }
    QTreeWidget tree;
};

TEST_F(CategoryTreeTest, LoadsThreeLevelsAndListsANodesWholeSubtree)
{
    threeLevels();
    loadCategoryTree(CategoryTable::Product_Lb, &tree);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(nodeCount(), 6);
    EXPECT_EQ(node("座椅")->parent(), node("车内"));
    // The node's own code comes first, then its descendants depth first: 03 and its child 04 come
    // before the sibling 05.
    EXPECT_EQ(subtreeCodes(node("清洁")), QStringList({"00000002", "00000003", "00000004", "00000005"}));
    EXPECT_EQ(subtreeCodes(node("配件")), QStringList({"00000006"}));
    EXPECT_EQ(subtreeCodes(tree.topLevelItem(0)).size(), 6);
    const TTree_NodeDate d = nodeData(node("车内"));
    EXPECT_EQ(d.ID, 3);
    EXPECT_EQ(d.Child_Num, "00000003");
}

TEST_F(CategoryTreeTest, ACycleLoadsAndStops)
{
    row(1, "0", "00000001", "所有产品");
    row(2, "00000001", "00000002", "甲");
    row(3, "00000002", "00000003", "乙");
    // Following children by code from 丙 would lead back into 甲's branch forever.
    row(4, "00000003", "00000002", "丙"); // repeats 甲's code under 乙: 甲 > 乙 > 丙 > 甲 ...
    row(5, "00000005", "00000005", "自环"); // its own parent, never reachable
    loadCategoryTree(CategoryTable::Product_Lb, &tree);
    // The four are root, 甲, 乙 and 丙. The load stops at 丙 instead of repeating 甲's branch, and 自环,
    // whose parent is no reachable node, is left out.
    EXPECT_EQ(nodeCount(), 4);
    EXPECT_EQ(node("丙")->childCount(), 0);
    EXPECT_EQ(node("自环"), nullptr);
}

TEST_F(CategoryTreeTest, AddRenameAndDeleteWriteTheirRows)
{
    threeLevels();
    loadCategoryTree(CategoryTable::Product_Lb, &tree);
    QTreeWidgetItem *added = nullptr;
    ASSERT_TRUE(AddChildCategory(CategoryTable::Product_Lb, "00000006", added, &tree, node("配件")));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent(), node("配件"));
    EXPECT_EQ(added->text(0), "新类型");
    // With six codes seeded, the new one is 00000007; CurrentTreeNodeData() reports the node just
    // added.
    EXPECT_EQ(CurrentTreeNodeData().Child_Num, "00000007");
    EXPECT_EQ(count("Product_Lb", "Father_Num = '00000006' and Child_Num = '00000007' and NoteName = '新类型' "
                                  "and Product_Lb = '00000007' and id = :v0", {CurrentTreeNodeData().ID}), 1);

    ASSERT_TRUE(RenameCategory(added, "脚垫", CategoryTable::Product_Lb));
    EXPECT_EQ(scalar("select NoteName from Product_Lb where Child_Num = '00000007'").toString(), "脚垫");
    EXPECT_EQ(nodeData(added).NoteName, "脚垫");

    // Deleting below 清洁 takes its descendants, deepest first, and leaves 清洁 itself.
    DeleteChildCategories(CategoryTable::Product_Lb, node("清洁"));
    EXPECT_EQ(count("Product_Lb", "Child_Num in ('00000003', '00000004', '00000005')"), 0);
    EXPECT_EQ(count("Product_Lb", "Child_Num = '00000002'"), 1);
    DeleteCategoryRow(CategoryTable::Product_Lb, 2);
    // Seven rows, less the three descendants and 清洁 itself, leave root, 配件 and 脚垫.
    EXPECT_EQ(count("Product_Lb"), 3);
}

TEST_F(CategoryTreeTest, FirstCodeOfAnEmptyTableAndTheServiceTree)
{
    QTreeWidgetItem *added = nullptr;
    ASSERT_TRUE(AddRootCategory(CategoryTable::Product_Lb, added, &tree));
    // With no rows, the first root gets code 00000001 and Father_Num '0'.
    EXPECT_EQ(nodeData(added).Child_Num, "00000001");
    EXPECT_EQ(count("Product_Lb", "Father_Num = '0' and Child_Num = '00000001'"), 1);

    exec("delete from Services_Lb");
    QTreeWidget services;
    ASSERT_TRUE(AddRootCategory(CategoryTable::Services_Lb, added, &services));
    EXPECT_EQ(count("Services_Lb", "Child_Num = '00000001'"), 1);
    loadCategoryTree(CategoryTable::Services_Lb, &services);
    EXPECT_EQ(services.topLevelItemCount(), 1);
}

// Ten desks adding a category under one node at the same moment get ten codes.
TEST_F(CategoryTreeTest, TenDesksAddingAtOnceGetTenCodes)
{
    threeLevels();
    constexpr int Desks = 10;
    // Every thread opens its connection and waits here, so the ten inserts start together.
    std::latch ready(Desks);
    std::vector<QString> codes(Desks);
    std::vector<std::thread> desks;
    for (int i = 0; i < Desks; ++i) {
        desks.emplace_back([&, i] {
            // Qt connections belong to one thread, so each desk opens its own under a distinct
            // name.
            const QString name = QStringLiteral("desk%1").arg(i);
            {
                ConnectionSettings s;
                s.server = clusterServer();
                s.database = databaseName();
                QSqlDatabase db = makeConnection(name, s);
                const bool open = db.open();
                ready.arrive_and_wait();
                // A DbError leaves that desk's code empty, which the check for an empty code below
                // catches.
                try {
                    if (open)
                        codes[i] = insertCategoryRow(CategoryTable::Product_Lb, "00000002", db).Child_Num;
                } catch (const DbError &) {
                }
                // Closing the inner block drops the QSqlDatabase handle first, because Qt expects
                // no handle to remain when removeDatabase runs.
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
    }
    for (std::thread &t : desks)
        t.join();
    const QSet<QString> distinct(codes.begin(), codes.end());
    EXPECT_EQ(distinct.size(), Desks);
    EXPECT_FALSE(distinct.contains(QString()));
    // 清洁 already had two children, 车内 and 车外.
    EXPECT_EQ(count("Product_Lb", "Father_Num = '00000002'"), Desks + 2);
    // No code repeats anywhere in the table.
    EXPECT_EQ(scalar("select count(distinct Child_Num) from Product_Lb").toInt(), count("Product_Lb"));
}
