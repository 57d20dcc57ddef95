/*
 * Checks the prospect list window and its store against a seeded database. Each test inserts Staff
 * and Member_Temp rows and drives TF_Member_Temp with keys, buttons and ui::seam dialog hooks. It
 * then reads the tables and the grid back. Conversion to a full member and the SMS centre are
 * reached only through functions installed with setProspectConverter and setSmsCentreOpener. That
 * lets a test record what the window hands out and choose the outcome.
 */
#include "data/SavePattern.h"
#include "data/Session.h"
#include "members/MemberTempStore.h"
#include "members/TF_Member_Temp.h"
#include "members/TF_Member_Temp_Add.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "WindowTest.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace kv;
using namespace kv::members;

namespace {

class MemberTempTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Twelve ones set every position of this rights string. The conversion test later swaps in
        // all zeros to reach the refusal path.
        data::session().MemberRights = "111111111111";
        // Two active advisers and one with Staff_zt 1. The add dialog's adviser list later holds 3
        // entries: "无" plus the two active ones, so the inactive adviser is left out.
        exec("insert into Staff (Staff_ID, Staff_Name, Staff_zt) values ('01', '张顾问', 0), ('02', '李顾问', 0),"
             " ('03', '停用', 1)");
    }
    void TearDown() override
    {
        // Both hooks go back to empty, so a function that captured a finished test's locals cannot
        // be called by the next test's window.
        setSmsCentreOpener({});
        setProspectConverter({});
        WindowTest::TearDown();
    }
    // Inserts one prospect at 东街1号. The defaults put it on today's list with adviser "无", and the
    // conversion test compares the address it receives with this fixed value.
    void prospect(const char *name, const char *tel, const QDate &day = QDate::currentDate(), const char *adviser = "无")
    {
        exec("insert into Member_Temp (Member_Name, Member_Tel, Member_Add, Staff_Name, Member_JoinDate)"
             " values (:v0, :v1, '东街1号', :v2, :v3)",
             {QString::fromUtf8(name), QString::fromUtf8(tel), QString::fromUtf8(adviser), day.toString("yyyy-MM-dd")});
    }
    // Rows the window currently lists, after its date and phone filters.
    static int rows(widgets::ListWindow &w) { return w.grid()->model()->rowCount(); }
};

TEST_F(MemberTempTest, ABlankNameIsRefusedAndASaveAddsOrChangesByItsId)
{
    MemberTempRecord r;
    r.Member_Name = "   ";
    // A name of only spaces counts as blank: the save is refused with the text and caption checked
    // below, and nothing reaches Member_Temp.
    data::SaveOutcome o = data::saveInTransaction([&](data::Tx &tx) { membertemp::save(tx, r); });
    EXPECT_EQ(o.status, data::SaveOutcome::Refused);
    EXPECT_EQ(o.text, "会员姓名不能为空！");
    EXPECT_EQ(o.caption, "错误");
    EXPECT_EQ(count("Member_Temp"), 0);

    // Surrounding spaces are trimmed before the insert, and the name code is derived from the
    // name, giving "WW" for 王五.
    r.Member_Name = QString::fromUtf8(" 王五 ");
    r.Member_Tel = "13800001111";
    r.Staff_Name = QString::fromUtf8("张顾问");
    // On insert, the date passed to save becomes Member_JoinDate.
    ASSERT_TRUE(data::saveInTransaction([&](data::Tx &tx) { membertemp::save(tx, r, QDate(2026, 3, 1)); }).saved());
    EXPECT_EQ(scalar("select Member_Name || '|' || Member_Name_Code || '|' || Member_JoinDate from Member_Temp").toString(),
              QString::fromUtf8("王五|WW|2026-03-01"));
    // Setting the id turns the next save into an update of that row instead of a second insert.
    r.id = scalar("select id from Member_Temp").toInt();
    r.bz = QString::fromUtf8("回头客");
    // The update keeps the first join date: passing 2026-03-05 still leaves 2026-03-01, while bz
    // changes.
    ASSERT_TRUE(data::saveInTransaction([&](data::Tx &tx) { membertemp::save(tx, r, QDate(2026, 3, 5)); }).saved());
    EXPECT_EQ(count("Member_Temp"), 1);
    EXPECT_EQ(scalar("select bz || '|' || Member_JoinDate from Member_Temp").toString(),
              QString::fromUtf8("回头客|2026-03-01"));
}

TEST_F(MemberTempTest, TheListShowsTodayFirstAndSearchesThePhone)
{
    prospect("今天甲", "13812345678");
    prospect("今天乙", "15900000000");
    prospect("昨天丙", "13800000000", QDate::currentDate().addDays(-1));
    TF_Member_Temp w;
    // At first only today's prospects are listed, so the yesterday row is hidden: 2 of 3.
    EXPECT_EQ(rows(w), 2);
    auto *search = child<QLineEdit>(&w, "AdvEdit2");
    search->setText("138");
    // Return applies the phone filter. "138" also matches yesterday's 13800000000, but that row is
    // outside today's range, which leaves 1.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(rows(w), 1);
    EXPECT_EQ(w.grid()->currentText("Member_Name"), QString::fromUtf8("今天甲"));
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate(2000, 1, 1));
    QTest::mouseClick(child<QPushButton>(&w, "Button1"), Qt::LeftButton);
    // Moving the start date back to 2000-01-01 and reloading with Button1 brings in yesterday's
    // 138 number. 15900000000 still fails the phone filter, giving 2.
    EXPECT_EQ(rows(w), 2);
}

