/*
 * Tests runSave, which runs a lambda given a data::Tx and reports a failure as one captured
 * message box, against a table q_t that each test creates with a primary key on name. The tests
 * check that any failure rolls back every earlier insert and leaves no override cursor, and that
 * the connection can save again afterwards. Server errors are checked for their caption, text and
 * detail, keyed by SQLSTATE. A SaveRefused thrown from an editor's save shows its own text and
 * caption and focuses the named field. A runSave nested inside another fails the whole outer save
 * with a single message.
 */
#include "data/DbError.h"
#include "data/TMyADOQuery.h"
#include "util/Dialogs.h"
#include "widgets/EditorDialog.h"
#include "widgets/RunSave.h"
#include "TestDb.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace kv;
using namespace kv::data;
using namespace kv::widgets;

namespace {
// Runs a parameterized insert; the tests count on it being undone when the surrounding runSave
// fails.
void insert(const QString &name)
{
    TMyADOQuery q;
    q.setSql("insert into q_t (name) values (:v0)");
    q.setParams({name});
    q.ExecSQL();
}

// An editor of two fields whose save refuses with the field named in `field`.
class TwoFieldEditor : public EditorDialog {
public:
    // Field B starts with text and A empty, so the selection check below covers both a filled
    // field and an empty one.
    TwoFieldEditor()
    {
        auto *a = new QLineEdit(this);
        a->setObjectName("EditA");
        auto *b = new QLineEdit(this);
        b->setObjectName("EditB");
        b->setText("重复的名称");
        auto *save = new QPushButton("保存(F5)", this);
        save->setObjectName("Button1");
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(a);
        lay->addWidget(b);
        lay->addWidget(save);
        setFieldOrder({a, b}, save);
    }
    // Object name of the line edit the refusal names; each test case sets it before pressing F5.
    QString field;
    // Counts saves for which runSave returned true; it stays 0 because every save throws.
    int saves = 0;
    void save() override
    {
        // The insert comes before the throw so the test can prove that a refusal also rolls back
        // work already done.
        if (runSave([this](data::Tx &) {
                insert("x");
                throw SaveRefused("名称已经存在，请重新输入！", "错误", field);
            }, this))
            ++saves;
    }
};
} // namespace

class RunSaveTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The primary key makes a second insert of the same name fail with a constraint error.
        exec("create table q_t (name varchar(20) primary key)");
    }
};

TEST_F(RunSaveTest, AFailingStatementRollsBackTheEarlierOnesAndShowsTheErrorUnderSaveFailed)
{
    // Registered before the call so the seam accepts the dialog that runSave is expected to raise.
    ui::seam::expectMessage(QStringLiteral("数据已存在，不能重复保存！"));
    EXPECT_FALSE(runSave([](data::Tx &) {
        insert("a");
        insert("b");
        insert("a"); // duplicate
    }));
    // Zero rows means the inserts of "a" and "b" that succeeded were undone along with the failing
    // one.
    EXPECT_EQ(count("q_t"), 0);
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].caption, "保存失败");
    // A constraint reads as our sentence, the server's text behind it.
    EXPECT_EQ(ui::seam::shown()[0].text, QStringLiteral("数据已存在，不能重复保存！"));
    EXPECT_TRUE(ui::seam::shown()[0].detail.contains("duplicate key")) << ui::seam::shown()[0].detail.toStdString();
    // The wait cursor must be gone even though the save failed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The connection is usable again, outside any transaction.
    EXPECT_TRUE(runSave([](data::Tx &) { insert("c"); }));
    // Only "c" is present, so nothing from the failed save survived.
    EXPECT_EQ(count("q_t"), 1);
}

