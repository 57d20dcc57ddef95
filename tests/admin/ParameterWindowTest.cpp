/*
 * Drives the system-parameter window against the Sys_Parameter row. Each test checks that a save
 * writes the row, updates the running program's dm().SystemParams and, for the card-reader group,
 * this desk's settings copy. SetUp makes sure a row exists and resets it to known values. The
 * helpers read a column back as text, read or set the seven search checkboxes in SelectTJ order,
 * and set the stored and in-memory search options together. Each test arranges state before it
 * constructs the window, which then shows that state. A save presses Button1 only after queueing
 * the message box the click must produce.
 */
#include "WindowTest.h"
#include "admin/TF_S_Parameter.h"
#include "data/Session.h"
#include "devices/CardSettings.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace kv;
using kv::test::WindowTest;

namespace {

class ParameterWindowTest : public WindowTest {
protected:
    // Inserts a row only when the table is empty, since the update below changes rows but never
    // creates one. The update then puts every test on the same mrhm, photo switch, SelectTJ and
    // xsw, and on a disabled card reader with an empty IC_MM.
    void SetUp() override
    {
        WindowTest::SetUp();
        if (count("Sys_Parameter") == 0)
            exec("insert into Sys_Parameter (Stock) values (0)");
        exec("update Sys_Parameter set mrhm='粤B', SavePhoto=1, SelectTJ='1000001', xsw=2, IC=0, IC_LX=0, IC_DK=0, "
             "IC_MM=''");
    }
    // The message is registered before the click because the click shows it through ui::seam. The
    // default is the success text; callers pass a refusal text to expect that instead.
    void save(admin::TF_S_Parameter &w, const QString &message = QStringLiteral("保存成功！"))
    {
        ui::seam::expectMessage(message);
        QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    }
    template <class T>
    T *at(admin::TF_S_Parameter &w, const char *name)
    {
        return child<T>(&w, QString::fromLatin1(name));
    }
    // Casts the column to text in SQL so numbers compare as strings such as "0" or "9999". With no
    // WHERE clause it reads the first row returned.
    QString column(const char *name) { return scalar(QStringLiteral("select %1::text from Sys_Parameter").arg(name)).toString(); }
    // The search switches in SelectTJ order, as '0'/'1'.
    QString switches(admin::TF_S_Parameter &w)
    {
        QString out;
        for (const char *name : {"CheckBox14", "CheckBox15", "CheckBox16", "CheckBox17", "CheckBox20", "CheckBox21",
                                 "CheckBox1"})
            out += at<QCheckBox>(w, name)->isChecked() ? u'1' : u'0';
        return out;
    }
    // tj must hold at least seven characters, and character i ticks the i-th box in the order
    // switches reads them. So setSwitches(w, s) followed by switches(w) gives back any
    // seven-character '0'/'1' string s.
    void setSwitches(admin::TF_S_Parameter &w, const QString &tj)
    {
        int i = 0;
        for (const char *name : {"CheckBox14", "CheckBox15", "CheckBox16", "CheckBox17", "CheckBox20", "CheckBox21",
                                 "CheckBox1"})
            at<QCheckBox>(w, name)->setChecked(tj.at(i++) == u'1');
    }
    // The search settings as stored and as the running program holds them.
    void searchBy(const QString &tj, bool fuzzy, bool creditCard)
    {
        // Writes the row and dm().SystemParams to the same values so both copies agree before the
        // window opens.
        exec("update Sys_Parameter set SelectTJ=:v0, FuzzySelect=:v1, CreditCard=:v2",
             {tj, fuzzy ? 1 : 0, creditCard ? 1 : 0});
        dm().SystemParams.SelectTJ = tj;
        dm().SystemParams.FuzzySelect = fuzzy;
        dm().SystemParams.CreditCard = creditCard;
    }
};

// With no field picked the panel searches card number, name, name code and plates: the
// switches show those, and saving as shown stores them. The search by exact card number
// does not use the switches, which then stand as stored.
TEST_F(ParameterWindowTest, TheSearchSwitchesShowWhatThePanelSearches)
{
    // Each row gives the stored SelectTJ, the FuzzySelect and CreditCard flags, then the switches
    // the window must show and save. With both flags off, a string with no switch set shows
    // 1110001 and a string with one switch shows as stored. With either flag on, 0000000 stands as
    // stored.
    const struct {
        const char *stored;
        bool fuzzy, creditCard;
        const char *shown;
    } cases[] = {
        {"", false, false, "1110001"},
        {"0000000", false, false, "1110001"},
        {"0001000", false, false, "0001000"},
        {"0000000", true, false, "0000000"},
        {"0000000", false, true, "0000000"},
        {"0101000", true, false, "0101000"},
    };
    for (const auto &c : cases) {
        // The cases share one loop, so failures are labelled with the stored string and flags.
        SCOPED_TRACE(std::string(c.stored) + (c.fuzzy ? " fuzzy" : "") + (c.creditCard ? " card" : ""));
        searchBy(QString::fromLatin1(c.stored), c.fuzzy, c.creditCard);
        // A new window per case, so it opens on the state searchBy just set.
        admin::TF_S_Parameter w;
        EXPECT_EQ(switches(w), QString::fromLatin1(c.shown));
        // Saving without touching anything must write exactly what was shown to both the row and
        // the running program, so a default that is shown is also stored.
        save(w);
        EXPECT_EQ(column("SelectTJ"), QString::fromLatin1(c.shown));
        EXPECT_EQ(dm().SystemParams.SelectTJ, QString::fromLatin1(c.shown));
    }
}

// No switch ticked would make the panel search other fields than those shown: refused,
// nothing written; with the search by exact card number it is what the operator wants.
TEST_F(ParameterWindowTest, UntickingEverySearchSwitchIsRefusedUnlessTheCardNumberAloneIsSearched)
{
    // Starts from a valid single switch so the refused save can be seen to leave it in place.
    searchBy("0001000", false, false);
    {
        admin::TF_S_Parameter w;
        // AdvEdit8 is changed too, so by_Remind still reading 0 proves the refusal writes no
        // column at all, not only SelectTJ.
        at<QSpinBox>(w, "AdvEdit8")->setValue(30);
        setSwitches(w, "0000000");
        save(w, "请至少选择一个查询条件！");
        EXPECT_EQ(ui::seam::shown().value(0).caption, "系统提示");
        EXPECT_EQ(column("SelectTJ"), "0001000");
        EXPECT_EQ(column("by_Remind"), "0");
        EXPECT_EQ(dm().SystemParams.SelectTJ, "0001000");
        // Drops the recorded refusal so the next save is judged on its own messages.
        ui::seam::clear();
        // With CheckBox2 unticked the all-zero switches are accepted, and the row's FuzzySelect
        // becomes 1.
        at<QCheckBox>(w, "CheckBox2")->setChecked(false); // the card number alone
        save(w);
        EXPECT_EQ(column("SelectTJ"), "0000000");
        EXPECT_EQ(column("FuzzySelect"), "1");
    }
    // With CreditCard on instead, an all-zero string is shown and saved unchanged, with no
    // refusal.
    searchBy("0000000", false, true);
    admin::TF_S_Parameter w;
    EXPECT_EQ(switches(w), "0000000");
    save(w);
    EXPECT_EQ(column("SelectTJ"), "0000000");
}

TEST_F(ParameterWindowTest, SavingUnchangedKeepsThePlateStartAndClearsThePhotoSwitch)
{
    // SetUp stored 1000001 in the row; the in-memory copy is set to match before the window opens.
    dm().SystemParams.SelectTJ = "1000001";
    admin::TF_S_Parameter w;
    EXPECT_EQ(at<QLineEdit>(w, "AdvEdit5")->text(), "粤B");
    EXPECT_TRUE(at<QCheckBox>(w, "CheckBox14")->isChecked());
    EXPECT_TRUE(at<QCheckBox>(w, "CheckBox1")->isChecked());
    EXPECT_FALSE(at<QCheckBox>(w, "CheckBox15")->isChecked());
    // CheckBox21 starts disabled here; in the next test a click on CheckBox4 ticks it.
    EXPECT_FALSE(at<QCheckBox>(w, "CheckBox21")->isEnabled());
    save(w);
    EXPECT_EQ(column("mrhm"), "粤B");
    // SavePhoto was 1 after SetUp and reads 0 after an unchanged save.
    EXPECT_EQ(column("SavePhoto"), "0");
    EXPECT_EQ(column("SelectTJ"), "1000001");
}

TEST_F(ParameterWindowTest, ValuesGoToTheRowAndTheRunningProgramExceptDecimalsAndCallerId)
{
    // xsw and Telephone are set in memory so the end of the test can show they keep these values
    // while the row changes.
    dm().SystemParams.SelectTJ = "1000001";
    dm().SystemParams.xsw = 2;
    dm().SystemParams.Telephone = false;
    admin::TF_S_Parameter w;
    // Days stop at 9999, decimals at 2.
    auto *days = at<QSpinBox>(w, "AdvEdit7");
    // 20000 is past the spin box maximum, so it is clamped to 9999, the value later saved as
    // MemberBirthday_Remind.
    days->setValue(20000);
    EXPECT_EQ(days->value(), 9999);
    // 5 is clamped to 2; the value is then set to 1, which is what the xsw column stores.
    at<QSpinBox>(w, "AdvEdit4")->setValue(5);
    EXPECT_EQ(at<QSpinBox>(w, "AdvEdit4")->value(), 2);
    at<QSpinBox>(w, "AdvEdit4")->setValue(1);
    at<QSpinBox>(w, "AdvEdit8")->setValue(7);
    at<QCheckBox>(w, "CheckBox2")->setChecked(false); // no fuzzy search
    at<QCheckBox>(w, "CheckBox15")->setChecked(true);
    at<QCheckBox>(w, "CheckBox7")->setChecked(true);
    at<QCheckBox>(w, "CheckBox22")->setChecked(true);
    // Index 1 of ColumnComboBox1 makes Label11 show the rule text asserted below, and ygtc is then
    // saved as 1.
    at<QComboBox>(w, "ColumnComboBox1")->setCurrentIndex(1);
    EXPECT_EQ(at<QLabel>(w, "Label11")->text(), "员工销售出会员卡或套餐时只计算实收金额的提成，其它提成在还款时计算。");
    // A real mouse click rather than setChecked, so the window's click handling runs; that
    // handling ticks CheckBox21.
    QTest::mouseClick(at<QCheckBox>(w, "CheckBox4"), Qt::LeftButton);
    EXPECT_TRUE(at<QCheckBox>(w, "CheckBox21")->isChecked());
    // Counts parametersSaved so the test can require exactly one emission for one successful save.
    QSignalSpy saved(&dm(), &data::TDM::parametersSaved);
    save(w);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(column("MemberBirthday_Remind"), "9999");
    EXPECT_EQ(column("by_Remind"), "7");
    EXPECT_EQ(column("FuzzySelect"), "1");
    EXPECT_EQ(column("UseID"), "1");
    // 1100011 comes from CheckBox14 and 15 ticked, 16, 17 and 20 off, 21 ticked by CheckBox4, and
    // CheckBox1 from the stored 1000001.
    EXPECT_EQ(column("SelectTJ"), "1100011");
    EXPECT_EQ(column("xsw"), "1");
    EXPECT_EQ(column("ygtc"), "1");
    EXPECT_EQ(column("Telephone"), "1");
    EXPECT_EQ(column("SMS_Tx"), "1");
    const data::SystemParameters &p = dm().SystemParams;
    EXPECT_EQ(p.MemberBirthday_Remind, 9999);
    EXPECT_EQ(p.by_Remind, 7);
    EXPECT_TRUE(p.FuzzySelect);
    EXPECT_TRUE(p.UseID);
    EXPECT_EQ(p.SelectTJ, "1100011");
    EXPECT_EQ(p.ygtc, 1);
    EXPECT_TRUE(data::smsSession().SmsConfirm);
    // These two wait for the next start.
    EXPECT_EQ(p.xsw, 2);
    EXPECT_FALSE(p.Telephone);
}

TEST_F(ParameterWindowTest, MemberPromptFollowsTheSearchSwitches)
{
    // memberPrompt depends only on the parameters, so no window is needed. Both prompts come out
    // for CreditCard on, and for FuzzySelect off with UseID on. FuzzySelect on with CreditCard off
    // gives the card-number prompt. Only with all three flags off does the prompt add the name and
    // show the hint.
    struct Case {
        bool creditCard, fuzzy, useId;
        const char *text;
        bool hint;
    } cases[] = {
        {true, true, true, "请刷会员卡(F12)：", false},
        {false, true, true, "请输入会员卡号(F12)：", false},
        {false, false, true, "请刷会员卡(F12)：", false},
        {false, false, false, "请输入会员卡号或姓名(F12)：", true},
    };
    for (const Case &c : cases) {
        data::SystemParameters p;
        p.CreditCard = c.creditCard;
        p.FuzzySelect = c.fuzzy;
        p.UseID = c.useId;
        const data::MemberPrompt m = data::memberPrompt(p);
        EXPECT_EQ(m.text, QString::fromUtf8(c.text));
        EXPECT_EQ(m.showHint, c.hint);
    }
}

TEST_F(ParameterWindowTest, CardGroupIsSavedToTheRowAndThisDesksCopy)
{
    admin::TF_S_Parameter w;
    // The password hint follows ComboBox1: six characters at index 0, twelve at index 1.
    EXPECT_EQ(at<QLabel>(w, "Label16")->text(), "原始密码为：ffffff，长度必须是6位。");
    at<QCheckBox>(w, "CheckBox23")->setChecked(true);
    at<QComboBox>(w, "ComboBox1")->setCurrentIndex(1);
    EXPECT_EQ(at<QLabel>(w, "Label16")->text(), "原始密码为：ffffffffffff，长度必须是12位。");
    // ComboBox2 index 3 becomes IC_DK in the row and IC_ICdk on the desk below.
    at<QComboBox>(w, "ComboBox2")->setCurrentIndex(3);
    auto *pwd = at<QLineEdit>(w, "Edit1");
    EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);
    pwd->setText("a1b2c3");
    // Six characters are refused once the card type needs twelve, and neither the IC column nor
    // the desk's IC_ICzt changes.
    save(w, "IC卡密码必须是12位，请重新输入！");
    EXPECT_EQ(column("IC"), "0");
    EXPECT_FALSE(settings::read(settings::IC_ICzt));
    pwd->setText("a1b2c3d4e5f6");
    save(w);
    // Concatenated as text: IC 1 from CheckBox23, IC_LX 1 from ComboBox1 and IC_DK 3 from
    // ComboBox2.
    EXPECT_EQ(column("IC") + column("IC_LX") + column("IC_DK"), "113");
    // The row and the desk copy both hold the password enciphered with settings::cipherKey, so
    // each is compared after DecipherText.
    EXPECT_EQ(DecipherText(column("IC_MM"), settings::cipherKey()), "a1b2c3d4e5f6");
    EXPECT_TRUE(settings::read(settings::IC_ICzt));
    EXPECT_EQ(settings::read(settings::IC_IClx), 1);
    EXPECT_EQ(settings::read(settings::IC_ICdk), 3);
    EXPECT_EQ(DecipherText(settings::read(settings::IC_ICPWD), settings::cipherKey()), "a1b2c3d4e5f6");
    // A disabled reader with no password: the row keeps the enciphered empty text, the
    // copy an empty one.
    at<QCheckBox>(w, "CheckBox23")->setChecked(false);
    pwd->clear();
    save(w);
    EXPECT_FALSE(column("IC_MM").isEmpty());
    EXPECT_EQ(DecipherText(column("IC_MM"), settings::cipherKey()), "");
    EXPECT_EQ(settings::read(settings::IC_ICPWD), "");
    // A fresh window reloads from storage: the password field comes back empty while ComboBox2
    // keeps index 3.
    admin::TF_S_Parameter again;
    EXPECT_EQ(at<QLineEdit>(again, "Edit1")->text(), "");
    EXPECT_EQ(at<QComboBox>(again, "ComboBox2")->currentIndex(), 3);
}

