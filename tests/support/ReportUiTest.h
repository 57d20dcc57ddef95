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

} // namespace kv::test
