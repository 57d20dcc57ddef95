#pragma once
#include "data/Session.h"
#include "data/TDM.h"
#include "TestDb.h"
#include <QWidget>
#include <memory>

// A shop database with the data module on it and an operator logged in.
class AdminTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        m_dm = std::make_unique<kv::data::TDM>();
        m_dm->attachShared(&helper());
        kv::data::setDm(m_dm.get());
        kv::data::session() = kv::test::sessionWithEveryRight();
        kv::data::session().CurrentUser = QStringLiteral("admin");
        kv::data::session().SystemRights = kv::data::AdminAllRights();
    }
    void TearDown() override
    {
        kv::data::setDm(nullptr);
        m_dm.reset();
        DbTest::TearDown();
    }
    template <class W>
    static W *child(QWidget *parent, const char *name)
    {
        W *w = parent->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    std::unique_ptr<kv::data::TDM> m_dm;
};
