/*
 * Tests that line edits take their maximum length from the declared length of a table column.
 * ColumnWidths reads those lengths once per table and keeps them until clear(). The fixture clears
 * that cache before each test, so tables made in one test are read afresh. The last test makes
 * queries fail on the server and checks the DbError's SQLSTATE, the Chinese box showError raises
 * with the server's text as detail, and the line logged under kv.sql.
 */
#include "data/ColumnWidths.h"
#include "data/DbError.h"
#include "data/TMyADOQuery.h"
#include "util/Dialogs.h"
#include "widgets/ColumnEdits.h"
#include "widgets/ErrorBox.h"
#include "WindowTest.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace kv;
using kv::data::ColumnWidths;
namespace seam = kv::ui::seam;

namespace {
class ColumnWidth : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ColumnWidths::clear();
    }
};
} // namespace

TEST_F(ColumnWidth, EditsTakeTheDeclaredLengthOfTheirColumns)
{
    exec("create table t_w (code varchar(5), Name varchar(50), note text, n int)");
    QLineEdit code, name, note, n;
    // The table is given as "T_W" and the column as "name", yet they still find t_w and its Name
    // column.
    widgets::applyColumnWidths("T_W", {{&code, "code"}, {&name, "name"}, {&note, "note"}, {&n, "n"}});
    const struct {
        QLineEdit *edit;
        int max;
    } cases[] = {{&code, 5}, {&name, 50}, {&note, QLineEdit().maxLength()}, {&n, QLineEdit().maxLength()}};
    for (const auto &c : cases)
        EXPECT_EQ(c.edit->maxLength(), c.max);
    // A long text is cut as it is typed, Chinese or not.
    QTest::keyClicks(&code, "1234567");
    EXPECT_EQ(code.text(), "12345");
    code.clear();
    for (QChar c : QStringLiteral("精洗打蜡抛光镀膜")) { // typed through an input method
        // A key event with text but no key code is what an input method sends; it is cut at five
        // characters too.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&code, &key);
    }
    EXPECT_EQ(code.text(), QStringLiteral("精洗打蜡抛"));
    code.clear();
    code.insert(QStringLiteral("一二三四五六七")); // pasted
    EXPECT_EQ(code.text(), QStringLiteral("一二三四五"));
    // The shipped tables too.
    EXPECT_GT(ColumnWidths::maxLength("Users", "U_Name"), 0);
    // Zero means no known length, whether the column or the table is unknown.
    EXPECT_EQ(ColumnWidths::maxLength("Users", "no_such_column"), 0);
    EXPECT_EQ(ColumnWidths::maxLength("no_such_table", "x"), 0);
}

TEST_F(ColumnWidth, EachTableIsReadOnce)
{
    exec("create table t_w (code varchar(5))");
    EXPECT_EQ(ColumnWidths::maxLength("t_w", "code"), 5);
    exec("alter table t_w alter column code type varchar(7)");
    // The altered length is not seen while the table's widths are cached.
    EXPECT_EQ(ColumnWidths::maxLength("t_w", "code"), 5); // kept
    ColumnWidths::clear();
    EXPECT_EQ(ColumnWidths::maxLength("t_w", "code"), 7);
}

namespace {
QStringList *g_lines = nullptr;
void capture(QtMsgType, const QMessageLogContext &ctx, const QString &msg)
{
    // Only messages of category kv.sql are kept, and only while a list is attached.
    if (g_lines && ctx.category && QByteArray(ctx.category) == "kv.sql")
        g_lines->append(msg);
}
} // namespace

TEST_F(ColumnWidth, DatabaseErrorShownInChineseWithTheServersTextBehindAndLogged)
{
    exec("create table t_k (k varchar(5) primary key)");
    exec("insert into t_k values ('a')");
    QStringList lines;
    g_lines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    // Turns on kv.sql warnings so the failing statement is logged.
    QLoggingCategory::setFilterRules(QStringLiteral("kv.sql.warning=true"));
    // The states are PostgreSQL's unique violation, value too long, and undefined table.
    const struct {
        const char *sql;
        const char *state;
        const char *text;
    } cases[] = {
        {"insert into t_k values ('a')", "23505", "数据已存在，不能重复保存！"},
        {"insert into t_k values ('abcdefgh')", "22001", "输入的内容过长，不能保存！"},
        {"select * from no_such_table", "42P01", "数据库操作失败！"},
    };
    for (const auto &c : cases) {
        try {
            data::TMyADOQuery q;
            q.setSql(QString::fromLatin1(c.sql));
            q.ExecSQL();
            // Reached only when the statement did not throw.
            ADD_FAILURE() << c.sql << " did not fail";
        } catch (const data::DbError &e) {
            EXPECT_EQ(e.sqlState(), c.state);
            // Gives the expected Chinese text before showError raises its box.
            seam::expectMessage(QString::fromUtf8(c.text));
            widgets::showError(e, nullptr);
            ASSERT_FALSE(seam::shown().isEmpty());
            const ui::Shown &box = seam::shown().last();
            EXPECT_EQ(box.caption, "系统信息");
            EXPECT_EQ(box.detail, e.message()); // the server's own words, behind the box
            EXPECT_FALSE(box.detail.isEmpty());
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_TRUE(lines.last().contains(c.state)) << lines.last().toStdString();
            EXPECT_TRUE(lines.last().contains(QString::fromLatin1(c.sql))) << lines.last().toStdString();
        }
    }
    // Restores the earlier handler and detaches the list, so later logging is not captured.
    qInstallMessageHandler(previous);
    g_lines = nullptr;
}
