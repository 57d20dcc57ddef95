#pragma once
#include "TestDb.h"
#include "data/TDM.h"
#include <QObject>
#include <QString>
#include <memory>
#include <stdexcept>


namespace kv::test {

// A test that drives real windows: its own database as the shared connection with a
// data module on it, and every process-wide object fresh (session, SMS session, card
// reader, upgrade script holder, every opener a module keeps, the dialog seam). The seam
// is strict: a message must be expected (ui::seam::expectMessage) and a question, file
// dialog or modal window must have its scripted answer, else the test fails; a scripted
// answer left unused fails it too.
class WindowTest : public DbTest {
public:
    // The child of that name and type; a missing one ends the test with its name.
    template <class T>
    static T *child(const QObject *root, const QString &name)
    {
        T *w = root ? root->findChild<T *>(name) : nullptr;
        if (!w)
            throw std::runtime_error("no child " + name.toStdString());
        return w;
    }

protected:
    void SetUp() override;
    void TearDown() override;

    data::TDM &dm() { return *m_dataModule; }

private:
    void resetProcessState();
    std::unique_ptr<data::TDM> m_dataModule;
};

} // namespace kv::test
