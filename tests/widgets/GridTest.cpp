#include "widgets/DataGrid.h"
#include "Patience.h"
#include "widgets/RowWindow.h"
#include "util/Dialogs.h"
#include "widgets/GridOutput.h"
#include "util/IniFile.h"
#include "util/Money.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "widgets/TF_SeTtitle.h"
#include "TestDb.h"
#include <QLabel>
#include <QDir>
#include <QHeaderView>
#include <QListWidget>
#include <QProcess>
#include <QImage>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStandardPaths>
#include <QTableView>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <tuple>

using namespace kv;
using namespace kv::data;
using namespace kv::widgets;

namespace {
QVector<GridColumn> itemColumns()
{
    return {
        {"code", "编号", GridColumn::Text, 60},
        {"name", "名称", GridColumn::Text, 120},
        {"price", "售价", GridColumn::Money, 70, true, true},
        {"off", "是否禁用", GridColumn::Check, 50},
        {"note", "备注", GridColumn::Text, 100},
    };
}

QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(kv::test::PatienceMs)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class GridTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("create table g_items (code text primary key, name text, price numeric(19,4), off smallint, note text)");
        exec("insert into g_items values ('00001', '洗车', 25, 0, 'hidden-note-1'), "
             "('00002', '打蜡 50%', 120.5, 1, 'hidden-note-2'), ('00003', 'Seat cover', 8.125, 0, '')");
        grid.setObjectName("DBGridEh1");
        grid.setColumns(itemColumns());
        session() = test::sessionWithEveryRight();
    }
    static ListQuery items(const QString &where = {})
    {
        return {"select code, name, price, off, note from g_items" + where, {}, "code", {}};
    }
    void openItems() { grid.open(items()); }
    // The first column of every row of a query, in its order.
    static QStringList firstColumn(const QString &sql)
    {
        QStringList out;
        TMyADOQuery q;
        q.setSql(sql);
        q.Open();
        for (; !q.Eof(); q.Next())
            out << q.Fields(0).AsString();
        return out;
    }
    QStringList shownCodes()
    {
        QStringList out;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            out << grid.model()->text(r, "code");
        return out;
    }
    DataGrid grid;
};

TEST_F(GridTest, LargeListOpensWithOnePageAndCountsBesideIt)
{
    grid.open({"select g as code, 'n' || g as name, g * 1.5 as price, 0 as off, '' as note "
               "from generate_series(1, :v0) g",
               {1000}, "code", {}});
    CursorModel *m = grid.model();
    EXPECT_EQ(m->rowCount(), CursorModel::DefaultPageSize);
    EXPECT_TRUE(m->canFetchMore());
    EXPECT_EQ(grid.footer()->text(), "记录数：…    售价：…");
    m->fetchMore();
    EXPECT_EQ(m->rowCount(), 2 * CursorModel::DefaultPageSize);
    m->waitForTotals();
    EXPECT_EQ(m->rowCount(), 1000);
    EXPECT_FALSE(m->canFetchMore());
    EXPECT_EQ(grid.footer()->text(), "记录数：1000    售价：750750.00");
    EXPECT_EQ(m->text(999, "name"), "n1000"); // the end, read backwards
    EXPECT_EQ(m->text(600, "name"), "n601");  // the middle, read by its place
    EXPECT_EQ(m->findRow("code", "900"), 899);
    EXPECT_LE(m->pagesHeld(), 5);
}

TEST_F(GridTest, TheCountKeepsItsConnectionAndGetsANewOneWhenTheServerEndedIt)
{
    const ListQuery big{"select g as code, 'n' || g as name, g * 1.5 as price, 0 as off, '' as note "
                        "from generate_series(1, :v0) g",
                        {1000}, "code", {}};
    const QString counter = "select pid from pg_stat_activity where datname = current_database() "
                            "and application_name = 'Kelvorin list count'";
    grid.open(big);
    grid.model()->waitForTotals();
    const QVariant first = scalar(counter);
    ASSERT_TRUE(first.isValid());

    // The next list counts on the same server process, no new one started.
    grid.open(big);
    grid.model()->waitForTotals();
    EXPECT_EQ(grid.model()->rowCount(), 1000);
    EXPECT_EQ(count("pg_stat_activity", "datname = current_database() and application_name = 'Kelvorin list count'"), 1);
    EXPECT_EQ(scalar(counter), first);

    // Ended from outside (a restore ends the other sessions): counted once more on a new one.
    exec("select pg_terminate_backend(:v0::int)", {first});
    ASSERT_TRUE(test::waitUntilServing([&] { return count("pg_stat_activity", "pid = :v0::int", {first}) == 0; }));
    grid.open(big);
    grid.model()->waitForTotals();
    EXPECT_EQ(grid.model()->rowCount(), 1000);
    EXPECT_EQ(grid.footer()->text(), "记录数：1000    售价：750750.00");
}

TEST_F(GridTest, ShortListNeedsNoCount)
{
    openItems();
    EXPECT_TRUE(grid.model()->totalsKnown());
    EXPECT_FALSE(grid.model()->canFetchMore());
    EXPECT_EQ(grid.footer()->text(), "记录数：3    售价：153.63");
}

