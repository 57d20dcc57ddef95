/*
 * Checks that a ListWindow whose body is a row holding an optional tree and a column of search
 * strip plus grid finds the form's own grid. It also checks that the grid takes nearly all the
 * width beside the tree and that no search field is squeezed. The test runs once with the tree and
 * once without, at 1024×768, after the window is exposed.
 */
#include "LayoutChecks.h"
#include "widgets/DataGrid.h"
#include "widgets/ListWindow.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kv;

namespace {
// A list window as the catalogue forms build theirs: a tree beside a search strip and
// the form's own grid.
class TreeList : public widgets::ListWindow {
public:
    explicit TreeList(bool tree) : ListWindow(QStringLiteral("F_Test_List"), QStringLiteral("测试列表"))
    {
        auto *body = new QWidget(this);
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        // The tree's width is held between 180 and 260 pixels, so it cannot take the space the
        // grid is meant to fill.
        if (tree) {
            auto *t = new QTreeWidget(body);
            t->setMinimumWidth(180);
            t->setMaximumWidth(260);
            row->addWidget(t);
        }
        auto *column = new QVBoxLayout;
        auto *search = new QHBoxLayout;
        auto *edit = new QLineEdit(body);
        edit->setObjectName(QStringLiteral("AdvEdit1"));
        edit->setPlaceholderText(QStringLiteral("可以输入编号、名称、名称简码查询"));
        // Stretch 1 lets the edit take the spare width of the search row, while the button and
        // check box keep their size hints.
        search->addWidget(edit, 1);
        search->addWidget(new QPushButton(QStringLiteral("查询"), body));
        search->addWidget(new QCheckBox(QStringLiteral("显示禁用项目"), body));
        column->addLayout(search);
        auto *g = new widgets::DataGrid(body);
        g->setObjectName(QStringLiteral("DBGridEh1"));
        column->addWidget(g, 1);
        // Stretch 1 gives the column all the width the tree leaves, and the column passes it on to
        // the grid.
        row->addLayout(column, 1);
        // The window takes the finished body here; grid() is read from it only after this call.
        setBody(body);
    }
};
} // namespace

TEST(ListWindow, TheFormsGridFillsTheWidthBesideItsTreeAndTheSearchFieldsKeepTheirWidth)
{
    for (bool tree : {true, false}) {
        TreeList w(tree);
        w.resize(1024, 768);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        const widgets::DataGrid *grid = w.grid();
        ASSERT_EQ(grid->objectName(), "DBGridEh1");
        // The grid's parent is the body, and the body's parent is the window, so the grid found is
        // the one built above and not one the window adds itself.
        ASSERT_EQ(grid->parentWidget()->parentWidget(), &w) << "the form's own grid";
        // Integer arithmetic: if the width beside the tree is 800 pixels, the grid must be at
        // least 720.
        EXPECT_GE(grid->width(), test::widthBesideTree(&w) * 9 / 10) << tree;
        EXPECT_EQ(test::narrowFields(&w, grid), QStringList()) << tree;
    }
}
