/*
 * Tests of how launcher frames gate their buttons on the session's right strings, where each
 * position is 1-based and only a '1' allows. Openers record their button's name in opened. Each
 * denial shows one F_Popedom modal, which expectNotices accepts and popedoms counts from the
 * seam's shown records. The tests cover RightAllowed, CheckRight and the position each panel's
 * buttons test, the system panel's special buttons, the enabling of unwired buttons and menu
 * entries, and the stock panel's wiring.
 */
#include "util/Dialogs.h"
#include "app/LauncherFrame.h"
#include "app/StockLinks.h"
#include "data/Session.h"
#include "app/TForm1.h"
#include "widgets/TF_Popedom.h"
#include "WindowTest.h"
#include <QAction>
#include <QDialog>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace kv;
using namespace kv::app;
using namespace kv::data;
namespace seam = kv::ui::seam;

namespace {
class Frames : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The session is reset to its default, so no rights carry over from an earlier test.
        session() = Session{};
        session().CurrentUser = "bob";
    }
    // Wires every button of the frame to record what it opened.
    void wireAll(LauncherFrame &f, const QStringList &names)
    {
        for (const QString &n : names)
            f.setOpener(n, [this, n] { opened << n; });
    }
    // Presses the frame's button as the operator does.
    static void press(LauncherFrame &f, const QString &name)
    {
        QTest::mouseClick(test::WindowTest::child<QToolButton>(&f, name), Qt::LeftButton);
    }
    // The next n windows are the notice of a denied right, closed with its OK.
    static void expectNotices(int n)
    {
        // One accepting handler is queued for each denial notice the next presses are expected to
        // show.
        for (int i = 0; i < n; ++i)
            seam::modal([](QDialog *d) {
                EXPECT_EQ(d->objectName(), "F_Popedom");
                return int(QDialog::Accepted);
            });
    }
    static int popedoms()
    {
        int n = 0;
        for (const ui::Shown &s : seam::shown())
            n += s.kind == ui::Shown::Modal && s.text == "F_Popedom";
        return n;
    }
    QStringList opened;
};

// Produces AdvShapeButton1 to n, without the numbers listed in skip; for example, buttons(6, {2})
// gives buttons 1, 3, 4, 5 and 6.
QStringList buttons(int n, std::initializer_list<int> skip = {})
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        if (std::find(skip.begin(), skip.end(), i) == skip.end())
            out << QStringLiteral("AdvShapeButton%1").arg(i);
    return out;
}
} // namespace

