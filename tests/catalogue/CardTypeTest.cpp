/*
 * Tests the member card type catalogue. It covers the rate checks in TF_B_Member_Type_Add, the
 * refusals of cardtypes::save, and how a rename spreads to Member and Promotions rows. It also
 * covers editing and deleting from the TF_B_Member_Type list. Store-level tests call
 * cardtypes::save through saveInTransaction and read the returned SaveOutcome, whose text carries
 * a refusal or an error message. One test adds a PostgreSQL trigger that fails the Member update,
 * to show that the whole rename rolls back together. Dialog and list tests script message boxes
 * and modal dialogs through ui::seam.
 */
#include "catalogue/CardTypeStore.h"
#include "catalogue/TF_B_Member_Type.h"
#include "catalogue/TF_B_Member_Type_Add.h"
#include "data/SavePattern.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "ProductFixture.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kv;
using namespace kv::catalogue;
using namespace kv::data;

namespace {
class CardTypeTest : public ProductTest {
protected:
    void type(const char *code, const char *name)
    {
        exec("insert into Card_Type (ID, Card_Name) values (:v0, :v1)", {code, QString::fromUtf8(name)});
    }
    void member(const char *id, const char *cardType)
    {
        exec("insert into Member (Member_ID, Member_Card_Type) values (:v0, :v1)", {id, QString::fromUtf8(cardType)});
    }
    // Runs cardtypes::save inside one transaction. A refusal or error is reported in the outcome
    // rather than thrown.
    SaveOutcome save(const CardTypeRecord &t, SaveMode mode)
    {
        return saveInTransaction([&](data::Tx &tx) { cardtypes::save(tx, t, mode); });
    }
    // Only the code and name are set; every other field keeps its default.
    static CardTypeRecord record(const char *code, const char *name)
    {
        CardTypeRecord t;
        t.id = code;
        t.Card_Name = QString::fromUtf8(name);
        return t;
    }
};
// Finds a child line edit by object name; null if there is none.
QLineEdit *edit(QObject *w, const char *name) { return w->findChild<QLineEdit *>(name); }
} // namespace

