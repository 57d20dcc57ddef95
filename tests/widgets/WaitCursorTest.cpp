/*
 * Tests WaitCursor, which sets a wait override cursor when constructed and removes it once, either
 * on restore() or at scope end. The tests check that the cursor is removed when an exception
 * leaves the scope and that a second restore leaves an outer cursor alone. They also check that a
 * list whose editor throws while loading leaves no cursor behind.
 */
#include "widgets/EditorDialog.h"
#include "widgets/ListWindow.h"
#include "widgets/WaitCursor.h"
#include <QCursor>
#include <QGuiApplication>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using kv::widgets::WaitCursor;

namespace {
// Any override cursor counts, whatever its shape.
bool hourglass()
{
    return QGuiApplication::overrideCursor() != nullptr;
}

// An add dialog whose reading fails with something other than a database error.
class FailingEditor : public kv::widgets::EditorDialog {
public:
    std::function<void(const QString &)> onSavedAndContinued;
    int savedCount() const { return 0; }
    // Throws a plain runtime_error so the failure is not a database error.
    void load() override { throw std::runtime_error("pick list unreadable"); }
    void save() override {}
};

class AddList : public kv::widgets::ListWindow {
public:
    AddList() : ListWindow(QStringLiteral("F_Test_List"), QStringLiteral("测试列表")) {}
    void add(FailingEditor &dlg) { addThrough(dlg); }
};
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
        // A second restore does nothing, so the outer cursor stays set.
        inner.restore();
        EXPECT_TRUE(hourglass());
    }
    EXPECT_TRUE(hourglass());
    outer.restore();
    EXPECT_FALSE(hourglass());
}

TEST(WaitCursor, AListWhoseEditorFailsToLoadLeavesNoHourglass)
{
    AddList list;
    FailingEditor dlg;
    // The loading error passes out of addThrough to the caller.
    EXPECT_THROW(list.add(dlg), std::runtime_error);
    EXPECT_FALSE(hourglass());
    // Removes anything left over so a failure here does not carry into later tests.
    while (QGuiApplication::overrideCursor()) // the next test starts without one
        QGuiApplication::restoreOverrideCursor();
}
