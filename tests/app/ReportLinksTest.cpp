/*
 * Tests how the main window opens report windows: the shift handover button, plus the reports
 * panel's buttons and menu entries. The fixture sets a user, a login time and a six-character
 * ReportRights string, one position per right. The tests rewrite that string between opens. Each
 * registered seam::modal handler inspects the dialog that opens and then rejects it. For each
 * report, both the button and the menu entry are tried twice: first without its right, expecting
 * the F_Popedom notice; then with that right alone, expecting the report window, whose query lists
 * the single row seeded for the day.
 */
#include "WindowTest.h"
#include "app/LauncherFrame.h"
#include "app/TForm1.h"
#include "data/Session.h"
#include "util/DateFormats.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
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
        // No account rows are seeded in this test, so the total shows 0.00.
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
    // A count of zero shows the menu entry actually opened a dialog that took the registered
    // handler.
    EXPECT_TRUE(ui::seam::pending() == 0);
}

TEST_F(ReportLinks, EachReportOpensFromItsButtonAndMenuEntryWithItsRightAndShowsTheDay)
{
    // Every seeded row is stamped today, and U_Jbtj spans 08:00 to 18:00 today, so each report's
    // view of the day includes them.
    const QString today = fmt::date(QDate::currentDate());
    exec("insert into Member (Member_ID, Member_Name) values ('0000001', '张车主')");
    exec("insert into Member_Account (Member_ID, Date_Time, YS, SS, YH, DJ_ID, U_Name, Consumption_ZT, XJ) "
         "values ('0000001', :v0, 100, 100, 0, 'B-1', 'bob', 2, 100)",
         {today + " 10:00"});
    // Unit price 60 times quantity 2 is 120, the value the consumption-analysis case expects in
    // its zje column as "120.00".
    exec("insert into Member_Consumption (Member_ID, Date_Time, T_ID, T_Name, zt, dj, sl, U_name) "
         "values ('0000001', :v0, 'S01', '洗车', 1, 60, 2, 'bob')",
         {today + " 10:00"});
    exec("insert into StaffTC (Staff_name, T_ID, T_Name, tcje, tcbz, Date_Time, dj, sl, U_Name, Chain_ID) "
         "values ('小王', 'S01', '洗车', 12, '按比例', :v0, 60, 2, 'bob', '')",
         {today + " 10:00"});
    exec("insert into U_Jbtj (Rq_Begin, Rq_End, U_Name, Chain_ID, XJ, CZK, XYK, DJQ) "
         "values (:v0, :v1, 'bob', '', 100, 0, 0, 0)",
         {today + " 08:00", today + " 18:00"});

    // right is a 1-based position in ReportRights; query and grid are object names inside the
    // report window; value is the one text the field must show.
    struct Case {
        const char *entry;
        const char *button;
        int right;
        const char *object;
        const char *title;
        const char *query; // the window's "查询"
        const char *grid;
        const char *field;
        const char *value;
    };
    const Case cases[] = {
        {"会员消费统计", "AdvShapeButton1", 1, "F_R_Hyxftj", "会员消费统计", "Button1", "DBGridEh1", "DJ_ID", "B-1"},
        {"会员消费分析", "AdvShapeButton3", 3, "F_R_Hyxffx", "会员消费分析", "Button5", "DBGridEh2", "zje", "120.00"},
        {"员工提成统计", "AdvShapeButton4", 4, "F_R_Ygtc", "员工提成统计", "Button1", "DBGridEh1", "Staff_name", "小王"},
        {"历史交班查询", "AdvShapeButton5", 5, "F_jbjl", "历史交班记录", "Button1", "DBGridEh1", "U_Name", "bob"},
    };
    TForm1 w;
    w.exitProcess = [](int) {};
    auto *frame = qobject_cast<LauncherFrame *>(w.frame(TForm1::F_Report1));
    ASSERT_TRUE(frame);
    for (const Case &c : cases) {
        QAction *entry = w.menuAction(QString::fromUtf8(c.entry));
        QToolButton *button = frame->button(QString::fromLatin1(c.button));
        ASSERT_TRUE(entry && button) << c.entry;
        EXPECT_TRUE(entry->isEnabled()) << c.entry;
        EXPECT_TRUE(button->isEnabled()) << c.entry;
        // Each case runs both openers, so the button and the menu entry are each checked against
        // the same right.
        const std::function<void()> opens[] = {[button] { QTest::mouseClick(button, Qt::LeftButton); },
                                               [entry] { entry->trigger(); }};
        for (const auto &open : opens) {
            // Without the right: the notice, and nothing opens.
            QString rights(6, u'1');
            // For right 3 this gives "110111": only that report's own position is denied.
            rights[c.right - 1] = u'0';
            data::session().ReportRights = rights;
            ui::seam::modal([&c](QDialog *d) {
                EXPECT_EQ(d->objectName(), "F_Popedom") << c.entry;
                return int(QDialog::Rejected);
            });
            open();
            // Zero pending means the notice took the handler, which shows the notice opened and
            // not the report.
            EXPECT_EQ(ui::seam::pending(), 0) << c.entry;

            // With it: the window, which lists the day after its query.
            data::session().ReportRights = QString(6, u'0');
            // For right 4 this gives "000100", so the window must open on its own right alone.
            data::session().ReportRights[c.right - 1] = u'1';
            QStringList shown;
            ui::seam::modal([&c, &shown](QDialog *d) {
                EXPECT_EQ(d->objectName(), c.object);
                EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.title));
                auto *query = d->findChild<QPushButton *>(QString::fromLatin1(c.query));
                auto *grid = d->findChild<widgets::DataGrid *>(QString::fromLatin1(c.grid));
                // With a widget missing, the failure is recorded and the dialog is still rejected,
                // so it closes and the loop goes on.
                if (!query || !grid) {
                    ADD_FAILURE() << c.entry;
                    return int(QDialog::Rejected);
                }
                QTest::mouseClick(query, Qt::LeftButton);
                // As the grid shows it; a field no column shows as it is stored.
                const QString field = QString::fromLatin1(c.field);
                // columnOf gives a negative index when no column shows the field. The stored text
                // is read then; otherwise the displayed data is compared, so the grid's formatting
                // (such as "120.00") is what gets checked.
                const int col = grid->model()->columnOf(field);
                for (int r = 0; r < grid->model()->rowCount(); ++r)
                    shown << (col < 0 ? grid->model()->text(r, field)
                                      : grid->model()->data(grid->model()->index(r, col)).toString());
                return int(QDialog::Rejected);
            });
            open();
            EXPECT_EQ(ui::seam::pending(), 0) << c.entry;
            // Exactly one row, with the expected text.
            EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.value)}) << c.entry;
        }
    }
}
