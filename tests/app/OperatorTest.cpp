/*
 * Tests operator accounts: the rights tree that turns six stored module strings of '0' and '1'
 * into ticked items and back, the operator dialog TF_U_User and the list TF_User with its add,
 * edit and delete buttons, and SaveOperator's rules. Names are unique whatever their case and
 * spacing, passwords are stored as hashes, and an edit never writes back a row that another
 * connection changed or deleted meanwhile. A second thread and a second connection play the other
 * desk against the same database.
 */
#include "../admin/AdminFixture.h"
#include "app/TF_U_User.h"
#include "app/TF_User.h"
#include "app/UserStore.h"
#include "data/ConnectionString.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "Patience.h"
#include "TestDb.h"
#include "util/Dialogs.h"
#include "util/PasswordHash.h"
#include "widgets/DataGrid.h"
#include "widgets/RunSave.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <thread>

using namespace kv;

namespace {

class OperatorTest : public AdminTest {
protected:
    // The same text goes into both password edits; an empty text leaves both empty, which keeps
    // the stored password.
    static void save(app::TF_U_User &dlg, const QString &name, const QString &pass = {})
    {
        child<QLineEdit>(&dlg, "Edit1")->setText(name);
        child<QLineEdit>(&dlg, "Edit2")->setText(pass);
        child<QLineEdit>(&dlg, "Edit3")->setText(pass);
        QTest::mouseClick(child<QPushButton>(&dlg, "Button1"), Qt::LeftButton);
    }
    QString rightsOf(const QString &name)
    {
        // The six rights columns joined with '/', in tree order.
        return scalar("select M_Consume||'/'||Member||'/'||Report||'/'||Stock||'/'||Basic_Settings||'/'||System "
                      "from Users where U_Name=:v0", {name}).toString();
    }
};

// One character per child of the module: '1' for ticked, '0' otherwise.
QString states(const QTreeWidget *tree, int module)
{
    QString s;
    const QTreeWidgetItem *node = tree->topLevelItem(module);
    for (int i = 0; i < node->childCount(); ++i)
        s += node->child(i)->checkState(0) == Qt::Checked ? u'1' : u'0';
    return s;
}

TEST(RightsTree, OnlyAOneTicksAChildAndChildrenPastTheEndStayUnticked)
{
    QTreeWidget tree;
    app::BuildRightsTree(&tree);
    ASSERT_EQ(tree.topLevelItemCount(), 6);
    // Child counts of the six modules, which fix the length of each rights string read back.
    const int sizes[] = {17, 11, 6, 10, 10, 8};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(tree.topLevelItem(k)->childCount(), sizes[k]);

    // Only a '1' ticks a child; any other character, a short string or characters past the 17th
    // leave children unticked. "11x" ticks two children and leaves the module partially checked.
    const struct {
        const char *rights;
        const char *consume;
        Qt::CheckState node;
    } cases[] = {
        {"11x", "11000000000000000", Qt::PartiallyChecked},
        {"", "00000000000000000", Qt::Unchecked},
        {"01010101010101010000", "01010101010101010", Qt::PartiallyChecked},
        {"0000", "00000000000000000", Qt::Unchecked},
        {"00000000000000000", "00000000000000000", Qt::Unchecked},
        {"11111111111111111111", "11111111111111111", Qt::Checked},
        {"xyz", "00000000000000000", Qt::Unchecked},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rights);
        // The other modules get "0", an empty string and "1", whose read-backs are checked for
        // modules 1 and 3.
        app::FillRightsTree(&tree, {QString::fromLatin1(c.rights), "0", "", "1", "", ""});
        EXPECT_EQ(states(&tree, 0), QString::fromLatin1(c.consume));
        EXPECT_EQ(tree.topLevelItem(0)->checkState(0), c.node);
        EXPECT_EQ(app::RightsFromTree(&tree)[0], QString::fromLatin1(c.consume));
        // Reading back pads to the module's child count: module 1 gives eleven '0's, and module
        // 3's "1" gives a '1' then nine '0's.
        EXPECT_EQ(app::RightsFromTree(&tree)[1], "00000000000");
        EXPECT_EQ(app::RightsFromTree(&tree)[3], "1000000000");
    }
}