TEST(Rights, OnlyAOneAllowsAndAMissingPositionDenies)
{
    const struct {
        const char *rights;
        int pos;
        bool allowed;
    } cases[] = {
        {"1101", 3, false}, {"1101", 1, true},  {"1101", 4, true},  {"1101", 5, false}, {"1101", 17, false},
        {"", 1, false},     {"0", 1, false},    {"1", 1, true},     {"1", 0, false},    {"x1", 1, false},
        {"x1", 2, true},    {"xyz", 1, false},  {"xyz", 2, false},  {"xyz", 3, false},  {"xyz", 4, false},
        {" 1", 1, false},   {"2", 1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RightAllowed(QString::fromLatin1(c.rights), c.pos), c.allowed) << c.rights << " @" << c.pos;
    // The admin string is 58 ones. The loop below sums the per-module counts, and the expected
    // total is written as the six module sizes.
    EXPECT_EQ(AdminAllRights(), QString(58, u'1'));
    int total = 0;
    for (int i = 0; i < rights::ModuleCount; ++i)
        total += rights::modules()[i].count;
    EXPECT_EQ(total, 17 + 11 + 6 + 10 + 10 + 8);
}

TEST_F(Frames, CheckRightShowsTheNoticeOnlyWhenDenied)
{
    expectNotices(1);
    // The notice appears only on denial, so the count stays at 1 after the allowed call. popedoms
    // is never cleared here, so it keeps adding up to 5.
    EXPECT_FALSE(widgets::CheckRight("1101", 3));
    EXPECT_EQ(popedoms(), 1);
    EXPECT_TRUE(widgets::CheckRight("1101", 4));
    EXPECT_EQ(popedoms(), 1);
    // Past the end of the string and any character but '1' deny as well.
    expectNotices(4);
    EXPECT_FALSE(widgets::CheckRight("1101", 5));
    EXPECT_FALSE(widgets::CheckRight("1101", 17));
    EXPECT_FALSE(widgets::CheckRight("xyz", 2));
    EXPECT_FALSE(widgets::CheckRight("", 1));
    EXPECT_EQ(popedoms(), 5);
}

TEST_F(Frames, BasicSettingsButtonsTestTheirOwnPositions)
{
    TF_Basic_Settings f;
    // The basic panel has no button 8, so it is left out of the wiring.
    wireAll(f, buttons(10, {8}));
    // Position 1 is '0' and position 2 is '1', so the services button is denied and the products
    // button opens.
    session().BasicRights = "01";
    expectNotices(1);
    press(f, "AdvShapeButton2"); // services: position 1
    EXPECT_EQ(popedoms(), 1);
    EXPECT_TRUE(opened.isEmpty());
    press(f, "AdvShapeButton1"); // products: position 2
    EXPECT_EQ(opened, QStringList{"AdvShapeButton1"});

    const struct {
        const char *button;
        int pos;
    } table[] = {{"AdvShapeButton1", 2}, {"AdvShapeButton2", 1}, {"AdvShapeButton3", 3}, {"AdvShapeButton4", 4},
                 {"AdvShapeButton5", 7}, {"AdvShapeButton6", 8}, {"AdvShapeButton7", 9}, {"AdvShapeButton9", 5},
                 {"AdvShapeButton10", 6}};
    // Each round zeros just one button's position and presses all nine buttons. Exactly one notice
    // should appear, and the other eight should open.
    for (const auto &t : table) {
        QString r(10, u'1');
        r[t.pos - 1] = u'0';
        session().BasicRights = r;
        opened.clear();
        // The shown records are cleared each round, so popedoms counts only this round's notices.
        seam::clear();
        expectNotices(1);
        for (const auto &other : table)
            press(f, other.button);
        EXPECT_EQ(popedoms(), 1) << t.button;
        EXPECT_EQ(opened.size(), 8) << t.button;
        EXPECT_FALSE(opened.contains(t.button)) << t.button;
    }
}

TEST_F(Frames, ReportButtonsTestPositionsOneToSix)
{
    TF_Report f;
    wireAll(f, buttons(6));
    for (int pos = 1; pos <= 6; ++pos) {
        QString r(6, u'1');
        r[pos - 1] = u'0';
        session().ReportRights = r;
        opened.clear();
        seam::clear();
        expectNotices(1);
        for (const QString &b : buttons(6))
            press(f, b);
        EXPECT_EQ(popedoms(), 1);
        EXPECT_EQ(opened, buttons(6, {pos}));
    }
}

TEST_F(Frames, SystemPanelPasswordForEveryoneInitialisationForAdminOnly)
{
    TF_System f;
    wireAll(f, buttons(8));
    session().SystemRights = QString(8, u'0');
    // With every system right at '0', six of the eight buttons show a notice. Button 3 opens
    // anyway, and button 8 shows the admin-only message instead of a notice.
    expectNotices(6);
    seam::expectMessage("只有\"admin\"操作员才可以使用该功能！");
    for (const QString &b : buttons(8))
        press(f, b);
    EXPECT_EQ(opened, QStringList{"AdvShapeButton3"});
    EXPECT_EQ(popedoms(), 6);
    EXPECT_EQ(seam::messages(), QStringList{"只有\"admin\"操作员才可以使用该功能！"});

    session().SystemRights = QString(8, u'1');
    opened.clear();
    seam::expectMessage("只有\"admin\"操作员才可以使用该功能！");
    press(f, "AdvShapeButton8");
    EXPECT_TRUE(opened.isEmpty());
    // For the admin user, button 8 opens even when every system right is '0'.
    session().CurrentUser = AdminName;
    session().SystemRights = QString(8, u'0'); // admin's own strings do not matter here
    press(f, "AdvShapeButton8");
    EXPECT_EQ(opened, QStringList{"AdvShapeButton8"});
}

TEST_F(Frames, UnwiredButtonsStayDisabledAndFormsAreShownModally)
{
    TF_System f;
    // A button with no opener or form stays disabled.
    EXPECT_FALSE(test::WindowTest::child<QToolButton>(&f, "AdvShapeButton4")->isEnabled());
    session().SystemRights = "111";
    bool made = false;
    // The factory receives the parent to build the dialog on. Registering it enables the button,
    // and the dialog is then shown modally.
    f.setForm("AdvShapeButton4", [&](QWidget *parent) {
        made = true;
        auto d = std::make_unique<QDialog>(parent);
        d->setObjectName("F_jfsz");
        return d;
    });
    EXPECT_TRUE(test::WindowTest::child<QToolButton>(&f, "AdvShapeButton4")->isEnabled());
    seam::modal([](QDialog *) { return int(QDialog::Rejected); });
    press(f, "AdvShapeButton4");
    EXPECT_TRUE(made);
    // The only shown record is the form itself, so with "111" this button raised no notice.
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::shown().first().kind, ui::Shown::Modal);
    EXPECT_EQ(seam::shown().first().text, "F_jfsz");
}

