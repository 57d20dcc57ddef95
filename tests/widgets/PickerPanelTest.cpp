#include "widgets/FloatingPanel.h"
#include "widgets/QuietTabs.h"
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kv::widgets;

namespace {

// Counts the paint events a widget gets.
class Paints : public QObject {
public:
    explicit Paints(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Everything the event loop has waiting, the layouts' requests and the paints they bring.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QRect placeIn(QWidget *w, QWidget *parent)
{
    return QRect(w->mapTo(parent, QPoint(0, 0)), w->size());
}

} // namespace

// A picker placed over a list covers the top of it at its width, follows it when the
// window is resized, and moves nothing when it shows or hides.
TEST(PickerPanel, CoversTheTopOfItsListAndMovesNothing)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLineEdit);
    auto *panel = new QWidget;
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(new QListWidget);
    layout->addWidget(panel);
    auto *list = new QListWidget;
    layout->addWidget(list);
    floatOver(panel, list);
    panel->hide();
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    const QRect before = placeIn(list, &window);

    panel->show();
    settle();
    EXPECT_EQ(placeIn(list, &window), before);
    EXPECT_EQ(panel->geometry(), QRect(before.topLeft(), QSize(before.width(), before.height() / 2)));
    EXPECT_EQ(window.childAt(before.center() - QPoint(0, before.height() / 4)), panel->findChild<QListWidget *>()->viewport());
    EXPECT_TRUE(panel->autoFillBackground());

    window.resize(800, 600);
    settle();
    const QRect grown = placeIn(list, &window);
    ASSERT_NE(grown, before);
    EXPECT_EQ(panel->geometry(), QRect(grown.topLeft(), QSize(grown.width(), grown.height() / 2)));

    panel->hide();
    settle();
    EXPECT_EQ(placeIn(list, &window), grown);
}

// A page's child shown repaints no tab bar, yet the window still makes room for a page
// that needs more; a tab bar that changes is laid out again.
TEST(QuietTabs, APagesChangeRepaintsNoTabBarAndTheWindowStillFollowsIt)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *tabs = new QTabWidget;
    layout->addWidget(tabs);
    layout->addWidget(new QLabel(QStringLiteral("合计")));
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(new QLabel(QStringLiteral("项目编号")));
    auto *shownLater = new QLabel(QStringLiteral("选中"));
    pageLayout->addWidget(shownLater);
    shownLater->hide();
    tabs->addTab(page, QStringLiteral("单项服务"));
    tabs->addTab(new QWidget, QStringLiteral("产品消费"));
    quietTabs(tabs);
    window.resize(500, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    Paints bar(tabs->tabBar());

    shownLater->show();
    settle();
    EXPECT_EQ(bar.count, 0);
    EXPECT_GT(shownLater->height(), 0);
    EXPECT_TRUE(page->geometry().contains(shownLater->geometry()));

    shownLater->setMinimumHeight(600);
    settle();
    EXPECT_GE(tabs->height(), 600);
    EXPECT_GE(page->height(), 600);

    tabs->tabBar()->setTabText(0, QStringLiteral("单项服务（会员价）及其提成"));
    settle();
    EXPECT_GE(tabs->tabBar()->width(), tabs->tabBar()->sizeHint().width());
    EXPECT_GT(bar.count, 0);
}