TEST_F(OperatorTest, AnUnopenedNewOperatorHoldsNoRight)
{
    app::TF_U_User dlg;
    // The surrounding spaces are trimmed, so the row is stored under the trimmed name.
    save(dlg, " Tom ", "pw");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(ui::seam::messages().isEmpty()) << ui::seam::messages().join(',').toStdString();
    // A dialog saved without opening the rights tree stores all '0's, each string as long as its
    // module.
    EXPECT_EQ(rightsOf("Tom"), "00000000000000000/00000000000/000000/0000000000/0000000000/00000000");
    EXPECT_TRUE(password::verify("pw", scalar("select U_Pass from Users where U_Name='Tom'").toString()));
    // The stored password is a hash that still verifies against the typed one.
    EXPECT_TRUE(password::isHash(scalar("select U_Pass from Users where U_Name='Tom'").toString()));
}

TEST_F(OperatorTest, AdminCreatesAnOperatorWithTwoRights)
{
    app::TF_User list;
    ui::seam::modal([](QDialog *d) {
        auto *dlg = static_cast<app::TF_U_User *>(d);
        QTest::mouseClick(child<QCheckBox>(dlg, "CheckBox1"), Qt::LeftButton);
        QTreeWidget *tree = dlg->rightsTree();
        // Child 2 of module 0 and child 5 of module 5 become the 3rd and 6th characters of their
        // strings.
        tree->topLevelItem(0)->child(2)->setCheckState(0, Qt::Checked); // 添加消费
        tree->topLevelItem(5)->child(5)->setCheckState(0, Qt::Checked); // 查看日志
        save(*dlg, "Ann", "a1");
        return dlg->result();
    });
    // SpeedButton1 opens the dialog for a new operator.
    QTest::mouseClick(child<QPushButton>(&list, "SpeedButton1"), Qt::LeftButton);
    EXPECT_EQ(rightsOf("Ann"), "00100000000000000/00000000000/000000/0000000000/0000000000/00000100");
    auto *grid = child<widgets::DataGrid>(&list, "dxDBGrid5");
    // After the save the list's current row is the new operator.
    EXPECT_EQ(grid->currentText("U_Name"), "Ann");
}

TEST_F(OperatorTest, NamesAreUniqueWhateverTheirCase)
{
    exec("insert into Users (id, U_Name, U_Pass) values ('900001', 'Tom', ''), ('900002', 'Ann', :v0)", {password::hash("keep")});
    const struct {
        const char *id;
        const char *name;
        // An empty refusal means the save must succeed; otherwise that message is expected and
        // nothing is saved.
        const char *refusal; // empty: saved
    } cases[] = {
        {"", "tom", "操作员名称已经存在，不能重复！"},
        {"", " TOM ", "操作员名称已经存在，不能重复！"},
        {"900002", "tOm", "操作员名称已经存在，不能重复！"},
        {"900002", "ANN", ""},
        {"900002", "Admin", "操作员名称已经存在，不能重复！"},
        {"", "", "操作员名称不能为空！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString refusal = QString::fromUtf8(c.refusal);
        if (!refusal.isEmpty())
            ui::seam::expectMessage(refusal);
        const bool saved = widgets::runSave([&](data::Tx &tx) {
            // The id, the name, two empty password fields and six empty rights strings.
            app::SaveOperator(tx, {QString::fromLatin1(c.id), QString::fromLatin1(c.name), {}, {}, QStringList(6, "")});
        });
        EXPECT_EQ(saved, refusal.isEmpty());
    }
    // None of the refused saves added a second row for the same lowered name.
    EXPECT_EQ(count("Users", "lower(U_Name)='tom'"), 1);
    EXPECT_EQ(scalar("select U_Name from Users where id='900002'").toString(), "ANN");
    // Both password edits empty keep the stored password.
    EXPECT_TRUE(password::verify("keep", scalar("select U_Pass from Users where id='900002'").toString()));
}

TEST_F(OperatorTest, TwoDesksSavingTomAndTomLeaveOne)
{
    std::atomic<bool> locked{false};
    std::atomic<bool> failed{false};
    const QString server = clusterServer();
    const QString db = databaseName();
    // The other desk uses its own connection, locks the Users table and inserts the lowercase name
    // inside a transaction that stays open.
    std::thread other([&] {
        {
            data::ConnectionSettings s;
            s.server = server;
            s.database = db;
            QSqlDatabase c = data::makeConnection("other_desk", s);
            if (!c.open() || !c.transaction()) {
                failed = true;
                // locked is set on failure too, so that the main thread never waits for it
                // forever.
                locked = true;
                return;
            }
            QSqlQuery q(c);
            failed = !q.exec("lock table Users in share row exclusive mode")
                     || !q.exec("insert into Users (id, U_Name) values ('777777', 'tom')");
            locked = true;
            // Commits once the save of this desk waits for it, however long that takes.
            QSqlQuery waiting(c);
            // The commit waits until some session of this database is blocked on a lock, which is
            // this desk's save waiting behind the table lock.
            failed = failed || !test::waitUntil([&] {
                return waiting.exec("select count(*) from pg_stat_activity where datname = current_database() "
                                    "and wait_event_type = 'Lock'")
                       && waiting.next() && waiting.value(0).toInt() > 0;
            });
            c.commit();
            c.close();
        }
        // Removed only after the inner block has destroyed every handle to the connection.
        QSqlDatabase::removeDatabase("other_desk");
    });
    while (!locked)
        std::this_thread::yield();
    ui::seam::clear();
    ui::seam::expectMessage("操作员名称已经存在，不能重复！");
    // The save blocks on the lock, then finds the committed name and refuses with the duplicate
    // message.
    const bool saved = widgets::runSave([](data::Tx &tx) { app::SaveOperator(tx, {{}, "Tom", {}, {}, QStringList(6, "")}); });
    other.join();
    ASSERT_FALSE(failed);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ui::seam::messages(), QStringList({"操作员名称已经存在，不能重复！"}));
    EXPECT_EQ(count("Users", "lower(U_Name)='tom'"), 1);
}

