#include "util/OpenerSlot.h"
#include <gtest/gtest.h>

namespace {
// Two slots of the same type, as two openers of one signature are.
std::function<int()> &first()
{
    static kv::OpenerSlot<std::function<int()>> s;
    return s.fn;
}
std::function<int()> &second()
{
    static kv::OpenerSlot<std::function<int()>> s;
    return s.fn;
}
} // namespace

TEST(OpenerSlot, ClearingEmptiesEverySlotMadeAndTheyCanBeInstalledAgain)
{
    first() = [] { return 1; };
    second() = [] { return 2; };
    kv::clearOpenerSlots();
    EXPECT_FALSE(first());
    EXPECT_FALSE(second());
    second() = [] { return 3; };
    EXPECT_EQ(second()(), 3);
    kv::clearOpenerSlots();
    EXPECT_FALSE(second());
}