TEST_F(GridTest, ShowsAmountsWithTwoDecimalsAndFlagsAsChecks)
{
    openItems();
    CursorModel *m = grid.model();
    EXPECT_EQ(m->data(m->index(1, 2)).toString(), "120.50");
    EXPECT_EQ(m->data(m->index(2, 2)).toString(), "8.13");
    EXPECT_EQ(m->data(m->index(1, 3), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m->data(m->index(0, 3), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(m->flags(m->index(0, 3)) & Qt::ItemIsUserCheckable); // read-only
}

// A flag column stored as a smallint may hold any whole number: the grid ticks what the
// query reads as set, so a list filtered on "= 0" and its ticks never disagree.
TEST_F(GridTest, AFlagReadsTheSameInTheGridAsInAQuery)
{
    exec("delete from g_items");
    exec("insert into g_items (code, off) values ('1', 0), ('2', 1), ('3', 2), ('4', -1), ('5', null)");
    const bool expected[] = {false, true, true, true, false};
    openItems();
    CursorModel *m = grid.model();
    TMyADOQuery q;
    q.setSql("select off from g_items order by code");
    q.Open();
    for (int r = 0; r < 5; ++r, q.Next()) {
        EXPECT_EQ(q.Fields(0).AsBoolean(), expected[r]) << r;
        EXPECT_EQ(m->data(m->index(r, 3), Qt::CheckStateRole).toInt(), expected[r] ? Qt::Checked : Qt::Unchecked) << r;
    }
}

// Each column reads as its kind says, in its cells and in its footer sum alike: counts and
// quantities in their shortest form, never rounded; points whole; money with two places.
// A sum kept for the program alone stays out of the footer.
TEST_F(GridTest, CountsPointsAndMoneyReadAsTheirKindInCellsAndFooter)
{
    exec("create table g_qty (code text primary key, qty numeric(19,4), pts numeric(19,4), amt numeric(19,4), "
         "hid numeric(19,4))");
    DataGrid g;
    g.setColumns({
        {"code", "编号"},
        {"qty", "数量", GridColumn::Number, 60, true, true},
        {"pts", "积分", GridColumn::Points, 60, true, true},
        {"amt", "金额", GridColumn::Money, 60, true, true},
        {"hid", "hid", GridColumn::Number, 60, false, true, false},
    });
    const struct {
        int rows; // beyond one page the sums come from the server
        const char *cells, *footer;
    } cases[] = {
        {2, "2|140|10.00;1.5|0|0.50", "记录数：2    数量：3.5    积分：140    金额：10.50"},
        {CursorModel::DefaultPageSize + 4, "2|140|10.00;1.5|0|0.50",
         "记录数：260    数量：390.5    积分：18200    金额：1300.50"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        exec("delete from g_qty");
        exec("insert into g_qty values ('a', 2, 140, 10, 7), ('b', 1.5, 0, 0.5, 7)");
        exec("insert into g_qty select 'c' || lpad(n::text, 4, '0'), 1.5, 70, 5, 7 "
             "from generate_series(1, :v0) n",
             {c.rows - 2});
        g.open({"select code, qty, pts, amt, hid from g_qty", {}, "code", {}});
        g.model()->waitForTotals();
        QStringList cells;
        for (int r = 0; r < 2; ++r)
            cells << QStringList{g.model()->data(g.model()->index(r, 1)).toString(),
                                 g.model()->data(g.model()->index(r, 2)).toString(),
                                 g.model()->data(g.model()->index(r, 3)).toString()}
                         .join(u'|');
        EXPECT_EQ(cells.join(u';'), c.cells);
        EXPECT_EQ(g.footer()->text(), c.footer);
        EXPECT_EQ(Money::fromText(g.model()->totalOf("hid")), Money::fromInt(7 * c.rows));
    }
}

TEST_F(GridTest, ClickOnATitleOrdersTheListOnTheServerTiesByKey)
{
    exec("insert into g_items values ('00004', '洗车', 9, 0, ''), ('00005', 'Z', 1000, 0, ''), ('00006', 'Y', null, 0, '')");
    openItems();
    grid.view()->sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(shownCodes(), QStringList({"00006", "00005", "00002", "00001", "00004", "00003"})); // no price first
    grid.view()->sortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(shownCodes(), QStringList({"00003", "00004", "00001", "00002", "00005", "00006"}));
    // Equal names follow the key.
    grid.view()->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(grid.model()->text(grid.model()->findRow("name", "洗车"), "code"), "00001");
    // A reopen keeps the order chosen, and shows rows written since.
    exec("insert into g_items values ('00000', 'A', 1, 0, '')");
    grid.view()->sortByColumn(2, Qt::DescendingOrder);
    grid.reopen();
    EXPECT_EQ(shownCodes().mid(0, 2), QStringList({"00006", "00005"}));
    EXPECT_EQ(shownCodes().last(), "00000");
    EXPECT_EQ(grid.currentRow(), 0);
}

// Pages of 7 rows over 200 rows with few distinct values (and nulls): every order,
// read forwards, backwards from the end and from the middle, gives each row exactly
// once in the server's own order.
TEST_F(GridTest, KeysetPagesNeitherLoseNorRepeatRowsOnEqualSortKeys)
{
    exec("create table g_many (code text primary key, name text, price numeric(19,4), off smallint, note text)");
    exec("insert into g_many select lpad(g::text, 5, '0'), 'n' || (g % 4), case when g % 9 = 0 then null else g % 3 end, "
         "g % 2, '' from generate_series(1, 200) g");
    struct Case {
        int column;
        Qt::SortOrder order;
        const char *reference;
        bool ownDescending = false; // the query's own order by off, from the largest
    };
    const Case cases[] = {
        {-1, Qt::AscendingOrder, "code"},
        {-1, Qt::AscendingOrder, "off desc, code desc", true},
        {2, Qt::AscendingOrder, "price asc nulls last, code asc"},
        {2, Qt::DescendingOrder, "price desc nulls first, code desc"},
        {1, Qt::AscendingOrder, "name asc nulls last, code asc"},
        {3, Qt::DescendingOrder, "off desc nulls first, code desc"},
    };
    for (const Case &c : cases) {
        QStringList expected;
        TMyADOQuery q;
        q.setSql("select code from g_many order by " + QString::fromLatin1(c.reference));
        q.Open();
        for (; !q.Eof(); q.Next())
            expected << q.Fields(0).AsString();
        CursorModel m;
        m.setColumns(itemColumns());
        m.setPageSize(7);
        m.sort(c.column, c.order);
        ListQuery list{"select code, name, price, off, note from g_many", {}, "code", c.ownDescending ? "off" : ""};
        list.descending = c.ownDescending;
        m.open(list);
        m.waitForTotals();
        ASSERT_EQ(m.rowCount(), 200) << c.reference;
        // The end first, then the middle, then everything in order.
        EXPECT_EQ(m.text(199, "code"), expected[199]) << c.reference;
        EXPECT_EQ(m.text(100, "code"), expected[100]) << c.reference;
        EXPECT_EQ(m.text(96, "code"), expected[96]) << c.reference; // backwards from the middle page
        QStringList got;
        for (int r = 0; r < 200; ++r)
            got << m.text(r, "code");
        EXPECT_EQ(got, expected) << c.reference;
        QStringList streamed;
        m.forEachRow([&](const QStringList &f) { streamed << f.value(m.fieldIndex("code")); });
        EXPECT_EQ(streamed, expected) << c.reference;
        // A row far from those held is found where it stands.
        CursorModel fresh;
        fresh.setColumns(itemColumns());
        fresh.setPageSize(7);
        fresh.sort(c.column, c.order);
        fresh.open(list);
        EXPECT_EQ(fresh.findRow("code", expected[150]), 150) << c.reference;
        EXPECT_EQ(fresh.text(151, "code"), expected[151]) << c.reference;
        EXPECT_EQ(fresh.findRow("code", "nope"), -1);
    }
}

// The end of an uncounted list is read at once, backwards, and stands at the server's
// estimate of the row count; when the count comes it moves to its place, the rows held
// and the selection with it, and every row reads as the server orders it. Each case's
// estimate is off (too high or too low), in the query's own order and in a column's
// order with nulls.
TEST_F(GridTest, TheEndIsReadBeforeTheCountAndMovesToItsCountedPlace)
{
    exec("create table g_long (code int primary key, name text, price numeric(19,4), off smallint, note text)");
    exec("insert into g_long select g, 'n' || g, case when g % 11 = 0 then null else g % 5 end, 0, '' "
         "from generate_series(1, 3000) g");
    exec("analyze g_long");
    struct Case {
        const char *where;
        int column;
        Qt::SortOrder order;
        const char *reference;
    };
    const Case cases[] = {
        {"code % 10 <> 0", -1, Qt::AscendingOrder, "code"},                                  // guessed high
        {"(code * 37) % 100 < 50", -1, Qt::AscendingOrder, "code"},                          // guessed low
        {"code % 10 <> 0", 2, Qt::AscendingOrder, "price asc nulls last, code asc"},
        {"(code * 37) % 100 < 50", 2, Qt::DescendingOrder, "price desc nulls first, code desc"},
    };
    for (const Case &c : cases) {
        const QString sql = "select code, name, price, off, note from g_long where " + QString::fromLatin1(c.where);
        const QStringList expected = firstColumn(sql + " order by " + QString::fromLatin1(c.reference));
        const int n = int(expected.size());
        CursorModel m;
        m.setColumns(itemColumns());
        m.setPageSize(50);
        m.sort(c.column, c.order);
        m.open({sql, {}, "code", {}});
        // No events run: the count cannot have been applied yet.
        const int last = m.readLast();
        ASSERT_FALSE(m.totalsKnown()) << c.where;
        EXPECT_NE(m.rowCount(), n) << c.where << ": the estimate should be off for this case";
        EXPECT_EQ(m.text(last, "code"), expected.last()) << c.where;
        EXPECT_EQ(m.text(last - 49, "code"), expected[n - 50]) << c.where;   // the page read at once
        EXPECT_EQ(m.text(last - 120, "code"), expected[n - 121]) << c.where; // backwards from it
        EXPECT_EQ(m.text(70, "code"), expected[70]) << c.where;              // on from the start
        const QPersistentModelIndex lastHeld = m.index(last, 0);
        const QPersistentModelIndex early = m.index(70, 0);
        m.waitForCount();
        EXPECT_TRUE(m.totalsKnown());
        ASSERT_EQ(m.rowCount(), n) << c.where;
        EXPECT_EQ(lastHeld.row(), n - 1) << c.where;
        EXPECT_EQ(early.row(), 70) << c.where;
        QStringList got;
        for (int r = 0; r < n; ++r)
            got << m.text(r, "code");
        EXPECT_EQ(got, expected) << c.where;
    }
}

// A jump to the end made before the server's estimate is in does not wait for it: the
// end stands at a guess and moves to the estimate when it comes, while the count is
// still running, then to its counted place; the row held stays with the end and the
// rows near it read as the server orders them throughout. The estimate and the count
// are held back here by two locks only their connection waits for: the first while the
// query is planned, the second while it runs.
TEST_F(GridTest, TheEndPlacedBeforeTheEstimateMovesToItThenToTheCount)
{
    exec("create table g_long (code int primary key, name text, price numeric(19,4), off smallint, note text)");
    exec("insert into g_long select g, 'n' || g, g % 5, 0, '' from generate_series(1, 3000) g");
    exec("analyze g_long");
    for (const auto &[name, lock, volatility] : {std::tuple{"g_plan_gate", 4241, "immutable"}, {"g_run_gate", 4242, "volatile"}})
        exec(QStringLiteral("create function %1() returns boolean language plpgsql %3 as $$ begin "
                            "if current_setting('application_name') like '%list count' then "
                            "perform pg_advisory_lock_shared(%2); perform pg_advisory_unlock_shared(%2); end if; "
                            "return true; end $$")
                 .arg(name).arg(lock).arg(volatility));
    const QString sql = "select code, name, price, off, note from g_long where code % 10 <> 0 and g_plan_gate() and g_run_gate()";
    const QStringList expected = firstColumn(sql + " order by code");
    const int n = int(expected.size());
    exec("select pg_advisory_lock(4241), pg_advisory_lock(4242)");
    CursorModel m;
    m.setColumns(itemColumns());
    m.setPageSize(50);
    m.open({sql, {}, "code", {}});
    const int guessed = m.readLast() + 1;
    const QPersistentModelIndex lastHeld = m.index(guessed - 1, 0);
    EXPECT_EQ(m.text(guessed - 1, "code"), expected.last());
    EXPECT_EQ(m.text(guessed - 80, "code"), expected[n - 80]); // read back from the end
    exec("select pg_advisory_unlock(4241)");
    test::waitUntilServing([&] { return m.rowCount() != guessed; });
    const int estimated = m.rowCount();
    EXPECT_FALSE(m.totalsKnown()) << "the count is held back";
    ASSERT_NE(estimated, guessed) << "the estimate should move the end";
    EXPECT_EQ(lastHeld.row(), estimated - 1);
    EXPECT_EQ(m.text(estimated - 1, "code"), expected.last());
    EXPECT_EQ(m.text(estimated - 80, "code"), expected[n - 80]);
    EXPECT_EQ(m.text(estimated - 150, "code"), expected[n - 150]);
    EXPECT_EQ(m.text(60, "code"), expected[60]); // on from the start
    exec("select pg_advisory_unlock(4242)");
    m.waitForCount();
    EXPECT_TRUE(m.totalsKnown());
    ASSERT_EQ(m.rowCount(), n);
    EXPECT_EQ(lastHeld.row(), n - 1);
    QStringList got;
    for (int r = 0; r < n; ++r)
        got << m.text(r, "code");
    EXPECT_EQ(got, expected);
}

TEST_F(GridTest, TheEndOfAListThatFitsTheRowsReadSoFarEndsIt)
{
    CursorModel m;
    m.setColumns(itemColumns());
    m.setPageSize(7);
    m.open({"select code, name, price, off, note from g_items union all "
            "select lpad(g::text, 5, '0'), 'n', 1, 0, '' from generate_series(4, 10) g",
            {}, "code", {}});
    m.fetchMore(); // 10 rows, all of them read from the start
    EXPECT_EQ(m.readLast(), 9);
    EXPECT_TRUE(m.totalsKnown());
    EXPECT_EQ(m.text(9, "code"), "00010");
    EXPECT_EQ(m.text(2, "code"), "00003");
}

// Jumps all over a counted list, in every order, each landing on its row: the pages are
// reached from the start, from the end or from a page held on either side.
TEST_F(GridTest, JumpsLandOnTheirRowsFromTheNearestKnownPlace)
{
    exec("create table g_jump (code text primary key, name text, price numeric(19,4), off smallint, note text)");
    exec("insert into g_jump select lpad(g::text, 5, '0'), 'n' || (g % 4), case when g % 9 = 0 then null else g % 3 end, "
         "g % 2, '' from generate_series(1, 500) g");
    const std::pair<int, const char *> orders[] = {
        {-1, "code"}, {2, "price asc nulls last, code asc"}, {-2, "price desc nulls first, code desc"}};
    const int jumps[] = {250, 480, 30, 260, 245, 499, 120, 110, 380, 0, 470, 200, 330};
    for (const auto &[column, reference] : orders) {
        const QStringList expected = firstColumn("select code from g_jump order by " + QString::fromLatin1(reference));
        CursorModel m;
        m.setColumns(itemColumns());
        m.setPageSize(10);
        m.sort(std::abs(column) == 2 ? 2 : -1, column == -2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        m.open({"select code, name, price, off, note from g_jump", {}, "code", {}});
        m.waitForTotals();
        ASSERT_EQ(m.rowCount(), 500);
        for (const int r : jumps) {
            EXPECT_EQ(m.text(r, "code"), expected[r]) << reference << " row " << r;
            EXPECT_EQ(m.text(r + (r < 499 ? 1 : -1), "code"), expected[r + (r < 499 ? 1 : -1)]) << reference;
        }
    }
}

// A list longer than the rows the view is given: the view holds a window of them and
// never more, and every row is still reached, by the keys as by the grid's bar, each
// showing its own cells.
// A search that leaves a few rows of a long list hides the bar but keeps its place, so the
// window is not laid out again; the cells show their texts, cut with "…" when too wide.
TEST_F(GridTest, ABarHiddenByAShortListKeepsItsPlaceAndCellsShowTheirTexts)
{
    grid.setColumns({{"code", "编号", GridColumn::Text, 80}, {"name", "名称", GridColumn::Text, 60}});
    grid.resize(400, 200);
    grid.show();
    grid.open({"select lpad(g::text, 5, '0') as code, '很长的名称很长的名称' || g as name from generate_series(1, 500) g",
               {}, "code", {}});
    grid.model()->waitForTotals();
    QApplication::processEvents();
    auto *bar = grid.findChild<QScrollBar *>("rowsBar");
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->isVisible());
    const int width = grid.view()->width();
    grid.open({"select '00001' as code, '短' as name", {}, "code", {}});
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(grid.view()->width(), width);
    EXPECT_EQ(grid.currentRow(), 0);

    grid.open({"select '00001' as code, '很长的名称很长的名称很长的名称' as name", {}, "code", {}});
    QApplication::processEvents();
    const QImage shot = grid.view()->viewport()->grab().toImage();
    const QRect nameCell = grid.view()->visualRect(grid.view()->model()->index(0, 1));
    const QRect codeCell = grid.view()->visualRect(grid.view()->model()->index(0, 0));
    // Ink in both cells, none past the name's cell (the text is cut, not spilled).
    auto inked = [](const QImage &img, const QRect &r) {
        const QRgb back = img.pixel(r.topLeft());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (img.pixel(x, y) != back)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(shot, codeCell.adjusted(2, 2, -2, -2)));
    EXPECT_TRUE(inked(shot, nameCell.adjusted(2, 2, -2, -2)));
    EXPECT_FALSE(inked(shot, QRect(nameCell.right() + 2, nameCell.top() + 2, 40, nameCell.height() - 4)));

    // Rows too low for their font: a text is cut at its row, not spilled past it (below
    // the last row, where nothing is drawn after it).
    QFont big = grid.view()->font();
    big.setPixelSize(24);
    grid.view()->setFont(big);
    grid.view()->verticalHeader()->setMinimumSectionSize(1);
    grid.view()->verticalHeader()->setDefaultSectionSize(10);
    grid.open({"select '00001' as code, '' as name union all select '00002', '名称'", {}, "code", {}});
    QApplication::processEvents();
    const QImage low = grid.view()->viewport()->grab().toImage();
    const QRect last = grid.view()->visualRect(grid.view()->model()->index(1, 1));
    ASSERT_EQ(last.height(), 9); // the row less its grid line
    EXPECT_TRUE(inked(low, last.adjusted(2, 0, -2, 0)));
    EXPECT_FALSE(inked(low, QRect(last.left() + 2, last.bottom() + 2, last.width() - 4, 12)));
}

// The column titles are kept as pictures of the style's drawing: in every state a list
// leaves them (a row selected, the only row selected, none, an order arrow, a title
// narrowed) they look as a plain header over the same rows and selection draws them.
TEST_F(GridTest, TheTitlesLookAsAPlainHeaderDrawsThemInEveryState)
{
    QWidget window;
    auto *lay = new QVBoxLayout(&window);
    grid.setParent(&window);
    lay->addWidget(&grid);
    QTableView plain(&window);
    lay->addWidget(&plain);
    window.resize(500, 400);
    openItems();
    plain.setModel(grid.view()->model());
    plain.setSelectionModel(grid.view()->selectionModel());
    window.show();
    grid.show();
    QHeaderView *mine = grid.view()->horizontalHeader();
    QHeaderView *theirs = plain.horizontalHeader();
    theirs->setHighlightSections(mine->highlightSections());
    theirs->setSectionsClickable(true);
    theirs->setSortIndicatorShown(true);
    auto same = [&](const char *state) {
        for (int c = 0; c < mine->count(); ++c)
            theirs->resizeSection(c, mine->sectionSize(c));
        theirs->setSortIndicator(mine->sortIndicatorSection(), mine->sortIndicatorOrder());
        theirs->resize(mine->size());
        QApplication::processEvents();
        // The titles themselves; the two views give their headers widths of their own.
        ASSERT_EQ(mine->length(), theirs->length()) << state;
        const QRect titles(0, 0, std::min({mine->length(), mine->viewport()->width(), theirs->viewport()->width()}),
                           mine->viewport()->height());
        ASSERT_EQ(theirs->viewport()->height(), titles.height()) << state;
        const QImage a = mine->viewport()->grab(titles).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage b = theirs->viewport()->grab(titles).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(a == b) << state;
    };
    same("the first of three rows selected");
    grid.open(items(" where code = '00002'"));
    same("the only row selected");
    grid.open(items(" where code = 'none'"));
    same("no row");
    openItems();
    same("the first of three again");
    grid.view()->sortByColumn(1, Qt::DescendingOrder);
    same("ordered by the name");
    grid.view()->setColumnWidth(1, 40);
    same("the name's title narrowed");
    grid.setParent(nullptr);
}

TEST_F(GridTest, AListLongerThanTheViewsWindowIsWalkedWholeByKeysAndByTheBar)
{
    auto code = [](int row) { return QString::number(row + 1).rightJustified(5, u'0'); };
    grid.setClickableCheck("off");
    grid.rowWindow()->setLimit(100);
    grid.model()->setPageSize(20);
    grid.resize(600, 300);
    grid.show();
    grid.open({"select lpad(g::text, 5, '0') as code, 'n' || g as name, g as price, g % 2 as off, '' as note "
               "from generate_series(1, 1000) g",
               {}, "code", {}});
    grid.model()->waitForTotals();
    QApplication::processEvents();
    QTableView *v = grid.view();
    auto *bar = grid.findChild<QScrollBar *>("rowsBar");
    ASSERT_TRUE(bar);
    ASSERT_EQ(grid.model()->rowCount(), 1000);
    EXPECT_EQ(v->model()->rowCount(), 100);
    EXPECT_EQ(v->verticalHeader()->count(), 100);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(v->verticalScrollBar()->isVisible());

    const auto shown = [&] { return v->currentIndex().data().toString(); };
    for (int r = 1; r < 1000; ++r) {
        QTest::keyClick(v, Qt::Key_Down);
        QApplication::processEvents();
        ASSERT_EQ(grid.currentRow(), r);
        ASSERT_EQ(shown(), code(r)) << r;
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    for (int r = 999, i = 0; r > 0; ++i) {
        ASSERT_LT(i, 200);
        QTest::keyClick(v, Qt::Key_PageUp);
        QApplication::processEvents();
        ASSERT_LT(grid.currentRow(), r);
        r = grid.currentRow();
        ASSERT_EQ(shown(), code(r));
    }
    EXPECT_EQ(grid.currentRow(), 0);
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(grid.currentRow(), 999);
    EXPECT_EQ(shown(), code(999));
    QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(grid.currentRow(), 0);

    // The wheel over the rows scrolls through the whole list too.
    bar->setValue(0);
    QApplication::processEvents();
    for (int top = 0, i = 0; bar->value() < bar->maximum(); ++i) {
        ASSERT_LT(i, 1000);
        const QPoint at(5, 5);
        QWheelEvent wheel(at, v->viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(v->viewport(), &wheel);
        QApplication::processEvents();
        const QModelIndex first = v->indexAt(QPoint(2, 2));
        ASSERT_GT(grid.rowOf(first), top);
        top = grid.rowOf(first);
        ASSERT_EQ(first.data().toString(), code(top));
        ASSERT_NEAR(bar->value(), top, 1); // the last screen shows its first row cut
    }
    grid.selectRow(3);
    for (const int top : {500, 10, 940, 333}) {
        bar->setValue(top);
        QApplication::processEvents();
        const QModelIndex first = v->indexAt(QPoint(2, 2));
        EXPECT_EQ(grid.rowOf(first), top);
        EXPECT_EQ(first.data().toString(), code(top));
        // Scrolled away, the operator is still on the row chosen, and back on it marked.
        EXPECT_EQ(grid.currentRow(), 3);
        EXPECT_EQ(grid.currentText("code"), code(3));
        if (top == 10) {
            EXPECT_EQ(shown(), code(3));
        }
    }
    QTest::keyClick(v, Qt::Key_Down); // from that row
    QApplication::processEvents();
    EXPECT_EQ(grid.currentRow(), 4);
    EXPECT_EQ(shown(), code(4));

    // A row far off is brought into the window, and what is done on it names its row.
    QList<QPair<int, bool>> asked;
    QList<int> activated;
    QObject::connect(&grid, &DataGrid::checkClicked, [&](int row, bool on) { asked.push_back({row, on}); });
    QObject::connect(&grid, &DataGrid::rowActivated, [&](int row) { activated << row; });
    grid.selectRow(776);
    QApplication::processEvents();
    EXPECT_EQ(grid.currentText("code"), code(776));
    EXPECT_EQ(shown(), code(776));
    QTest::keyClick(v, Qt::Key_Space);
    QTest::keyClick(v, Qt::Key_Return);
    const QPoint name = v->visualRect(v->currentIndex().siblingAtColumn(1)).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, name); // a double click's first press
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, name);
    EXPECT_EQ(asked, (QList<QPair<int, bool>>{{776, false}})); // row 777 is odd: ticked
    EXPECT_EQ(activated, (QList<int>{776, 776}));
    EXPECT_EQ(v->verticalHeader()->count(), 100);
}

// The end read before the count, in a list longer than the view's window: when the
// count moves it to its place, the operator stays on the same row, and the rows
// above it are the list's.
TEST_F(GridTest, TheEndReadBeforeTheCountStaysUnderTheCursorInTheWindow)
{
    exec("create table g_long (code int primary key, name text, price numeric(19,4), off smallint, note text)");
    exec("insert into g_long select g, 'n' || g, g % 5, 0, '' from generate_series(1, 3000) g");
    exec("analyze g_long");
    for (const char *where : {"code % 10 <> 0", "(code * 37) % 100 < 50"}) { // guessed high, guessed low
        const QString sql = "select code, name, price, off, note from g_long where " + QString::fromLatin1(where);
        const QStringList expected = firstColumn(sql + " order by code");
        const int n = int(expected.size());
        DataGrid g;
        g.setColumns(itemColumns());
        g.rowWindow()->setLimit(100);
        g.model()->setPageSize(50);
        g.resize(600, 300);
        g.show();
        g.open({sql, {}, "code", {}});
        g.selectLast(); // no events run: the count is not in yet
        ASSERT_FALSE(g.model()->totalsKnown()) << where;
        EXPECT_NE(g.model()->rowCount(), n) << where << ": the estimate should be off for this case";
        EXPECT_EQ(g.currentText("code"), expected.last()) << where;
        EXPECT_EQ(g.view()->currentIndex().data().toString(), expected.last()) << where;
        g.model()->waitForCount();
        QApplication::processEvents();
        ASSERT_EQ(g.model()->rowCount(), n) << where;
        EXPECT_EQ(g.currentRow(), n - 1) << where;
        EXPECT_EQ(g.view()->currentIndex().data().toString(), expected.last()) << where;
        EXPECT_LE(g.view()->verticalHeader()->count(), 100) << where;
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(g.view(), Qt::Key_Up);
        QApplication::processEvents();
        EXPECT_EQ(g.currentRow(), n - 31) << where;
        EXPECT_EQ(g.view()->currentIndex().data().toString(), expected[n - 31]) << where;
    }
}

TEST_F(GridTest, FailingQueryThrowsAndKeepsTheRowsShown)
{
    openItems();
    grid.selectRow(1);
    EXPECT_THROW(grid.open({"select * from no_such_table", {}, "code", {}}), DbError);
    EXPECT_EQ(shownCodes(), QStringList({"00001", "00002", "00003"}));
    EXPECT_EQ(grid.footer()->text(), "记录数：3    售价：153.63");
    EXPECT_EQ(grid.currentText("code"), "00002");
    grid.reopen(); // the query shown before still stands
    EXPECT_EQ(grid.model()->totalCount(), 3);
}

TEST_F(GridTest, LayoutRoundTripThroughGridIni)
{
    QHeaderView *h = grid.view()->horizontalHeader();
    h->moveSection(h->visualIndex(2), 0); // price first
    grid.setColumnVisible(4, false);
    grid.view()->setColumnWidth(1, 211);
    IniFile ini(QDir(programDir()).filePath("Grid.ini"));
    grid.saveLayout(ini, "F_Test_List");

    DataGrid other;
    other.setObjectName("DBGridEh1");
    other.setColumns(itemColumns());
    other.restoreLayout(IniFile(ini.path()), "F_Test_List");
    EXPECT_EQ(other.layoutText(), grid.layoutText());
    EXPECT_EQ(other.visibleColumns(), QList<int>({2, 0, 1, 3}));
    EXPECT_EQ(other.view()->columnWidth(1), 211);
    EXPECT_FALSE(other.isColumnVisible(4));

    // Another window's section and unknown columns leave the defaults alone.
    DataGrid fresh;
    fresh.setObjectName("DBGridEh1");
    fresh.setColumns(itemColumns());
    fresh.restoreLayout(ini, "F_Other");
    EXPECT_EQ(fresh.visibleColumns(), QList<int>({0, 1, 2, 3, 4}));
    fresh.applyLayout("gone:50:1;name:99:0;junk");
    EXPECT_FALSE(fresh.isColumnVisible(1));
    EXPECT_EQ(fresh.visibleColumns(), QList<int>({0, 2, 3, 4}));
}

TEST_F(GridTest, ExportProposesTheListTitleInTheDocumentsFolder)
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(proposedExportName("产品信息表"), QDir(docs).filePath("产品信息表.xlsx"));
    EXPECT_EQ(proposedExportName("a/b:c"), QDir(docs).filePath("a_b_c.xlsx"));
}

TEST_F(GridTest, XlsxExtensionIsAddedOnlyWhenMissing)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/tmp/a", "/tmp/a.xlsx"}, {"/tmp/a.xlsx", "/tmp/a.xlsx"}, {"/tmp/a.XLSX", "/tmp/a.XLSX"},
        {"/tmp/a.xls", "/tmp/a.xls.xlsx"}, {"/tmp/产品.txt", "/tmp/产品.txt.xlsx"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(withXlsxExtension(QString::fromUtf8(in)), QString::fromUtf8(out));
}

TEST_F(GridTest, ExportWritesTheVisibleColumnsAndEveryRow)
{
    openItems();
    grid.setColumnVisible(4, false);
    QHeaderView *h = grid.view()->horizontalHeader();
    h->moveSection(h->visualIndex(1), 0); // name first
    ui::seam::file(QDir(programDir()).filePath("产品"));
    ui::seam::expectMessage("导出完成！");
    exportList(grid, "产品信息表", nullptr);
    EXPECT_EQ(ui::seam::messages(), QStringList({"导出完成！"}));
    const QString file = QDir(programDir()).filePath("产品.xlsx");
    ASSERT_TRUE(QFile::exists(file));

    const QString strings = runTool("unzip", {"-p", file, "xl/sharedStrings.xml"});
    const QString sheet = runTool("unzip", {"-p", file, "xl/worksheets/sheet1.xml"});
    for (const char *s : {"名称", "编号", "售价", "是否禁用", "洗车", "打蜡 50%", "Seat cover", "00003"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(s))) << s;
    EXPECT_FALSE(strings.contains("备注"));
    EXPECT_FALSE(strings.contains("hidden-note"));
    // The header row holds the captions in view order: name first.
    EXPECT_LT(strings.indexOf("名称"), strings.indexOf("编号"));
    EXPECT_TRUE(sheet.contains("<v>120.5</v>"));
    EXPECT_TRUE(sheet.contains("<v>8.125</v>"));
    EXPECT_TRUE(sheet.contains("r=\"A4\"")) << "three data rows under the header";
    EXPECT_FALSE(sheet.contains("r=\"A5\""));
    EXPECT_FALSE(sheet.contains("r=\"E1\"")) << "four visible columns";
}

TEST_F(GridTest, ExportAndPrintDoNothingOnAnEmptyList)
{
    grid.open(items(" where false"));
    exportList(grid, "标题", nullptr);
    printList(grid, "标题", nullptr);
    EXPECT_TRUE(ui::seam::shown().isEmpty());
}

TEST_F(GridTest, PrintShowsThePreviewAndPdfHoldsTitleColumnsAndRows)
{
    openItems();
    grid.setColumnVisible(4, false);
    ui::seam::modal([](QDialog *) { return int(QDialog::Rejected); }); // the preview, closed
    printList(grid, "产品信息表", nullptr);
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].kind, ui::Shown::Modal);
    EXPECT_EQ(ui::seam::shown()[0].text, "PrintPreview");

    const QString pdf = QDir(programDir()).filePath("list.pdf");
    ASSERT_TRUE(printGridToPdf(grid, "产品信息表", pdf));
    const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
    // (no 车 here: the PDF maps its glyph back to a look-alike radical)
    for (const char *s : {"产品信息表", "编号", "名称", "售价", "打蜡 50%", "120.50", "8.13", "00003"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("hidden-note"));
    EXPECT_FALSE(text.contains("备注"));
}

TEST_F(GridTest, PrintRunsOverSeveralPagesRepeatingTheTitles)
{
    grid.open({"select lpad(g::text, 5, '0') as code, 'row' || g as name, g as price, 0 as off, '' as note "
               "from generate_series(1, 300) g",
               {}, "code", {}});
    const QString pdf = QDir(programDir()).filePath("long.pdf");
    ASSERT_TRUE(printGridToPdf(grid, "长列表", pdf));
    const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains("00300")) << text.right(600).toStdString();
    EXPECT_TRUE(text.contains("300.00"));
    EXPECT_GE(text.count(u'\f'), 2) << "more than one page";
    EXPECT_GE(text.count("名称"), 2) << "titles on each page";
}

TEST_F(GridTest, ColumnChooserShowsTheTickedColumnsOnly)
{
    openItems();
    ui::seam::modal([](QDialog *d) {
        auto *list = d->findChild<QListWidget *>("CheckListBox1");
        EXPECT_EQ(d->windowTitle(), "设置显示列");
        EXPECT_EQ(list->count(), 5);
        EXPECT_EQ(list->item(1)->text(), "名称");
        list->item(1)->setCheckState(Qt::Unchecked);
        list->item(4)->setCheckState(Qt::Unchecked);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(SeTtitle(grid));
    EXPECT_EQ(grid.visibleColumns(), QList<int>({0, 2, 3}));

    // Cancel leaves the columns as they are.
    ui::seam::modal([](QDialog *d) {
        d->findChild<QListWidget *>("CheckListBox1")->item(1)->setCheckState(Qt::Checked);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(SeTtitle(grid));
    EXPECT_EQ(grid.visibleColumns(), QList<int>({0, 2, 3}));
}

TEST_F(GridTest, ColumnChooserRefusedWithoutTheRight)
{
    openItems();
    session().SystemRights = "11111110";
    ui::seam::modal([](QDialog *d) { // the notice, were the chooser shown instead it would hide a column
        if (auto *list = d->findChild<QListWidget *>("CheckListBox1"))
            list->item(0)->setCheckState(Qt::Unchecked);
        return int(QDialog::Accepted);
    });
    EXPECT_FALSE(SeTtitle(grid));
    session() = test::sessionWithEveryRight();
    EXPECT_EQ(grid.visibleColumns(), QList<int>({0, 1, 2, 3, 4}));
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].text, "F_Popedom");
}

// A withheld column stays hidden by every route that shows columns: the chooser does not
// offer it, setColumnVisible and a stored layout leave it hidden, print, export and the
// footer leave it out, and the layout saved keeps what the stored one said of it.
TEST_F(GridTest, AWithheldColumnIsShownByNoRoute)
{
    const struct {
        const char *stored; // the price column in the stored layout
        const char *saved;
    } cases[] = {
        {"price:90:1", "price:90:1"},
        {"price:90:0", "price:70:0"}, // a hidden column keeps its own width, as every grid saves it
        {"", "price:70:1"}, // no layout: the column's own default
    };
    for (const auto &c : cases) {
        DataGrid g;
        g.setObjectName("DBGridEh1");
        g.setColumns(itemColumns());
        g.applyLayout(QString::fromLatin1("code:60:1;name:120:1;") + c.stored + ";off:50:1;note:100:0");
        g.withholdColumns({"PRICE"}); // fields are matched as the model matches them
        g.open(items());
        const int price = g.model()->columnOf("price");
        EXPECT_TRUE(g.isColumnWithheld(price));
        EXPECT_FALSE(g.isColumnVisible(price)) << c.stored;
        g.setColumnVisible(price, true);
        EXPECT_FALSE(g.isColumnVisible(price)) << c.stored;
        // What is saved for it is what was stored, whatever was tried meanwhile.
        EXPECT_TRUE(g.layoutText().contains(QString::fromLatin1(c.saved)))
            << c.stored << " -> " << g.layoutText().toStdString();
        g.applyLayout("price:80:1");
        EXPECT_FALSE(g.isColumnVisible(price)) << c.stored;
        EXPECT_FALSE(g.footer()->text().contains("售价")) << g.footer()->text().toStdString();
        EXPECT_TRUE(g.footer()->text().startsWith("记录数：3"));

        ui::seam::modal([](QDialog *d) {
            auto *list = d->findChild<QListWidget *>("CheckListBox1");
            QStringList offered;
            for (int i = 0; i < list->count(); ++i) {
                offered << list->item(i)->text();
                list->item(i)->setCheckState(Qt::Checked);
            }
            EXPECT_EQ(offered, QStringList({"编号", "名称", "是否禁用", "备注"}));
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(SeTtitle(g));
        EXPECT_FALSE(g.isColumnVisible(price));
        EXPECT_TRUE(g.isColumnVisible(g.model()->columnOf("note"))); // the rest follows the ticks
        EXPECT_FALSE(g.visibleColumns().contains(price));
    }

    // Export and print leave it out.
    DataGrid g;
    g.setColumns(itemColumns());
    g.withholdColumns({"price"});
    g.open(items());
    ui::seam::file(QDir(programDir()).filePath("withheld"));
    ui::seam::expectMessage("导出完成！");
    exportList(g, "产品信息表", nullptr);
    EXPECT_EQ(ui::seam::messages(), QStringList({"导出完成！"}));
    const QString file = QDir(programDir()).filePath("withheld.xlsx");
    const QString strings = runTool("unzip", {"-p", file, "xl/sharedStrings.xml"});
    const QString sheet = runTool("unzip", {"-p", file, "xl/worksheets/sheet1.xml"});
    EXPECT_TRUE(strings.contains("名称"));
    EXPECT_FALSE(strings.contains("售价"));
    EXPECT_FALSE(sheet.contains("<v>120.5</v>"));
    const QString pdf = QDir(programDir()).filePath("withheld.pdf");
    ASSERT_TRUE(printGridToPdf(g, "产品信息表", pdf));
    const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains("名称"));
    EXPECT_FALSE(text.contains("售价"));
    EXPECT_FALSE(text.contains("120.50"));
}

// A clickable check column reports the state asked for and leaves the rows and the
// other columns as they were; a double click on it does not activate the row.
TEST_F(GridTest, AClickableCheckColumnAsksForTheOtherState)
{
    grid.setClickableCheck("off");
    openItems();
    grid.show();
    QList<QPair<int, bool>> asked;
    int activated = 0;
    QObject::connect(&grid, &DataGrid::checkClicked, [&](int row, bool on) { asked.push_back({row, on}); });
    QObject::connect(&grid, &DataGrid::rowActivated, [&](int) { ++activated; });
    QTableView *v = grid.view();
    auto cell = [&](int row, int col) { return v->visualRect(v->model()->index(row, col)).center(); };
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell(0, 3));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell(1, 3));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell(1, 1));
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cell(2, 3));
    EXPECT_EQ(activated, 0);
    grid.selectRow(2);
    QTest::keyClick(v, Qt::Key_Space);
    ASSERT_GE(asked.size(), 3);
    EXPECT_EQ(asked[0], qMakePair(0, true));
    EXPECT_EQ(asked[1], qMakePair(1, false));
    EXPECT_EQ(asked.last(), qMakePair(2, true));
    EXPECT_EQ(grid.model()->text(1, QStringLiteral("off")), "1"); // the grid writes nothing itself
}