// What the shop can act on leads with our sentence and keeps the server's words as the
// detail; any other failure shows the server's words themselves.
TEST_F(RunSaveTest, AFailureTheShopCanActOnLeadsWithOurSentence)
{
    // Each SQLSTATE is paired with the sentence expected in the box; the 55P03 text is read from
    // DbError::userText so the test follows its wording.
    const struct {
        const char *state;
        QString text; // empty: the server's words
    } cases[] = {
        {"53100", data::DiskFullText},
        {"55P03", DbError("", "", "55P03").userText()},
        {"23514", QStringLiteral("数据不完整或不符合要求，不能保存！")},
        {"P0001", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        // Cleared on every pass so the size check sees only this case's box.
        ui::seam::clear();
        const QString server = QStringLiteral("the server says ") + QString::fromLatin1(c.state);
        if (c.text.isEmpty())
            ui::seam::expectMessageContaining(server);
        else
            ui::seam::expectMessage(c.text);
        // The trigger function raises with the case's code as errcode and in its message, e.g.
        // "the server says 23514" with errcode 23514.
        exec(QStringLiteral("create or replace function q_refuse() returns trigger language plpgsql as $$ begin "
                            "raise exception 'the server says %1' using errcode = '%1'; end $$")
                 .arg(QString::fromLatin1(c.state)));
        // A before-insert trigger makes every insert fail with the raised code.
        exec("create or replace trigger q_refuse before insert on q_t for each row execute function q_refuse()");
        EXPECT_FALSE(runSave([](data::Tx &) { insert("a"); }));
        ASSERT_EQ(ui::seam::shown().size(), 1);
        const ui::Shown &box = ui::seam::shown()[0];
        EXPECT_EQ(box.caption, "保存失败");
        // P0001 has no sentence of its own, so the server's words become the text.
        if (c.text.isEmpty()) {
            EXPECT_TRUE(box.text.contains(server)) << box.text.toStdString();
        } else {
            EXPECT_EQ(box.text, c.text);
            EXPECT_TRUE(box.detail.contains(server)) << box.detail.toStdString();
        }
    }
    // Every case's insert failed, so nothing was stored.
    EXPECT_EQ(count("q_t"), 0);
}

TEST_F(RunSaveTest, ARefusalRollsBackShowsItsTextAndFocusesItsField)
{
    TwoFieldEditor dlg;
    dlg.show();
    dlg.activateWindow();
    // The focus checks need the dialog to be the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    struct Case {
        const char *field, *focusedBefore;
    };
    // Each case starts with focus on the other field, so a focus move to the refused field can be
    // seen.
    for (const Case c : {Case{"EditB", "EditA"}, Case{"EditA", "EditB"}}) {
        ui::seam::clear();
        dlg.field = c.field;
        dlg.findChild<QLineEdit *>(c.focusedBefore)->setFocus();
        ui::seam::expectMessage("名称已经存在，请重新输入！");
        // F5 goes to whichever widget has focus, as a user's key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        EXPECT_EQ(ui::seam::messages(), QStringList({"名称已经存在，请重新输入！"})) << c.field;
        EXPECT_EQ(ui::seam::shown().back().caption, "错误");
        EXPECT_EQ(QApplication::focusWidget(), dlg.findChild<QLineEdit *>(c.field)) << c.field;
        // The refused field's whole text is selected; for EditA both sides are empty.
        EXPECT_EQ(dlg.findChild<QLineEdit *>(c.field)->selectedText(), dlg.findChild<QLineEdit *>(c.field)->text());
    }
    EXPECT_EQ(dlg.saves, 0);
    EXPECT_EQ(count("q_t"), 0);
}

TEST_F(RunSaveTest, ASaveInsideASaveFailsWholeWithOneMessage)
{
    // Starts true and stays true only if the inner runSave never returns a value.
    bool inner = true;
    ui::seam::expectMessage("保存过程中又开始了一个事务，整个保存已撤销。");
    EXPECT_FALSE(runSave([&](data::Tx &) {
        insert("a");
        inner = runSave([](data::Tx &) { insert("b"); });
        insert("c");
    }));
    EXPECT_TRUE(inner) << "the inner save never returned: its failure went to the outer one";
    // "a" was rolled back and "c" was never reached, because the inner failure ended the outer
    // lambda.
    EXPECT_EQ(count("q_t"), 0);
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].caption, "保存失败");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(runSave([](data::Tx &) { insert("d"); }));
    EXPECT_EQ(count("q_t"), 1);
}