TEST_F(Frames, EachButtonHasItsCaptionAndAHiddenTwin)
{
    TF_System f;
    const QStringList captions = {"数据备份", "数据恢复", "修改密码", "积分设置", "系统参数", "打印设置", "查看日志", "系统初始化"};
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = test::WindowTest::child<QToolButton>(&f, QStringLiteral("AdvShapeButton%1").arg(i + 1));
        EXPECT_EQ(b->text(), captions[i]);
        // Each visible tool button sits in Panel2, and has a hidden push button with the same
        // number and caption.
        EXPECT_EQ(b->parentWidget()->objectName(), "Panel2");
        auto *twin = test::WindowTest::child<QPushButton>(&f, QStringLiteral("Button%1").arg(i + 1));
        EXPECT_EQ(twin->text(), captions[i]);
        EXPECT_TRUE(twin->isHidden());
    }
    test::WindowTest::child<QLabel>(&f, "Image1");
    TF_Basic_Settings basic;
    // The basic panel has no button 8 at all.
    EXPECT_EQ(basic.findChild<QToolButton *>("AdvShapeButton8"), nullptr);
    EXPECT_EQ(test::WindowTest::child<QToolButton>(&basic, "AdvShapeButton10")->text(), "促销方案");
}

TEST_F(Frames, MenuEntriesClickTheFrameButtonsOnceWired)
{
    TForm1 w;
    w.exitProcess = [](int) {};
    QAction *entry = w.menuAction("提成方案");
    ASSERT_TRUE(entry);
    auto *basic = qobject_cast<LauncherFrame *>(w.frame(TForm1::F_Basic_Settings1));
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->objectName(), "F_Basic_Settings1");
    // The entry follows its button: disabled with it, enabled once the button is wired.
    basic->button("AdvShapeButton9")->setEnabled(false);
    EXPECT_FALSE(entry->isEnabled());
    basic->setOpener("AdvShapeButton9", [this] { opened << "commission"; });
    EXPECT_TRUE(entry->isEnabled());
    // Position 5 is '0', so the triggered entry runs the button's own right test and shows one
    // notice instead of opening.
    session().BasicRights = "11110";
    expectNotices(1);
    entry->trigger();
    EXPECT_EQ(popedoms(), 1); // the button's own right test (position 5)
    EXPECT_TRUE(opened.isEmpty());
    session().BasicRights = "11111";
    entry->trigger();
    EXPECT_EQ(opened, QStringList{"commission"});
    auto *report = qobject_cast<LauncherFrame *>(w.frame(TForm1::F_Report1));
    ASSERT_TRUE(report);
    EXPECT_TRUE(qobject_cast<LauncherFrame *>(w.frame(TForm1::F_System1)));
    // A report entry, wired with its window, follows its button the same way.
    EXPECT_TRUE(w.menuAction("会员消费统计")->isEnabled());
    report->button("AdvShapeButton1")->setEnabled(false);
    EXPECT_FALSE(w.menuAction("会员消费统计")->isEnabled());
}

// Unlike the other frames, this one is pressed through click(), which still goes through the right
// test.
TEST_F(Frames, StockButtonsTestTheirOwnPositions)
{
    TF_Stock f;
    const struct {
        const char *button;
        int pos;
    } table[] = {{"AdvShapeButton1", 1}, {"AdvShapeButton2", 2}, {"AdvShapeButton3", 3}, {"AdvShapeButton4", 4},
                 {"AdvShapeButton5", 7}, {"AdvShapeButton6", 6}, {"AdvShapeButton9", 9}};
    QStringList names;
    for (const auto &t : table)
        names << t.button;
    wireAll(f, names);
    for (const auto &t : table) {
        // A ten-character string with one zeroed position. Positions 5 and 8 are not in the table,
        // so exactly one of the seven buttons is denied and six open.
        QString r(10, u'1');
        r[t.pos - 1] = u'0';
        session().StockRights = r;
        opened.clear();
        seam::clear();
        expectNotices(1);
        for (const auto &other : table)
            f.button(other.button)->click();
        EXPECT_EQ(popedoms(), 1) << t.button;
        EXPECT_EQ(opened.size(), 6) << t.button;
        EXPECT_FALSE(opened.contains(t.button)) << t.button;
    }
}

TEST_F(Frames, TheStockPanelOpensEveryWindowOnceWired)
{
    TF_Stock f;
    for (const char *b : {"AdvShapeButton1", "AdvShapeButton2", "AdvShapeButton3", "AdvShapeButton4",
                          "AdvShapeButton5", "AdvShapeButton6", "AdvShapeButton9"})
        EXPECT_FALSE(f.button(b)->isEnabled()) << b;
    // WireStock must enable all seven buttons, which were disabled before.
    WireStock(f);
    for (const char *b : {"AdvShapeButton1", "AdvShapeButton2", "AdvShapeButton3", "AdvShapeButton4",
                          "AdvShapeButton5", "AdvShapeButton6", "AdvShapeButton9"})
        EXPECT_TRUE(f.button(b)->isEnabled()) << b;
}
