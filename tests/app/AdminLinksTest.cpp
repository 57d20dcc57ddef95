#include "app/LauncherFrame.h"
#include "app/TForm1.h"
#include "data/Session.h"
#include "TestDb.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

using namespace kv;
using namespace kv::app;

namespace {
class AdminLinks : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        data::session() = data::Session{};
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
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "TF_S_Print");
        EXPECT_EQ(d->windowTitle(), "打印设置");
        d->findChild<QCheckBox *>("CheckBox6")->setChecked(true);
        d->findChild<QComboBox *>("AdvComboBox6")->setCurrentIndex(3);
        d->findChild<QPushButton *>("Button1")->click();
        return d->result();
    });
    entry->trigger();
    EXPECT_EQ(ui::seam::messages(), QStringList{"保存成功！"});
    EXPECT_EQ(w.statusPanel(3)->text(), "按Home键打开钱箱");
    EXPECT_EQ(settings::read(settings::printLayout(6)), 3);

    // Without the right (position 5) the window does not open.
    ui::seam::clear();
    data::session().SystemRights = "11110111";
    entry->trigger();
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].text, "F_Popedom");
}
