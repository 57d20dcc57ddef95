/*
 * GUI tests of the main window's administration links, where each scripted modal handler is
 * registered before the click or trigger that opens its dialog. The checks cover the
 * print-settings menu entry and how it depends on a system right, the system and basic panels'
 * buttons, whether the exit button offers a backup, and the consumption panel's prompt label. Each
 * test gives exitProcess a no-op or recording lambda, so an exit request only calls that lambda.
 */
#include "app/LauncherFrame.h"
#include "app/TForm1.h"
#include "data/Session.h"
#include "TestDb.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "WindowTest.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::app;

namespace {
class AdminLinks : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Every right is granted first; the tests then narrow only the right strings they need.
        data::session() = test::sessionWithEveryRight();
        data::session().CurrentUser = "bob";
        data::session().SystemRights = "11111111";
    }
};
} // namespace

TEST_F(AdminLinks, PrintSettingsOpenFromTheSystemPanelAndSetTheDrawerHint)
{
    TForm1 w;
    w.exitProcess = [](int) {};
    QAction *entry = w.menuAction("打印设置");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isEnabled());
    // The handler checks the print dialog, ticks box 6, sets combo 6 to index 3, and saves with
    // Button1; its result becomes the dialog's return value.
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "TF_S_Print");
        EXPECT_EQ(d->windowTitle(), "打印设置");
        d->findChild<QCheckBox *>("CheckBox6")->setChecked(true);
        d->findChild<QComboBox *>("AdvComboBox6")->setCurrentIndex(3);
        d->findChild<QPushButton *>("Button1")->click();
        return d->result();
    });
    ui::seam::expectMessage("保存成功！");
    entry->trigger();
    EXPECT_EQ(ui::seam::messages(), QStringList{"保存成功！"});
    EXPECT_EQ(w.statusPanel(3)->text(), "按Home键打开钱箱");
    // The combo index chosen in the dialog is expected to be persisted under print layout slot 6.
    EXPECT_EQ(settings::read(settings::printLayout(6)), 3);

    // Without the right (position 5) the window does not open.
    ui::seam::clear();
    // Only the fifth character is '0', so the same entry now produces just the denial notice,
    // which is the one shown record.
    data::session().SystemRights = "11110111";
    ui::seam::modal([](QDialog *) { return int(QDialog::Accepted); }); // the notice
    entry->trigger();
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].text, "F_Popedom");
}

TEST_F(AdminLinks, SystemAndOperatorButtonsOpenTheirWindows)
{
    TForm1 w;
    w.exitProcess = [](int) {};
    auto *system = qobject_cast<LauncherFrame *>(w.frame(TForm1::F_System1));
    auto *basic = qobject_cast<LauncherFrame *>(w.frame(TForm1::F_Basic_Settings1));
    ASSERT_TRUE(system && basic);
    const struct {
        LauncherFrame *frame;
        const char *button;
        const char *window;
    } cases[] = {
        {system, "AdvShapeButton1", "TF_Bf"},     {system, "AdvShapeButton2", "TF_Restore"},
        {system, "AdvShapeButton3", "TF_ChangePassword"}, {basic, "AdvShapeButton6", "TF_User"},
    };
    // All ten basic rights are granted, so the fourth case's button is not blocked by its right
    // test.
    data::session().BasicRights = "1111111111";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(c.frame->button(c.button)->isEnabled());
        QString opened;
        // Each handler records which dialog came up and closes it at once with 0.
        ui::seam::modal([&](QDialog *d) {
            opened = d->objectName();
            return 0;
        });
        c.frame->click(c.button);
        EXPECT_EQ(opened, c.window);
    }
}

TEST_F(AdminLinks, TheExitOffersTheBackupOnlyWhenAsked)
{
    // Each round builds a fresh window after writing the setting, and clears the seam, so the two
    // rounds share no recorded dialogs.
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        settings::write(settings::F_Bf_OnExit, asked);
        TForm1 w;
        int ended = -1;
        w.exitProcess = [&](int code) { ended = code; };
        QStringList offered;
        ui::seam::clear();
        // With the setting off, no modal handler is queued, so offered can only stay empty.
        if (asked)
            ui::seam::modal([&](QDialog *d) {
                offered << d->objectName();
                return 0;
            });
        // Queues a true answer for the question the exit path asks, so the window goes on to call
        // exitProcess.
        ui::seam::answer(true);
        w.findChild<QToolButton *>("AdvShapeButton16")->click();
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(offered, asked ? QStringList{"TF_AutoBf"} : QStringList{});
    }
}

namespace {
class PanelShortcut : public test::WindowTest {};
} // namespace

TEST_F(PanelShortcut, TheConsumptionPanelsPromptOpensTheSystemParameters)
{
    TForm1 w;
    w.exitProcess = [](int) {};
    data::session().SystemRights = "11111111";
    QLabel *prompt = test::WindowTest::child<QLabel>(w.frame(TForm1::F_Consumption1), "Label43");
    // Rejecting the parameters dialog must not produce any message box.
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "F_S_Parameter");
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(prompt, Qt::LeftButton);
    EXPECT_TRUE(ui::seam::messages().isEmpty());
}