// Desk A edits only Bob's password while desk B changes or deletes Bob: A never puts back
// what B wrote. The editor reads the row when it opens, so a change made after the list
// was read is kept too.
TEST_F(OperatorTest, AnEditNeverPutsBackWhatAnotherDeskChanged)
{
    const QString all = "11111111111111111/11111111111/111111/1111111111/1111111111/11111111";
    const QString revoked = "11111111111110111/11111111111/111111/1111111111/1111111111/11111101";
    const QString revoke = "update Users set M_Consume='11111111111110111', System='11111101' where U_Name='Bob'";
    // Each case says what desk B runs and when, and what must be left afterwards.
    const struct {
        const char *name;
        QString beforeEditor; // run by desk B after A's list opened, before A's editor
        QString whileEditing; // run by desk B while A's editor is open
        QString message;      // empty: saved
        QString rights;       // empty: no row
        bool newPassword;
    } cases[] = {
        {"changed after the editor loaded", {}, revoke, app::OperatorChanged, revoked, false},
        {"deleted after the editor loaded", {}, "delete from Users where U_Name='Bob'", app::OperatorGone, {}, false},
        {"unchanged", {}, {}, {}, all, true},
        {"changed before the editor opened", revoke, {}, {}, revoked, true},
    };
    QSqlDatabase deskB = openSecond("desk_b");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ui::seam::clear();
        exec("delete from Users where U_Name='Bob'");
        // Each case starts from the same row with every right and the password "old".
        exec("insert into Users (id, U_Name, U_Pass, M_Consume, Member, Report, Stock, Basic_Settings, System) values "
             "('5', 'Bob', :v0, '11111111111111111', '11111111111', '111111', '1111111111', '1111111111', '11111111')",
             {password::hash("old")});
        app::TF_User list;
        auto *grid = child<widgets::DataGrid>(&list, "dxDBGrid5");
        // Selecting the row in the list, which the edit button then opens.
        ASSERT_TRUE(grid->locate("U_Name", "Bob"));
        if (!c.beforeEditor.isEmpty()) {
            ASSERT_TRUE(QSqlQuery(deskB).exec(c.beforeEditor));
        }
        // Runs while the editor is open, so desk B's change lands between the editor's read and
        // its save.
        ui::seam::modal([&](QDialog *d) {
            auto *dlg = static_cast<app::TF_U_User *>(d);
            if (!c.whileEditing.isEmpty()) {
                EXPECT_TRUE(QSqlQuery(deskB).exec(c.whileEditing));
            }
            if (!c.message.isEmpty())
                ui::seam::expectMessage(c.message);
            save(*dlg, "Bob", "new");
            return dlg->result();
        });
        // SpeedButton2 edits the selected operator.
        QTest::mouseClick(child<QPushButton>(&list, "SpeedButton2"), Qt::LeftButton);
        EXPECT_EQ(ui::seam::messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(count("Users", "U_Name='Bob'"), c.rights.isEmpty() ? 0 : 1);
        // A deleted row has no rights or password left to check.
        if (c.rights.isEmpty())
            continue;
        EXPECT_EQ(rightsOf("Bob"), c.rights);
        // The new password is stored only when the save went through.
        EXPECT_TRUE(password::verify(c.newPassword ? "new" : "old",
                                     scalar("select U_Pass from Users where U_Name='Bob'").toString()));
    }
}

