/*
 * Builds the process-wide state for window tests on top of DbTest. SetUp makes the database first,
 * then resets the globals and attaches a fresh data module to the shared helper. TearDown undoes
 * this in reverse, before DbTest closes the connection.
 */
#include "WindowTest.h"
#include "data/MemberCardReader.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TF_Proc.h"
#include "util/Dialogs.h"
#include "util/OpenerSlot.h"
#include <QApplication>
#include <QWidget>

namespace kv::test {

void WindowTest::resetProcessState()
{
    data::session() = sessionWithEveryRight();
    data::smsSession() = data::SmsSession{};
    data::setCardReader(nullptr);
    data::setCurrentProc(nullptr);
    clearOpenerSlots();
    // Each restore undoes only one pushed cursor, so this pops every stacked override a test left
    // behind.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void WindowTest::SetUp()
{
    DbTest::SetUp();
    if (HasFatalFailure())
        return;
    resetProcessState();
    m_dataModule = std::make_unique<data::TDM>();
    data::setDm(m_dataModule.get());
    m_dataModule->attachShared(&helper());
}

void WindowTest::TearDown()
{
    // Windows the test left open must not outlive its database.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->hide();
    m_dataModule.reset();
    data::setDm(nullptr);
    resetProcessState();
    DbTest::TearDown();
}

} // namespace kv::test
