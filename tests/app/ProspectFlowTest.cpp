/*
 * Drives the prospect workflow through the main window: it opens the prospect list from the member
 * panel, adds a prospect, sends it an SMS through a simulated gateway, cancels one conversion and
 * completes another, then checks the tables and the simulator's call log. A second test opens the
 * SMS centre's advanced query and checks which members it lists. Each seam::modal call registers
 * the handler for the next dialog that opens, and the handler's return value closes that dialog,
 * so a handler must be registered before the click that opens its dialog. Nested handlers run in
 * order while the outer dialog is still open.
 */
#include "app/MemberLinks.h"
#include "app/TForm1.h"
#include "data/Session.h"
#include "data/TRmoHelper.h"
#include "devices/SmsGateway.h"
#include "devices/SmsSimulator.h"
#include "members/TF_Member_Temp.h"
#include "sms/SmsLinks.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include "WindowTest.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kv;
namespace seam = kv::ui::seam;
using test::WindowTest;

namespace {

class ProspectFlow : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // MemberRights is eleven '1' characters, so every position of that string reads as
        // granted; the reminders button is expected to be enabled below.
        data::session().CurrentUser = "bob";
        data::session().MemberRights = QString(11, u'1');
        devices::SmsSimulator::Config c;
        // The SMS dialog below logs in with this same account name and password, so they must stay
        // in step with these values.
        c.accounts = {{"shop", "secret"}};
        c.balance = 100;
        auto s = std::make_unique<devices::SmsSimulator>(c);
        // Keeps a non-owning pointer before ownership moves to installSmsGateway; the first test
        // reads the simulator's call log through it.
        sim = s.get();
        devices::installSmsGateway(std::move(s));
        settings::write(settings::SMS_NetList0, "sim:1");
        data::TRmoHelper::setGlobal(&helper());
        // The conversion step picks this card type by its name '免费卡' in AdvComboBox3.
        exec("insert into Card_Type (ID, Card_Name, Card_Money, Card_Price, Card_zt) values ('00001', '免费卡', 0, 0, 0)");
    }
    void TearDown() override
    {
        // Clears the openers and the global helper, so later tests see neither this fixture's
        // function objects nor a pointer to a helper that no longer exists.
        members::setSmsCentreOpener({});
        members::setProspectConverter({});
        data::TRmoHelper::setGlobal(nullptr);
        WindowTest::TearDown();
    }
    devices::SmsSimulator *sim = nullptr;
};

