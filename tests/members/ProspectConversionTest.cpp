/*
 * Runs the real prospect-to-member conversion. SetUp seeds a free card type and one prospect dated
 * today, then installs convertProspect as the list window's converter. The tests answer the
 * add-member dialog through ui::seam hooks and check which tables changed.
 */
#include "data/Session.h"
#include "members/TF_Member_Basic_Add.h"
#include "members/TF_Member_Temp.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include "WindowTest.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kv;
using namespace kv::members;

namespace {

class ProspectConversionTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        data::session().CurrentUser = "bob";
        // Eleven ones set every position of this rights string.
        data::session().MemberRights = QString(11, u'1');
        // A card with zero money and price, used for the saved conversion below.
        exec("insert into Card_Type (ID, Card_Name, Card_Money, Card_Price, Card_zt) values ('00001', '免费卡', 0, 0, 0)");
        exec("insert into Member_Temp (Member_Name, Member_Tel, Member_Add, Staff_Name, bz, Member_JoinDate) values "
             "('赵六', '13700000000', '南路3号', '无', '下周来', :v0)",
             {QDate::currentDate().toString("yyyy-MM-dd")});
        // TearDown clears the converter again so the next test's window cannot call it.
        setProspectConverter(convertProspect);
    }
    void TearDown() override
    {
        setProspectConverter({});
        WindowTest::TearDown();
    }
};

TEST_F(ProspectConversionTest, TheReceiptBoxFollowsThePrintSettingsAndTheSaveBoxIsHidden)
{
    // Each case turns on a single print-after setting. The receipt box is expected only for kinds
    // 1 to 3.
    const struct {
        int kind; // 0: no receipt printed after a save
        bool shown;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}};
    for (const auto &c : cases) {
        // All six settings are rewritten on every pass so the previous case's true cannot carry
        // over; kind 0 leaves them all off.
        for (int k = 1; k <= 6; ++k)
            settings::write(settings::printAfter(k), k == c.kind);
        ui::seam::modal([&c](QDialog *d) {
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8("添加会员"));
            // During a conversion the save box stays hidden and unchecked.
            EXPECT_TRUE(child<QCheckBox>(d, "CheckBox2")->isHidden());
            EXPECT_FALSE(child<QCheckBox>(d, "CheckBox2")->isChecked());
            EXPECT_EQ(!child<QCheckBox>(d, "CheckBox4")->isHidden(), c.shown) << c.kind;
            EXPECT_EQ(child<QLineEdit>(d, "AdvEdit2")->text(), QString::fromUtf8("赵六"));
            EXPECT_EQ(child<QLineEdit>(d, "AdvEdit5")->text(), "13700000000");
            EXPECT_EQ(child<QLineEdit>(d, "AdvEdit13")->text(), QString::fromUtf8("南路3号"));
            return int(QDialog::Rejected);
        });
        // Rejecting the dialog makes the conversion return false. The details passed in prefill
        // name, phone and address.
        EXPECT_FALSE(convertProspect(nullptr, {QString::fromUtf8("赵六"), "13700000000", QString::fromUtf8("南路3号")}));
    }
}

TEST_F(ProspectConversionTest, ACancelledConversionKeepsTheProspectAndASavedOneRemovesIt)
{
    TF_Member_Temp w;
    auto *convert = child<QPushButton>(&w, "Button2");
    ASSERT_TRUE(convert->isEnabled());
    ui::seam::modal([](QDialog *d) {
        // Escape cancels, so no member is written and the grid keeps its one prospect.
        QTest::keyClick(d, Qt::Key_Escape);
        return d->result();
    });
    QTest::mouseClick(convert, Qt::LeftButton);
    EXPECT_EQ(count("Member_Temp"), 1);
    EXPECT_EQ(count("Member"), 0);
    EXPECT_EQ(w.grid()->model()->rowCount(), 1);

    ui::seam::modal([](QDialog *d) {
        // Choosing the free card and pressing Button1 saves the member; the prospect is then
        // deleted and the grid empties.
        child<QComboBox>(d, "AdvComboBox3")->setCurrentText(QString::fromUtf8("免费卡"));
        QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
        return d->result();
    });
    QTest::mouseClick(convert, Qt::LeftButton);
    EXPECT_EQ(count("Member_Temp"), 0);
    EXPECT_EQ(w.grid()->model()->rowCount(), 0);
    // Adviser and remark stay behind.
    EXPECT_EQ(scalar("select Member_Name || '|' || Member_Tel || '|' || Member_Add || '|' || Member_bz from Member")
                  .toString(),
              QString::fromUtf8("赵六|13700000000|南路3号|"));
}

} // namespace