// A footer of many figures wraps between them at the grid's width, never inside one, and
// never asks its window to be wider than its widest figure.
TEST(GridFooter, WrapsBetweenFiguresAndNeverWidensItsWindow)
{
    DataGrid grid;
    QLabel *footer = grid.footer();
    QStringList figures{QStringLiteral("记录数：12")};
    for (const char *caption : {"应收金额", "实收金额", "优惠金额", "现金", "储值卡", "信用卡", "代金券", "挂账金额"})
        figures << QString::fromUtf8(caption) + QStringLiteral("：128888.00");
    footer->setText(figures.join(QStringLiteral("    ")));
    const QFontMetrics fm = footer->fontMetrics();
    int widest = 0;
    for (const QString &f : figures)
        widest = std::max(widest, fm.horizontalAdvance(f));
    EXPECT_LE(footer->minimumSizeHint().width(), widest + 10);
    EXPECT_LT(grid.minimumSizeHint().width(), fm.horizontalAdvance(footer->text()) / 2);
    // At a narrow width it takes more lines, each figure whole on one of them.
    ASSERT_TRUE(footer->hasHeightForWidth());
    EXPECT_EQ(footer->heightForWidth(fm.horizontalAdvance(footer->text()) + 10), fm.height());
    EXPECT_GE(footer->heightForWidth(widest + 4), 4 * fm.height());
}

