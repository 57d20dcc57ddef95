#pragma once
#include "data/Session.h"
#include "data/TDM.h"
#include "WindowTest.h"
#include <QWidget>

// A shop database with the data module on it and an operator logged in.
class AdminTest : public kv::test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        m_dm = &dm();
        kv::data::session().CurrentUser = QStringLiteral("admin");
        kv::data::session().SystemRights = kv::data::AdminAllRights();
    }
    template <class W>
    static W *child(QWidget *parent, const char *name)
    {
        W *w = parent->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    kv::data::TDM *m_dm = nullptr;
};
