/*
 * Tests the member panel TF_Member: each button checks one position of the session's MemberRights
 * string, where '1' grants, and a denied right shows the F_Popedom notice instead of calling the
 * button's opener. The main window holds that panel, and its member menu entries follow the
 * buttons, both in being enabled and in checking rights. The last case opens the member editor in
 * add and modify modes and checks what a save writes.
 */
#include "app/MemberLinks.h"
#include "app/TForm1.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "widgets/MemberOpeners.h"
#include "WindowTest.h"
#include <QAction>
#include <QDialog>
#include <QTest>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>

using namespace kv;
using namespace kv::app;
using namespace kv::data;
namespace seam = kv::ui::seam;

namespace {
class MemberFrame : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        session() = test::sessionWithEveryRight();
        // Every right by default; each case narrows MemberRights itself.
        session().CurrentUser = "bob";
    }
    // The next window is the notice of a denied right, closed with its OK.
    static void expectNotice()
    {
        // Queues the answer to the next modal window, which must be the rights notice.
        seam::modal([](QDialog *d) {
            EXPECT_EQ(d->objectName(), "F_Popedom");
            return int(QDialog::Accepted);
        });
    }
    // Counts modal windows recorded with the notice's name as their text.
    static int popedoms()
    {
        int n = 0;
        for (const ui::Shown &s : seam::shown())
            n += s.kind == ui::Shown::Modal && s.text == "F_Popedom";
        return n;
    }
    static QToolButton *button(QObject *f, int i)
    {
        // Buttons are named AdvShapeButton followed by their number.
        return test::WindowTest::child<QToolButton>(f, QStringLiteral("AdvShapeButton%1").arg(i));
    }
};
} // namespace

TEST_F(MemberFrame, ButtonsTestTheirMemberRightsAndTheListNone)
{
    TF_Member f;
    QStringList opened;
    for (int i = 1; i <= 4; ++i)
        f.setOpener(QStringLiteral("AdvShapeButton%1").arg(i), [&opened, i] { opened << QString::number(i); });
    const struct {
        int button;
        int pos;
    } table[] = {{2, 8}, {3, 10}, {4, 9}};
    for (const auto &t : table) {
        // Eleven '1's with one cleared: for {2, 8} index 7 becomes '0' and only button 2 is
        // denied.
        QString r(11, u'1');
        r[t.pos - 1] = u'0';
        session().MemberRights = r;
        opened.clear();
        seam::clear();
        expectNotice();
        for (int i = 1; i <= 4; ++i)
            QTest::mouseClick(button(&f, i), Qt::LeftButton);
        // Only the denied button shows a notice; the other three open.
        EXPECT_EQ(popedoms(), 1) << t.button;
        EXPECT_EQ(opened.size(), 3) << t.button;
        EXPECT_FALSE(opened.contains(QString::number(t.button))) << t.button;
    }
    // With every right cleared, button 1 still opens and shows no notice, so it checks no right.
    session().MemberRights = QString(11, u'0');
    opened.clear();
    seam::clear();
    QTest::mouseClick(button(&f, 1), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"1"});
    EXPECT_EQ(popedoms(), 0);
}

TEST_F(MemberFrame, TheMainWindowHoldsThePanelAndItsMenuEntriesFollowTheButtons)
{
    TForm1 w;
    w.exitProcess = [](int) {};
    auto *f = qobject_cast<TF_Member *>(w.frame(TForm1::F_Member1));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->objectName(), "F_Member1");
    // The entries belong to buttons 1 to 4 in this order.
    const char *entries[] = {"会员信息", "会员交费", "事件提醒", "意向会员"};
    for (int i = 0; i < 4; ++i) {
        QAction *a = w.menuAction(QString::fromUtf8(entries[i]));
        ASSERT_TRUE(a) << entries[i];
        EXPECT_EQ(a->isEnabled(), button(f, i + 1)->isEnabled()) << entries[i];
    }
    EXPECT_TRUE(button(f, 2)->isEnabled()); // the payments hub
    EXPECT_TRUE(button(f, 4)->isEnabled()); // the prospective members
    bool opened = false;
    f->setOpener("AdvShapeButton2", [&opened] { opened = true; });
    QAction *pay = w.menuAction("会员交费");
    EXPECT_TRUE(pay->isEnabled());
    // Eight characters with position 8 cleared deny the payments button, even though the string is
    // shorter than eleven.
    session().MemberRights = QString(7, u'1') + u'0';
    expectNotice();
    pay->trigger();
    EXPECT_EQ(popedoms(), 1);
    EXPECT_FALSE(opened);
    // With the right back, the same menu entry reaches the button's opener.
    session().MemberRights = QString(11, u'1');
    pay->trigger();
    EXPECT_TRUE(opened);
}

namespace {
class MemberOpener : public test::WindowTest {};
} // namespace

TEST_F(MemberOpener, TheConsumptionPanelsAddAndEditReachTheMemberEditor)
{
    TForm1 w;
    w.exitProcess = [](int) {};
    exec("insert into Member (Member_ID, Member_Name) values ('0000003', '张三')");
    seam::modal([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "F_Member_Basic_Add");
        EXPECT_EQ(d->windowTitle(), "添加会员");
        // The second checkbox is hidden in add mode.
        EXPECT_TRUE(test::WindowTest::child<QWidget>(d, "CheckBox2")->isHidden()); // a save always closes
        return int(QDialog::Rejected);
    });
    // A rejected editor makes the opener return false.
    EXPECT_FALSE(widgets::openMemberEditor(&w, widgets::MemberEditorMode::Add));
    seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "修改会员");
        test::WindowTest::child<QLineEdit>(d, "AdvEdit5")->setText("13800000000");
        test::WindowTest::child<QPushButton>(d, "Button1")->click();
        // Button1 saves and closes the dialog, so its result is what the opener sees.
        return d->result();
    });
    QString saved;
    // A successful modify returns true and writes the member's id to saved.
    EXPECT_TRUE(widgets::openMemberEditor(&w, widgets::MemberEditorMode::Modify, "0000003", &saved));
    EXPECT_EQ(saved, "0000003");
    EXPECT_EQ(scalar("select Member_Tel from Member where Member_ID = '0000003'").toString(), "13800000000");
}