// A footer that comes back to a text it showed before measures it as it did then, at
// whatever width it now has, and measures every text anew in a new font.
TEST(GridFooter, ATextShownAgainMeasuresAsBeforeAndANewFontMeasuresAnew)
{
    DataGrid grid;
    QLabel *footer = grid.footer();
    const QString many = QStringLiteral("记录数：12    应收金额：128888.00    实收金额：128888.00    优惠金额：0.00");
    const QString one = QStringLiteral("记录数：…");
    footer->setText(many);
    const QSize manyHint = footer->sizeHint();
    const int narrow = footer->minimumSizeHint().width() + 2;
    const int manyLines = footer->heightForWidth(narrow);
    const int wide = manyHint.width() + 10;
    footer->setText(one);
    const QSize oneHint = footer->sizeHint();
    EXPECT_LT(oneHint.width(), manyHint.width());
    EXPECT_EQ(footer->heightForWidth(narrow), footer->fontMetrics().height());
    footer->setText(many);
    EXPECT_EQ(footer->sizeHint(), manyHint);
    EXPECT_EQ(footer->heightForWidth(wide), footer->fontMetrics().height()); // a width it had not had
    EXPECT_EQ(footer->heightForWidth(narrow), manyLines);
    footer->setText(one);
    EXPECT_EQ(footer->sizeHint(), oneHint);

    QFont big = footer->font();
    big.setPixelSize(big.pixelSize() > 0 ? big.pixelSize() * 2 : 30);
    footer->setFont(big);
    EXPECT_GT(footer->sizeHint().width(), oneHint.width());
    footer->setText(many);
    EXPECT_GT(footer->sizeHint().width(), manyHint.width());
}