TEST_F(ParameterWindowTest, AFailingCardUpdateChangesNeitherTheRowNorTheProgramNorTheCopy)
{
    // The trigger fails any update that changes IC, so this save fails at the database while it
    // also carries other changes.
    exec("create function refuse_ic() returns trigger language plpgsql as $$ begin "
         "if new.IC is distinct from old.IC then raise exception 'ic refused'; end if; return new; end $$");
    exec("create trigger refuse_ic before update on Sys_Parameter for each row execute function refuse_ic()");
    // Memory holds 3 and the row 0 for by_Remind, so a change reaching either copy would show.
    dm().SystemParams.by_Remind = 3;
    admin::TF_S_Parameter w;
    at<QSpinBox>(w, "AdvEdit8")->setValue(30);
    at<QCheckBox>(w, "CheckBox22")->setChecked(true);
    at<QCheckBox>(w, "CheckBox23")->setChecked(true);
    at<QLineEdit>(w, "Edit1")->setText("ffffff");
    // SMS confirm starts off in memory and SMS_Tx is set to 0 in the row, so the ticked CheckBox22
    // would show up in either if applied.
    data::smsSession().SmsConfirm = false;
    QSignalSpy saved(&dm(), &data::TDM::parametersSaved);
    exec("update Sys_Parameter set SMS_Tx=0");
    // The expected text is the database error as reported, CONTEXT line included.
    ui::seam::expectMessage("ic refused\nCONTEXT:  PL/pgSQL function refuse_ic() line 1 at RAISE");
    QTest::mouseClick(at<QPushButton>(w, "Button1"), Qt::LeftButton);
    EXPECT_EQ(ui::seam::shown().value(0).caption, "保存失败");
    // The row keeps by_Remind 0 although AdvEdit8 held 30, so no column of the failed save is
    // written, not only IC.
    EXPECT_EQ(column("by_Remind"), "0");
    EXPECT_EQ(column("SMS_Tx"), "0");
    EXPECT_EQ(dm().SystemParams.by_Remind, 3);
    EXPECT_FALSE(data::smsSession().SmsConfirm);
    EXPECT_EQ(saved.count(), 0);
    // The card-reader switch on the desk also stays off although CheckBox23 was ticked.
    EXPECT_FALSE(settings::read(settings::IC_ICzt));
}

} // namespace