TEST_F(ProspectFlow, AnOperatorAddsAProspectSendsItAnSmsAndConvertsIt)
{
    app::TForm1 w;
    // Replaced with a lambda that does nothing, so any call to it during the test has no effect.
    w.exitProcess = [](int) {};
    // Routes the prospect list's SMS button to the real SMS centre, which is expected to open with
    // the prospect's number already in Memo5.
    members::setSmsCentreOpener([](QWidget *parent, const QStringList &numbers) { sms::OpenSmsCentre(parent, numbers); });
    auto *panel = qobject_cast<app::TF_Member *>(w.frame(app::TForm1::F_Member1));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->button("AdvShapeButton3")->isEnabled()); // the reminders

    // Handles the prospect list that AdvShapeButton4 opens at the end of the test; every step
    // below runs while that list is modal.
    seam::modal([this](QDialog *list) {
        EXPECT_EQ(list->objectName(), "F_Member_Temp");
        auto *grid = child<widgets::DataGrid>(list, "DBGridEh1");
        // Registered before F2 is pressed, because F2 on the grid is what opens the add dialog.
        seam::modal([](QDialog *d) {
            EXPECT_EQ(d->objectName(), "F_Member_Temp_Add");
            child<QLineEdit>(d, "AdvEdit1")->setText(QString::fromUtf8("王小二"));
            child<QLineEdit>(d, "AdvEdit2")->setText("13900001111");
            child<QLineEdit>(d, "AdvEdit3")->setText(QString::fromUtf8("西街2号"));
            QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
            return d->result();
        });
        QTest::keyClick(grid->view(), Qt::Key_F2);
        // A count of exactly 1 shows that one click on the save button stored one row, not two.
        EXPECT_EQ(grid->model()->rowCount(), 1); // one click of "保存(F5)" saves once

        seam::modal([this](QDialog *d) {
            EXPECT_EQ(d->objectName(), "F_SMS");
            EXPECT_EQ(child<QPlainTextEdit>(d, "Memo5")->toPlainText(), "13900001111");
            child<QLineEdit>(d, "AdvEdit1")->setText("shop");
            child<QLineEdit>(d, "AdvEdit2")->setText("secret");
            // The login message must be registered before Button1 is clicked, since the click
            // shows it.
            seam::expectMessage(QString::fromUtf8("登录成功！"));
            child<QPushButton>(d, "Button1")->click();
            child<QPlainTextEdit>(d, "Memo6")->setPlainText(QString::fromUtf8("欢迎到店体验"));
            child<QPushButton>(d, "Button18")->click();
            EXPECT_EQ(child<QPlainTextEdit>(d, "Memo7")->toPlainText(), QString::fromUtf8("发送完成！"));
            return int(QDialog::Accepted);
        });
        // Button3 opens the SMS centre for the listed prospect, and the F_SMS handler above
        // receives it.
        QTest::mouseClick(child<QPushButton>(list, "Button3"), Qt::LeftButton);

        // Cancelled in the member editor: the prospect stays.
        seam::modal([](QDialog *d) {
            EXPECT_EQ(d->objectName(), "F_Member_Basic_Add");
            // This is how the member editor looks when it is opened for a conversion.
            EXPECT_TRUE(child<QCheckBox>(d, "CheckBox2")->isHidden());
            EXPECT_EQ(child<QLineEdit>(d, "AdvEdit2")->text(), QString::fromUtf8("王小二"));
            return int(QDialog::Rejected);
        });
        auto *convert = child<QPushButton>(list, "Button2");
        EXPECT_TRUE(convert->isEnabled());
        QTest::mouseClick(convert, Qt::LeftButton);
        // After the cancelled editor, both the grid and the Member_Temp table still hold the
        // prospect.
        EXPECT_EQ(grid->model()->rowCount(), 1);
        EXPECT_EQ(count("Member_Temp"), 1);

        // Second conversion: the editor is filled from the prospect's phone and address; choosing
        // a card type and saving completes it.
        seam::modal([](QDialog *d) {
            EXPECT_EQ(child<QLineEdit>(d, "AdvEdit5")->text(), "13900001111");
            EXPECT_EQ(child<QLineEdit>(d, "AdvEdit13")->text(), QString::fromUtf8("西街2号"));
            child<QComboBox>(d, "AdvComboBox3")->setCurrentText(QString::fromUtf8("免费卡"));
            QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
            return d->result();
        });
        QTest::mouseClick(convert, Qt::LeftButton);
        // After the saved conversion, the prospect is gone from the list.
        EXPECT_EQ(grid->model()->rowCount(), 0);
        return int(QDialog::Rejected);
    });
    panel->click("AdvShapeButton4");

    EXPECT_EQ(count("Member_Temp"), 0);
    // Joins name, phone and address with '|', so a single comparison checks all three fields of
    // the new member.
    EXPECT_EQ(scalar("select Member_Name || '|' || Member_Tel || '|' || Member_Add from Member").toString(),
              QString::fromUtf8("王小二|13900001111|西街2号"));
    // The sent message is logged once against the prospect's number, with the remark the custom
    // send writes.
    EXPECT_EQ(count("SMS_Record", "Tel = '13900001111' and bz = :v0", {QString::fromUtf8("自定义发送")}), 1);
    bool sent = false;
    for (const QString &l : sim->callLog())
        sent = sent || (l.startsWith("SkMultiSend ") && l.contains("13900001111"));
    EXPECT_TRUE(sent);
}

TEST_F(ProspectFlow, TheSmsCentresAdvancedQueryIsTheMemberQueryWindowOverAllMembers)
{
    // The two members whose names contain '张' differ in Member_zt (0 and 1), and the third has no
    // phone, so the grid's count of 2 shows which members the query keeps.
    exec("insert into Member (Member_ID, Member_Name, Member_Tel, Member_zt) values "
         "('0000001', '张三', '13800000001', 0), ('0000002', '张四', '13800000002', 1), ('0000003', '李五', '', 0)");
    app::TForm1 w;
    w.exitProcess = [](int) {};
    seam::modal([](QDialog *centre) {
        EXPECT_EQ(centre->objectName(), "F_SMS");
        seam::modal([](QDialog *query) {
            QTest::mouseClick(child<QCheckBox>(query, "CheckBox2"), Qt::LeftButton);
            child<QLineEdit>(query, "AdvEdit1")->setText(QString::fromUtf8("张"));
            QTest::mouseClick(child<QPushButton>(query, "Button1"), Qt::LeftButton);
            return query->result();
        });
        QTest::mouseClick(child<QPushButton>(centre, "Button11"), Qt::LeftButton);
        auto *grid = child<widgets::DataGrid>(centre, "DBGridEh1");
        EXPECT_EQ(grid->model()->rowCount(), 2);
        EXPECT_EQ(grid->model()->text(1, "Member_Name"), QString::fromUtf8("张四"));
        // The member password is not among the grid's fields at all.
        EXPECT_EQ(grid->model()->fieldIndex("Member_Pass"), -1);
        return int(QDialog::Rejected);
    });
    // The main window's AdvShapeButton12 opens the SMS centre, and the F_SMS handler above
    // receives it.
    QTest::mouseClick(w.findChild<QToolButton *>("AdvShapeButton12"), Qt::LeftButton);
    // Reset to an empty function so it does not carry over into later tests.
    sms::setMemberQueryOpener({});
}

} // namespace
