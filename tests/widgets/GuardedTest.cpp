/*
 * Checks how widgets::guarded runs a statement. A database error is caught, shown through the ui
 * seam with its user text, a fixed caption and the raw text as detail, and turned into false. Any
 * other exception passes through unless guarded is given a wider exception type. The fixture makes
 * the seam strict and checks in TearDown that no announced message is still waiting, so each test
 * must announce every message it causes.
 */
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "widgets/ErrorBox.h"
#include "TestDb.h"
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kv;

namespace {
class Guarded : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // In strict mode the seam hands each complaint to this lambda, which records it as a
        // failure of the running test instead of letting it pass.
        ui::seam::setStrict([](const QString &complaint) { ADD_FAILURE() << complaint.toStdString(); });
    }
    void TearDown() override
    {
        // Runs before the base TearDown, so a message announced with expectMessage but never shown
        // fails the test that announced it.
        EXPECT_EQ(ui::seam::pending(), 0);
        UiTest::TearDown();
    }
};
} // namespace

TEST_F(Guarded, ADatabaseErrorIsShownInChineseAndReportedAsFalse)
{
    bool after = false;
    ui::seam::expectMessage(QStringLiteral("读不到会员。"));
    const bool ok = widgets::guarded(nullptr, [&] {
        throw data::DbError(QStringLiteral("relation \"member\" does not exist")).withUserText(QStringLiteral("读不到会员。"));
        after = true;
    });
    EXPECT_FALSE(ok);
    // The throw leaves the statement at once, so the assignment after it never runs.
    EXPECT_FALSE(after);
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown().first().caption, QStringLiteral("系统信息"));
    EXPECT_EQ(ui::seam::shown().first().detail, QStringLiteral("relation \"member\" does not exist"));
}

TEST_F(Guarded, StatementsThatRunShowNothing)
{
    int runs = 0;
    EXPECT_TRUE(widgets::guarded(nullptr, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ui::seam::shown().isEmpty());
}

TEST_F(Guarded, OtherFailuresPassThroughUnlessAsked)
{
    // Only a database error is a read error; anything else is the caller's to handle.
    EXPECT_THROW(widgets::guarded(nullptr, [] { throw std::runtime_error("not a statement"); }), std::runtime_error);
    EXPECT_TRUE(ui::seam::shown().isEmpty());

    ui::seam::expectMessage(QStringLiteral("not a statement"));
    // With std::exception as the type to catch, the runtime_error is caught too, its text is shown
    // as the message, and the result is false.
    EXPECT_FALSE(widgets::guarded<std::exception>(nullptr, [] { throw std::runtime_error("not a statement"); }));
}