TEST_F(MemberTempTest, AddingGoesToTheNewRowAndAnAdviserWhoLeftIsKept)
{
    // This adviser name has no Staff row.
    prospect("老客", "13800000001", QDate::currentDate(), "离职顾问");
    TF_Member_Temp w;
    ui::seam::modal([](QDialog *d) {
        auto *advisers = child<QComboBox>(d, "AdvComboBox4");
        EXPECT_EQ(advisers->currentText(), QString::fromUtf8("无"));
        // The 3 entries are 无 plus the two active advisers, so index 2 below picks 李顾问.
        EXPECT_EQ(advisers->count(), 3);
        child<QLineEdit>(d, "AdvEdit1")->setText(QString::fromUtf8("新客"));
        advisers->setCurrentIndex(2);
        // F5 in the remark field saves the dialog, as the row count afterwards shows.
        QTest::keyClick(child<QLineEdit>(d, "AdvEdit4"), Qt::Key_F5);
        return d->result();
    });
    QTest::keyClick(w.grid()->view(), Qt::Key_F2);
    EXPECT_EQ(rows(w), 2);
    // After an add, the grid's current row is the new record rather than the first row.
    EXPECT_EQ(w.grid()->currentText("Member_Name"), QString::fromUtf8("新客"));
    EXPECT_EQ(w.grid()->currentText("Staff_Name"), QString::fromUtf8("李顾问"));

    w.grid()->selectRow(0);
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("修改意向会员"));
        // An adviser missing from Staff is still shown when editing, so saving keeps that name
        // instead of replacing it with 无 or an active adviser.
        EXPECT_EQ(child<QComboBox>(d, "AdvComboBox4")->currentText(), QString::fromUtf8("离职顾问"));
        child<QLineEdit>(d, "AdvEdit4")->setText(QString::fromUtf8("再联系"));
        QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
        return d->result();
    });
    // F3 opens the edit dialog for the selected row. The check below shows the adviser kept and
    // only the remark changed.
    QTest::keyClick(w.grid()->view(), Qt::Key_F3);
    EXPECT_EQ(scalar("select Staff_Name || '|' || bz from Member_Temp where Member_Name = :v0",
                     {QString::fromUtf8("老客")})
                  .toString(),
              QString::fromUtf8("离职顾问|再联系"));
}

TEST_F(MemberTempTest, ACancelledConversionKeepsTheProspectAndASavedOneRemovesIt)
{
    prospect("甲", "13800000001");
    prospect("乙", "13800000002");
    {
        TF_Member_Temp w;
        // TearDown left no converter installed, so the convert button starts disabled.
        EXPECT_FALSE(child<QPushButton>(&w, "Button2")->isEnabled());
    }
    QList<ProspectDetails> asked;
    bool saves = false;
    // Records each prospect handed over and reports success as saves says. False plays the part of
    // a cancelled member editor.
    setProspectConverter([&](QWidget *, const ProspectDetails &p) {
        asked << p;
        return saves;
    });
    TF_Member_Temp w;
    auto *convert = child<QPushButton>(&w, "Button2");
    ASSERT_TRUE(convert->isEnabled());
    // The converter receives the current row's name, phone and address. Returning false leaves
    // both prospects in place.
    QTest::mouseClick(convert, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].name, QString::fromUtf8("甲"));
    EXPECT_EQ(asked[0].tel, "13800000001");
    EXPECT_EQ(asked[0].address, QString::fromUtf8("东街1号"));
    EXPECT_EQ(count("Member_Temp"), 2);
    saves = true;
    // A converter that reports a save makes the window delete that prospect and reload, which
    // moves the current row to 乙.
    QTest::mouseClick(convert, Qt::LeftButton);
    EXPECT_EQ(count("Member_Temp"), 1);
    EXPECT_EQ(rows(w), 1);
    EXPECT_EQ(w.grid()->currentText("Member_Name"), QString::fromUtf8("乙"));

    // Without the right the member editor never opens.
    data::session().MemberRights = "000000000000";
    // With all rights zero, the dialog named F_Popedom appears. It is rejected here, and the
    // remaining prospect stays.
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "F_Popedom");
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(convert, Qt::LeftButton);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(count("Member_Temp"), 1);
}

TEST_F(MemberTempTest, SendingPassesTheListedPhonesThatAreNotEmpty)
{
    prospect("甲", "13800000001");
    prospect("乙", "  ");
    prospect("丙", "13800000003");
    prospect("昨天", "13800000009", QDate::currentDate().addDays(-1));
    QList<QStringList> sent;
    setSmsCentreOpener([&](QWidget *, const QStringList &numbers) { sent << numbers; });
    TF_Member_Temp w;
    // Only listed rows are sent, so yesterday's number is left out. The whitespace-only phone is
    // dropped, and listing order is kept.
    QTest::mouseClick(child<QPushButton>(&w, "Button3"), Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], QStringList({"13800000001", "13800000003"}));
}

TEST_F(MemberTempTest, DeletingAsksFirst)
{
    prospect("甲", "13800000001");
    TF_Member_Temp w;
    // The first confirmation is answered no, so F4 deletes nothing; the second F4, answered yes,
    // removes the row.
    ui::seam::answer(false);
    QTest::keyClick(w.grid()->view(), Qt::Key_F4);
    EXPECT_EQ(count("Member_Temp"), 1);
    ui::seam::answer(true);
    QTest::keyClick(w.grid()->view(), Qt::Key_F4);
    EXPECT_EQ(count("Member_Temp"), 0);
    // Both F4 presses asked the same question, recorded in order.
    EXPECT_EQ(ui::seam::messages(), QStringList({"是否要删除该会员信息吗?", "是否要删除该会员信息吗?"}));
}

} // namespace
