/*
 * Checks the frameless corner pop-up, which shows its title and text in child labels named "Title"
 * and "Text". ShowPopUp starts it below its resting place; it then slides there and hides itself
 * once its show time runs out. Calling ShowPopUp again while it is up only swaps the text, and a
 * left click hides it at once.
 */
#include "util/MSNPopUp.h"
#include "Patience.h"
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using kv::ui::MSNPopUp;

TEST(MSNPopUp, SlidesIntoTheCornerAndClosesItself)
{
    MSNPopUp p;
    p.setTitle("会员来电提示");
    p.setText("陌生人来电：13800000000");
    // A short show time lets the self-close happen within the wait below.
    p.setShowTime(100);
    EXPECT_TRUE(p.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(p.findChild<QLabel *>("Title")->text(), "会员来电提示");
    EXPECT_EQ(p.findChild<QLabel *>("Text")->text(), "陌生人来电：13800000000");
    p.ShowPopUp();
    ASSERT_TRUE(p.isVisible());
    EXPECT_GT(p.pos().y(), p.restingPlace().y()); // starts below its place
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.pos() == p.restingPlace(); }, kv::test::PatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p.isVisible(); }, kv::test::PatienceMs));
}

TEST(MSNPopUp, ANewTextWhileUpKeepsItUpAndAClickClosesIt)
{
    MSNPopUp p;
    // A long show time keeps it up, so only the click can hide it.
    p.setShowTime(60000);
    p.setText("会员：甲");
    p.ShowPopUp();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.pos() == p.restingPlace(); }, kv::test::PatienceMs));
    p.setText("会员：乙");
    p.ShowPopUp();
    EXPECT_EQ(p.pos(), p.restingPlace()); // no second slide
    EXPECT_EQ(p.text(), "会员：乙");
    // It is hidden straight after the click, with no wait.
    QTest::mouseClick(&p, Qt::LeftButton);
    EXPECT_FALSE(p.isVisible());
}
