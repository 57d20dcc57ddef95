/*
 * Tests that WireMemberMoney connects the reports launcher's AdvShapeButton2 to the member payment
 * window, opened with its history tab alone, and that the button checks the session's ReportRights
 * before opening anything.
 */
#include "app/LauncherFrame.h"
#include "app/MemberMoneyLinks.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "WindowTest.h"
#include <QDialog>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::app;
namespace seam = kv::ui::seam;

namespace {
class MemberMoneyLinks : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        data::session().CurrentUser = QStringLiteral("bob");
    }
    // Presses the button and answers with the tabs of the window it opened.
    static QStringList tabsOpenedBy(LauncherFrame &f, const char *button)
    {
        QStringList tabs;
        seam::modal([&tabs](QDialog *d) {
            auto *t = d->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
            for (int i = 0; t && i < t->count(); ++i)
                tabs << t->tabText(i);
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(child<QToolButton>(&f, QString::fromLatin1(button)), Qt::LeftButton);
        return tabs;
    }
};
} // namespace

TEST_F(MemberMoneyLinks, TheReportsPanelOpensTheHistoryAlone)
{
    TF_Report report;
    WireMemberMoney(report);
    EXPECT_EQ(tabsOpenedBy(report, "AdvShapeButton2"), QStringList({"会员交费记录"}));
}

TEST_F(MemberMoneyLinks, TheReportsPanelTestsItsRight)
{
    // With ReportRights set to "10" the button is denied and must show the notice.
    data::session().ReportRights = QStringLiteral("10");
    TF_Report report;
    WireMemberMoney(report);
    // The only window allowed is the F_Popedom notice, closed with OK.
    seam::modal([](QDialog *d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("F_Popedom"));
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(child<QToolButton>(&report, QStringLiteral("AdvShapeButton2")), Qt::LeftButton);
}
