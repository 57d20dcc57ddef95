#include "widgets/WaitCursor.h"
#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <stdexcept>

using kv::widgets::WaitCursor;

namespace {
bool hourglass()
{
    return QGuiApplication::overrideCursor() != nullptr;
}
} // namespace

TEST(WaitCursor, AnExceptionInsideStillRestoresTheCursor)
{
    ASSERT_FALSE(hourglass());
    try {
        WaitCursor wait;
        EXPECT_TRUE(hourglass());
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw std::runtime_error("statement failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(hourglass());
}

TEST(WaitCursor, RestoredEarlyIsNotRestoredAgain)
{
    // An outer cursor someone else set must survive an inner early restore.
    WaitCursor outer;
    {
        WaitCursor inner;
        inner.restore();
        EXPECT_TRUE(hourglass());
        inner.restore();
        EXPECT_TRUE(hourglass());
    }
    EXPECT_TRUE(hourglass());
    outer.restore();
    EXPECT_FALSE(hourglass());
}
