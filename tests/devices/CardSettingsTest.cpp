/*
 * Drives the TF_ic settings window the way a user would. Each test sets the enable checkbox, the
 * kind and port combos and the password edit, clicks Button5, and checks the message shown, the
 * Sys_Parameter row and this desk's settings. SetUp and every table case first reset the row to
 * IC=0, IC_LX=0, IC_DK=0 with an empty IC_MM, so a refused save can be seen to leave it at
 * "0/0/0".
 */
#include "WindowTest.h"
#include "devices/TF_ic.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kv;
using kv::test::WindowTest;

namespace {

class CardSettingsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        exec("update Sys_Parameter set IC=0, IC_LX=0, IC_DK=0, IC_MM=''");
    }
    // The row rendered as "IC/IC_LX/IC_DK"; enabling kind 1 on port index 2 gives "1/1/2".
    QString row() { return scalar("select IC||'/'||IC_LX||'/'||IC_DK from Sys_Parameter").toString(); }
    // IC_MM holds the password enciphered, so it is deciphered here for comparison with the
    // trimmed typed text.
    QString storedPassword() { return DecipherText(scalar("select IC_MM from Sys_Parameter").toString(), settings::cipherKey()); }
};

// When enabled, kind 0 needs 6 characters and kind 1 needs 12, and blanks alone count as empty.
// When disabled, any password saves, even "12".
TEST_F(CardSettingsTest, ChecksOfThePasswordPerKind)
{
    struct Case {
        bool enabled;
        int kind;
        const char *password;
        const char *message;
        bool saved;
    } cases[] = {
        {true, 0, "", "IC卡密码不能为空，请重新输入！", false},
        {true, 0, "   ", "IC卡密码不能为空，请重新输入！", false},
        {true, 1, "", "IC卡密码不能为空，请重新输入！", false},
        {true, 0, "ffffff", "保存完成！", true},
        {true, 0, "ffffffffffff", "IC卡密码必须是6位，请重新输入！", false},
        {true, 1, "ffffff", "IC卡密码必须是12位，请重新输入！", false},
        {true, 1, "A0A1A2A3A4A5", "保存完成！", true},
        {false, 0, "", "保存完成！", true},
        {false, 1, "12", "保存完成！", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        exec("update Sys_Parameter set IC=0, IC_LX=0, IC_DK=0, IC_MM=''");
        settings::write(settings::IC_ICzt, false);
        devices::TF_ic w;
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        child<QCheckBox>(&w, "CheckBox23")->setChecked(c.enabled);
        child<QComboBox>(&w, "ComboBox1")->setCurrentIndex(c.kind);
        child<QComboBox>(&w, "ComboBox2")->setCurrentIndex(2);
        auto *edit = child<QLineEdit>(&w, "Edit1");
        edit->setText(QString::fromUtf8(c.password));
        // Focus is moved off the edit first, so the refused cases show that the window itself puts
        // focus back on it.
        child<QPushButton>(&w, "Button5")->setFocus();
        ui::seam::expectMessage(QString::fromUtf8(c.message));
        QTest::mouseClick(child<QPushButton>(&w, "Button5"), Qt::LeftButton);
        if (c.saved) {
            EXPECT_EQ(row(), QStringLiteral("%1/%2/2").arg(c.enabled ? 1 : 0).arg(c.kind));
            EXPECT_EQ(storedPassword(), QString::fromUtf8(c.password).trimmed());
            EXPECT_EQ(settings::read(settings::IC_ICzt), c.enabled);
            EXPECT_EQ(settings::read(settings::IC_IClx), c.kind);
            EXPECT_EQ(settings::read(settings::IC_ICdk), 2);
        } else {
            EXPECT_EQ(row(), "0/0/0");
            EXPECT_FALSE(settings::read(settings::IC_ICzt));
            EXPECT_EQ(QApplication::focusWidget(), edit);
        }
    }
}

// The window loads this desk's settings, not the Sys_Parameter row that SetUp cleared. The hint
// label follows the kind combo as it changes.
TEST_F(CardSettingsTest, OpensWithThisDesksCopyAndTheKindsHint)
{
    settings::write(settings::IC_ICzt, true);
    settings::write(settings::IC_IClx, 1);
    settings::write(settings::IC_ICdk, 3);
    settings::write(settings::IC_ICPWD, EncipherText("a0a1a2a3a4a5", settings::cipherKey()));
    devices::TF_ic w;
    EXPECT_TRUE(child<QCheckBox>(&w, "CheckBox23")->isChecked());
    EXPECT_EQ(child<QComboBox>(&w, "ComboBox1")->currentIndex(), 1);
    EXPECT_EQ(child<QComboBox>(&w, "ComboBox2")->currentIndex(), 3);
    EXPECT_EQ(child<QLineEdit>(&w, "Edit1")->text(), "a0a1a2a3a4a5");
    EXPECT_EQ(child<QLineEdit>(&w, "Edit1")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLabel>(&w, "Label16")->text(), "原始密码为：ffffffffffff，长度必须是12位。");
    child<QComboBox>(&w, "ComboBox1")->setCurrentIndex(0);
    EXPECT_EQ(child<QLabel>(&w, "Label16")->text(), "原始密码为：ffffff，长度必须是6位。");
    EXPECT_TRUE(child<QLabel>(&w, "Label14")->text().endsWith("读卡快捷键为：F12"));
}

TEST_F(CardSettingsTest, ADatabaseErrorLeavesThisDesksCopyAsItWas)
{
    // The trigger makes every update of Sys_Parameter raise. The database's error text is the
    // message expected, and the desk's settings must stay at their defaults.
    exec("create function refuse_ic() returns trigger language plpgsql as $$ begin raise exception 'ic refused'; end $$");
    exec("create trigger refuse_ic before update on Sys_Parameter for each row execute function refuse_ic()");
    devices::TF_ic w;
    child<QCheckBox>(&w, "CheckBox23")->setChecked(true);
    child<QLineEdit>(&w, "Edit1")->setText("ffffff");
    ui::seam::expectMessage("ic refused\nCONTEXT:  PL/pgSQL function refuse_ic() line 1 at RAISE");
    QTest::mouseClick(child<QPushButton>(&w, "Button5"), Qt::LeftButton);
    EXPECT_FALSE(settings::read(settings::IC_ICzt));
    EXPECT_EQ(settings::read(settings::IC_ICPWD), "");
}

} // namespace