TEST_F(CardTypeTest, RatesOfOneAndZeroAreTakenAndAboveOneRefused)
{
    TF_B_Member_Type_Add dlg;
    // prepare proposes the first code "00001" and a services rate of "1.000".
    ASSERT_TRUE(dlg.prepare());
    EXPECT_EQ(edit(&dlg, "AdvEdit7")->text(), "00001");
    EXPECT_EQ(edit(&dlg, "AdvEdit4")->text(), "1.000");
    struct Case {
        // services and products are the two rates typed; refusal is the expected message; field
        // names the edit the message concerns. A null refusal means the save must succeed.
        const char *services, *products, *refusal, *field;
    } cases[] = {
        {"1.001", "1", "服务折扣不能大于1，请重新输入！", "AdvEdit4"},
        {"1", "2", "产品折扣不能大于1，请重新输入！", "AdvEdit5"},
        {"", "1", "服务折扣不能大于1，请重新输入！", "AdvEdit4"},
        {"0", "1.000", nullptr, nullptr},
    };
    // Gives every case its own code and name, so a refusal can only come from the rates. The
    // fourth case saves with code "4".
    int n = 0;
    for (const Case &c : cases) {
        ui::seam::clear();
        edit(&dlg, "AdvEdit7")->setText(QString::number(++n));
        edit(&dlg, "AdvEdit1")->setText(QStringLiteral("金卡%1").arg(n));
        edit(&dlg, "AdvEdit4")->setText(c.services);
        edit(&dlg, "AdvEdit5")->setText(c.products);
        if (c.refusal)
            ui::seam::expectMessage(QString::fromUtf8(c.refusal));
        dlg.save();
        if (c.refusal) {
            EXPECT_EQ(ui::seam::messages(), QStringList({QString::fromUtf8(c.refusal)})) << c.services;
            EXPECT_EQ(ui::seam::shown().back().caption, "系统提示");
            // A refused save writes nothing.
            EXPECT_EQ(count("Card_Type"), 0);
        } else {
            EXPECT_TRUE(ui::seam::messages().isEmpty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(count("Card_Type", "ID = '4' and Services_DZL = 0 and Product_DZL = 1"), 1);
        }
    }
    // Only digits and a point can be typed: no minus sign.
    edit(&dlg, "AdvEdit4")->clear();
    // The minus sign is dropped as it is typed, so only "0.5" remains.
    QTest::keyClicks(edit(&dlg, "AdvEdit4"), "-0.5");
    EXPECT_EQ(edit(&dlg, "AdvEdit4")->text(), "0.5");
}

// Code and name are trimmed before the empty and duplicate checks, so " 00001 " collides with
// "00001".
TEST_F(CardTypeTest, AddRefusesATakenCodeOrName)
{
    type("00001", "金卡");
    struct Case {
        const char *code, *name, *refusal;
    } cases[] = {
        {" ", "x", "会员卡编号不能为空！"},
        {"00002", " ", "会员卡名称不能为空！"},
        {" 00001 ", "银卡", "会员卡编号已经存在，请重新输入！"},
        {"00002", " 金卡 ", "会员卡名称已经存在，请重新输入！"},
    };
    for (const Case &c : cases) {
        const SaveOutcome o = save(record(c.code, c.name), SaveMode::Add);
        EXPECT_EQ(o.text, QString::fromUtf8(c.refusal));
    }
    EXPECT_TRUE(save(record(" 00002 ", " 银卡 "), SaveMode::Add).saved());
    // The saved row holds the trimmed texts, and Card_Name_Code is filled from the name, here as
    // YK.
    EXPECT_EQ(count("Card_Type", "ID = '00002' and Card_Name = '银卡' and Card_Name_Code = 'YK'"), 1);
}

TEST_F(CardTypeTest, RenameCarriesTheNameToMembersAndPromotionsInOneCommit)
{
    type("00001", "金卡");
    type("00002", "银卡");
    member("0000001", "金卡");
    member("0000002", "银卡");
    exec("insert into Promotions (C_ID, C_Name, T_ID) values ('00001', '金卡', '00009'), ('00002', '银卡', '00009')");
    // Saving without a new name moves nobody.
    EXPECT_TRUE(save(record("00001", "金卡"), SaveMode::Modify).saved());
    EXPECT_EQ(count("Member", "Member_Card_Type = '金卡'"), 1);
    EXPECT_EQ(save(record("00001", "银卡"), SaveMode::Modify).text, "会员卡名称已经存在，请重新输入！");

    // Another desk renamed the type meanwhile: the dialog still shows the old name, and
    // the stored one is carried.
    exec("update Card_Type set Card_Name = '黄金卡' where ID = '00001'");
    exec("update Member set Member_Card_Type = '黄金卡' where Member_ID = '0000001'");
    EXPECT_TRUE(save(record("00001", "钻石卡"), SaveMode::Modify).saved());
    EXPECT_EQ(count("Member", "Member_ID = '0000001' and Member_Card_Type = '钻石卡'"), 1);
    EXPECT_EQ(count("Member", "Member_ID = '0000002' and Member_Card_Type = '银卡'"), 1);
    EXPECT_EQ(count("Promotions", "C_ID = '00001' and C_Name = '钻石卡'"), 1);
    EXPECT_EQ(count("Promotions", "C_ID = '00002' and C_Name = '银卡'"), 1);
}

TEST_F(CardTypeTest, AFailureAtTheLastStatementOfTheRenameLeavesEveryRow)
{
    type("00001", "金卡");
    member("0000001", "金卡");
    exec("insert into Promotions (C_ID, C_Name) values ('00001', '金卡')");
    // Fails every update on Member, which the rename performs after Card_Type and Promotions.
    exec("create function fail_member() returns trigger language plpgsql as $$ begin raise exception 'member locked'; end $$");
    exec("create trigger fail_member before update on Member for each row execute function fail_member()");
    const SaveOutcome o = save(record("00001", "钻石卡"), SaveMode::Modify);
    EXPECT_EQ(o.status, SaveOutcome::Failed);
    EXPECT_TRUE(o.text.contains("member locked"));
    // All three tables keep the old name, so the earlier updates were rolled back.
    EXPECT_EQ(count("Card_Type", "Card_Name = '金卡'"), 1);
    EXPECT_EQ(count("Promotions", "C_Name = '金卡'"), 1);
    EXPECT_EQ(count("Member", "Member_Card_Type = '金卡'"), 1);
}

TEST_F(CardTypeTest, ListEditsAndDeletesATypeNoMemberHolds)
{
    type("00001", "金卡");
    type("00002", "银卡");
    member("0000001", "金卡");
    exec("insert into Promotions (C_ID, C_Name) values ('00002', '银卡')");
    exec("insert into Deduct_Program (zt, T_ID) values (3, '00002')");
    TF_B_Member_Type w;
    auto *grid = w.findChild<widgets::DataGrid *>("DBGridEh1");
    ASSERT_TRUE(grid->locate("ID", "00001"));
    ui::seam::answer(true);
    // The delete is confirmed first, then refused because a member holds the type, so both
    // messages appear in that order.
    ui::seam::expectMessage("该会员卡已经在使用，不能删除！");
    QTest::keyClick(grid->view(), Qt::Key_F4);
    EXPECT_EQ(ui::seam::messages(), QStringList({"是否要删除该会员卡类型？", "该会员卡已经在使用，不能删除！"}));
    EXPECT_EQ(count("Card_Type"), 2);

    ui::seam::clear();
    ASSERT_TRUE(grid->locate("ID", "00002"));
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "修改会员卡类型");
        // The code cannot be edited when modifying.
        EXPECT_FALSE(d->findChild<QLineEdit *>("AdvEdit7")->isEnabled());
        d->findChild<QLineEdit *>("AdvEdit3")->setText("88");
        // RadioButton2 is stored as Card_zt = 1, and Button1 saves.
        d->findChild<QRadioButton *>("RadioButton2")->setChecked(true);
        QTest::mouseClick(d->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        return d->result();
    });
    QTest::keyClick(grid->view(), Qt::Key_F3);
    EXPECT_EQ(count("Card_Type", "ID = '00002' and Card_Price = 88 and Card_zt = 1"), 1);

    ui::seam::clear();
    // With CheckBox1 checked, type 00002 is deleted. It is referenced only by Promotions and
    // Deduct_Program, and the delete writes one Sys_Log line with its name.
    w.findChild<QCheckBox *>("CheckBox1")->setChecked(true);
    ASSERT_TRUE(grid->locate("ID", "00002"));
    ui::seam::answer(true);
    QTest::keyClick(grid->view(), Qt::Key_F4);
    EXPECT_EQ(count("Card_Type"), 1);
    EXPECT_EQ(count("Sys_Log", "NR = '删除会员卡类型：银卡'"), 1);
}
