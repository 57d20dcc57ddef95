#include "WindowTest.h"
#include "app/LauncherFrame.h"
#include "app/TForm1.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QToolButton>

using namespace kv;
using namespace kv::app;

namespace {
class ReportLinks : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        data::session().CurrentUser = "bob";
        data::session().LoginTime = "2026-03-01 09:00:00";
        data::session().ReportRights = "111111";
    }
};
} // namespace

TEST_F(ReportLinks, TheShiftButtonAndTheReportsPanelOpenTheirWindows)
{
    TForm1 w;
    w.exitProcess = [](int) {};
    auto *shift = w.findChild<QToolButton *>("AdvShapeButton2");
    ASSERT_TRUE(shift);
    EXPECT_TRUE(shift->isEnabled());
    // No right is tested for the handover.
    data::session().ReportRights = "000000";
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "F_jb");
        EXPECT_EQ(d->windowTitle(), "交班统计");
        EXPECT_EQ(d->findChild<QLabel *>("营业总额")->text(), "0.00");
        return int(QDialog::Rejected);
    });
    shift->click();

    data::session().ReportRights = "111111";
    auto *frame = qobject_cast<LauncherFrame *>(w.frame(TForm1::F_Report1));
    ASSERT_TRUE(frame);
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "F_R_Zhtj");
        return int(QDialog::Rejected);
    });
    w.menuAction("综合统计")->trigger();
    EXPECT_TRUE(ui::seam::pending() == 0);
}