// 修改 on an operator another desk deleted since the list was read says so.
TEST_F(OperatorTest, EditingAnOperatorDeletedMeanwhileSaysItIsGone)
{
    exec("insert into Users (id, U_Name, U_Pass) values ('5', 'Bob', '')");
    app::TF_User list;
    auto *grid = child<widgets::DataGrid>(&list, "dxDBGrid5");
    ASSERT_TRUE(grid->locate("U_Name", "Bob"));
    QSqlDatabase deskB = openSecond("desk_b");
    // The row is deleted after the list was read, so the edit button must notice it is gone before
    // opening the editor.
    ASSERT_TRUE(QSqlQuery(deskB).exec("delete from Users where U_Name='Bob'"));
    ui::seam::expectMessage(app::OperatorGone);
    QTest::mouseClick(child<QPushButton>(&list, "SpeedButton2"), Qt::LeftButton);
    EXPECT_EQ(ui::seam::messages(), QStringList{app::OperatorGone});
    // The list is refreshed, so the deleted operator can no longer be found.
    EXPECT_FALSE(grid->locate("U_Name", "Bob"));
}

TEST_F(OperatorTest, AdminIsNeitherChangedNorDeleted)
{
    app::TF_User list;
    auto *grid = child<widgets::DataGrid>(&list, "dxDBGrid5");
    ASSERT_TRUE(grid->locate("U_Name", "admin"));
    ui::seam::expectMessage("“admin”为系统管理员，不能修改！");
    // Edit and delete on the administrator are both refused with their own message, and the row
    // remains.
    QTest::mouseClick(child<QPushButton>(&list, "SpeedButton2"), Qt::LeftButton);
    ui::seam::expectMessage("admin为系统管理员不能删除！");
    QTest::mouseClick(child<QPushButton>(&list, "SpeedButton3"), Qt::LeftButton);
    EXPECT_EQ(ui::seam::messages(), QStringList({"“admin”为系统管理员，不能修改！", "admin为系统管理员不能删除！"}));
    EXPECT_EQ(count("Users", "U_Name='admin'"), 1);
}

TEST_F(OperatorTest, EditingLoadsTheRightsAndDeleteAsksFirst)
{
    // Stored strings shorter than their modules: '0011' for the first module and '10' for the
    // last.
    exec("insert into Users (id, U_Name, U_Pass, M_Consume, System) values ('5', 'Bob', '', '0011', '10')");
    app::TF_User list;
    auto *grid = child<widgets::DataGrid>(&list, "dxDBGrid5");
    ASSERT_TRUE(grid->locate("U_Name", "Bob"));
    QString shown;
    ui::seam::modal([&](QDialog *d) {
        auto *dlg = static_cast<app::TF_U_User *>(d);
        shown = d->windowTitle() + ":" + states(dlg->rightsTree(), 0) + ":" + states(dlg->rightsTree(), 5);
        save(*dlg, "Bob");
        return dlg->result();
    });
    QTest::mouseClick(child<QPushButton>(&list, "SpeedButton2"), Qt::LeftButton);
    // Past the end of a stored string nothing is ticked, so the save writes '0' there.
    EXPECT_EQ(shown, "修改操作员:00110000000000000:10000000");
    EXPECT_EQ(rightsOf("Bob"), "00110000000000000/00000000000/000000/0000000000/0000000000/10000000");

    ASSERT_TRUE(grid->locate("U_Name", "Bob"));
    // A no to the delete question keeps the row; a yes removes it.
    ui::seam::answer(false);
    QTest::mouseClick(child<QPushButton>(&list, "SpeedButton3"), Qt::LeftButton);
    EXPECT_EQ(count("Users", "U_Name='Bob'"), 1);
    ui::seam::answer(true);
    QTest::mouseClick(child<QPushButton>(&list, "SpeedButton3"), Qt::LeftButton);
    EXPECT_EQ(count("Users", "U_Name='Bob'"), 0);
}

} // namespace
