#pragma once
#include "TestDb.h"
#include "widgets/Report.h"

namespace kv::test {

// A window test with no database whose reports are recorded rather than printed
// (widgets::reportseam::runs()).
class ReportUiTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        widgets::reportseam::install();
    }
    void TearDown() override
    {
        widgets::reportseam::uninstall();
        UiTest::TearDown();
    }
};

// The service lines of a consumption roll (its dataset 1): each row name, price, count,
// total and staff.
inline widgets::ReportDataset serviceLines(const QList<QStringList> &rows)
{
    widgets::ReportDataset d;
    d.fields = {"s_name", "dj", "sl", "zje", "tcbz"};
    d.rows = rows;
    return d;
}

} // namespace kv::test
