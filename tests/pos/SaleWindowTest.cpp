#include "data/DbError.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "pos/HeldBillStore.h"
#include "pos/PanelStore.h"
#include "pos/TF_Consumption.h"
#include "pos/TF_Consumption_Hyxf.h"
#include "pos/TF_Consumption_tccp.h"
#include "pos/TF_Consumption_xfcp.h"
#include "pos/TF_Consumption_xfhl.h"
#include "pos/TF_Consumption_xftc.h"
#include "pos/TF_xfsf.h"
#include "pos/TF_xjsf.h"
#include "pos/VoidStore.h"
#include "util/Dialogs.h"
#include "util/Gbk.h"
#include "util/Settings.h"
#include "widgets/ConsumptionOpeners.h"
#include "widgets/DataGrid.h"
#include "widgets/MemberOpeners.h"
#include "widgets/Openers.h"
#include "widgets/MoneyEdit.h"
#include "DeskRace.h"
#include "FrontDesks.h"
#include "WindowTest.h"
#include <QCheckBox>
#include <QFile>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace kv;
using namespace kv::pos;
using test::WindowTest;
using widgets::DataGrid;
using widgets::MoneyEdit;

namespace {
Money m(const char *text) { return Money::fromText(QString::fromLatin1(text)); }
} // namespace

class SaleWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        data::session().CurrentUser = "cashier";
        data::session().ConsumeRights = QString(17, '1');
        exec("insert into Card_Type (ID, Card_Name, Services_DZL, Product_DZL) values ('00001', '金卡', 0.85, 1)");
        exec("insert into Member (Member_ID, Member_Name, Member_Card_Type, Member_Money, Member_xfje, Member_Integral, "
             "Member_Tel, Member_Skin) values ('0000001', '张三', '金卡', 100, 50, 10, '13800000001', '粤A12345')");
        exec("insert into M_CarBasic (M_ID, M_CarNO, CarType) values ('0000001', '粤A12345', '丰田卡罗拉')");
        exec("insert into Services (S_ID, S_Name, S_Price) values ('00001', '洗车', 100), ('00002', '打蜡', 80)");
        exec("insert into Product (P_ID, P_Name, P_S_Price) values ('00009', '玻璃水', 10)");
        exec("insert into Stock (P_ID, Chain_ID, P_SL, P_CBJ) values ('00009', '', 3, 6)");
        exec("insert into Staff (Staff_ID, Staff_Name, Staff_Name_Code, Staff_LB) values "
             "('00001', '小王', 'XW', '洗车工'), ('00002', '小李', 'XL', '前台')");
        exec("insert into Deduct_Program (zt, T_ID, Staff_LB, Deduct_Type, Deduct_Proportion, Deduct_Money) values "
             "(1, '00001', '洗车工', 1, 10, 0), (1, '00002', '洗车工', 2, 0, 5)");
    }
    int package(const char *item, int left, int kind = 0)
    {
        return scalar("insert into Member_Package (Member_ID, S_id, Package_CS, Package_SYCS, Package_DJ, Package_LX) "
                      "values ('0000001', :v0, 10, :v1, 25, :v2) returning id",
                      {item, left, kind})
            .toInt();
    }
    template <class T> T *w(QObject *root, const char *name) { return child<T>(root, QString::fromLatin1(name)); }
    QLineEdit *edit(QObject *root, const char *name) { return w<QLineEdit>(root, name); }
    void click(QObject *root, const char *name) { w<QAbstractButton>(root, name)->click(); }
    // Finds the item by its search, picks it and saves its editor at that price and count,
    // with a staff member when one is given.
    void add(TF_Consumption_Hyxf *s, bool service, const char *text, const char *price, const char *count,
             const char *staff = nullptr)
    {
        edit(s, service ? "AdvEdit1" : "AdvEdit2")->setText(QString::fromUtf8(text));
        click(s, service ? "SpeedButton1" : "SpeedButton2");
        ui::seam::modal([=, this](QDialog *d) {
            w<MoneyEdit>(d, "AdvEdit1")->setValue(m(price));
            edit(d, "AdvEdit2")->setText(QString::fromLatin1(count));
            if (staff)
                addStaff(d, staff);
            click(d, "Button1");
            return d->result();
        });
        click(s, service ? "Button5" : "Button9");
    }
    // The next package picker takes that count, with a staff member when one is given.
    void answerPicker(const char *count, const char *staff)
    {
        ui::seam::modal([=, this](QDialog *d) {
            edit(d, "AdvEdit2")->setText(QString::fromLatin1(count));
            if (staff)
                addStaff(d, staff);
            click(d, "Button1");
            return d->result();
        });
    }
    // The picks a package grid shows, "row:count" by row.
    static QString shownPicks(DataGrid *g)
    {
        QMap<int, QString> picked;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (g->model()->text(r, "xzzt") == "1")
                picked.insert(g->model()->text(r, "id").toInt(), g->model()->text(r, "Package_XFCS"));
        QStringList out;
        for (auto it = picked.cbegin(); it != picked.cend(); ++it)
            out << QString::number(it.key()) + ':' + it.value();
        return out.join(' ');
    }
    // The package uses the member's bills took, "row:count" by row, and their commission.
    QString packageUses()
    {
        return scalar("select string_agg(Member_Package_id || ':' || sl::integer, ' ' order by Member_Package_id) "
                      "from Member_Consumption where zt = 3")
                   .toString() +
               " # " + scalar("select string_agg(Staff_name || '/' || tcje, ',') from StaffTC where zt = 3").toString();
    }
    // Picks a staff member in an editor's commission group and adds the line.
    void addStaff(QDialog *d, const char *prefix)
    {
        QLineEdit *staff = edit(d, "AdvEditBtn1");
        staff->setFocus();
        QTest::keyClicks(staff, QString::fromUtf8(prefix));
        QTest::keyClick(staff, Qt::Key_Return);
        click(d, "Button3");
    }
};

// A card type with a rate of 0.85 on a service listed at 100.00: 85.00, and 170.00 for two.
TEST_F(SaleWindowTest, TheServiceEditorPricesByTheCardTypeAndKeepsItsStaff)
{
    TF_Consumption_xfhl d;
    d.setItem("00001", "洗车", m("100"));
    d.setPriceData(sale::priceOf(sale::Service, "金卡", "00001", QDate::currentDate()));
    ASSERT_TRUE(d.prepare());
    EXPECT_EQ(edit(&d, "AdvEdit10")->text(), "0.85");
    EXPECT_EQ(w<MoneyEdit>(&d, "AdvEdit1")->value(), m("85"));
    EXPECT_EQ(w<QLabel>(&d, "Label6")->text(), "100.00元");
    edit(&d, "AdvEdit2")->setText("2");
    EXPECT_EQ(w<MoneyEdit>(&d, "AdvEdit3")->value(), m("170"));
    addStaff(&d, "X");
    ui::seam::expectMessage("该员工已经添加过提成，请重新输入！");
    addStaff(&d, "XW");
    edit(&d, "AdvEditBtn1")->clear();
    ui::seam::expectMessage("服务员工不能为空，请重新输入！");
    click(&d, "Button3");
    // A staff member whose category earns nothing on the item cannot be added.
    addStaff(&d, "XL");
    EXPECT_TRUE(w<QLabel>(&d, "Label9")->isVisibleTo(&d));
    EXPECT_FALSE(w<QPushButton>(&d, "Button3")->isEnabled());
    click(&d, "Button1");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(scalar("select dj || '/' || sl || '/' || tcbz from T_Consumption").toString(), "85.0000/2.0000/小王;");
    EXPECT_EQ(scalar("select bz || '/' || T_Save from T_StaffTC").toString(), "提成比例：10.00%/1");
}

TEST_F(SaleWindowTest, CancellingAnAddLeavesNoCommissionAndAModifyKeepsThePrevious)
{
    {
        TF_Consumption_xfhl d;
        d.setItem("00001", "洗车", m("100"));
        ASSERT_TRUE(d.prepare());
        addStaff(&d, "XW");
        EXPECT_EQ(count("T_StaffTC"), 1);
        d.reject();
        EXPECT_EQ(count("T_StaffTC"), 0);
    }
    exec("insert into T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name) values ('00001', '洗车', 1, 85, 1, "
         "'小王;', 'cashier'), ('00002', '打蜡', 1, 80, 1, '小王;', 'cashier')");
    exec("insert into T_StaffTC (Staff_name, T_id, zt, tclx, tcbl, bz, T_Save, U_Name) values "
         "('小王', '00001', 1, 1, 10, 'a', 1, 'cashier'), ('小王', '00002', 1, 2, 0, 'b', 1, 'cashier')");
    const int line = scalar("select id from T_Consumption where T_ID = '00001'").toInt();
    TF_Consumption_xfhl d;
    d.setItem("00001", "洗车", m("100"));
    d.setModify(line, m("85"), m("1"), "无");
    // The list is that of the line's own item.
    EXPECT_EQ(w<DataGrid>(&d, "DBGridEh2")->model()->rowCount(), 1);
    d.reject();
    EXPECT_EQ(count("T_StaffTC", "T_Save = 1"), 2);
}

TEST_F(SaleWindowTest, AProductBeyondItsStockAndAPackageBeyondItsUsesAreRefused)
{
    TF_Consumption_xfcp p;
    p.setItem("00009", "玻璃水", m("10"));
    ASSERT_TRUE(p.prepare());
    edit(&p, "AdvEdit2")->setText("4");
    ui::seam::expectMessage("销售数量大于库存数量，请重新输入！");
    click(&p, "Button1");
    EXPECT_EQ(count("T_Consumption"), 0);
    edit(&p, "AdvEdit2")->setText("3");
    click(&p, "Button1");
    EXPECT_EQ(count("T_Consumption"), 1);

    const int row = package("00001", 2);
    TF_Consumption_xftc t;
    t.setPackage(row, "00001", "洗车", m("25"), 2, 1);
    ASSERT_TRUE(t.prepare());
    edit(&t, "AdvEdit2")->setText("3");
    EXPECT_EQ(edit(&t, "AdvEdit3")->text(), "-1");
    ui::seam::expectMessage("消费次数大于剩余次数，请重新输入！");
    click(&t, "Button1");
    edit(&t, "AdvEdit2")->setText("2");
    addStaff(&t, "XW");
    click(&t, "Button1");
    EXPECT_EQ(t.pick().used, 2);
    EXPECT_EQ(t.pick().staff, "小王;");
    EXPECT_EQ(scalar("select Member_Package_Id from T_StaffTC where zt = 3").toInt(), row);
}

// "剩余次数" shows what is left after this use: on a tick and when a ticked row is opened
// again with its picked count, and it follows the count typed.
TEST_F(SaleWindowTest, ThePackageUseShowsTheCountLeftAfterThisUse)
{
    const int row = package("00001", 10);
    const struct {
        int remaining, count;
        const char *left;
    } cases[] = {{10, 1, "9"}, {10, 3, "7"}, {1, 1, "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        TF_Consumption_xftc t;
        t.setPackage(row, "00001", "洗车", m("25"), c.remaining, c.count);
        ASSERT_TRUE(t.prepare());
        EXPECT_EQ(edit(&t, "AdvEdit3")->text(), QString::fromLatin1(c.left));
        EXPECT_EQ(w<QLabel>(&t, "Label8")->text(), QString::number(c.remaining) + "次");
    }
    TF_Consumption_xftc t;
    t.setPackage(row, "00001", "洗车", m("25"), 10, 1);
    edit(&t, "AdvEdit2")->setText("4");
    EXPECT_EQ(edit(&t, "AdvEdit3")->text(), "6");
}

// Two packages of one service: each package use keeps the commission of its own row.
TEST_F(SaleWindowTest, APackageUseKeepsTheCommissionOfItsOwnRow)
{
    const int a = package("00001", 2);
    const int b = package("00001", 2);
    for (int row : {a, b}) {
        TF_Consumption_xftc t;
        t.setPackage(row, "00001", "洗车", m("25"), 2, 1);
        ASSERT_TRUE(t.prepare());
        addStaff(&t, "XW");
        click(&t, "Button1");
    }
    EXPECT_EQ(count("T_StaffTC", "zt = 3 and T_Save = 1"), 2);
}

// The staff picker finds by code, name or name code whatever the case typed: a cashier
// typing "xw" puts 小王 and his commission on the line.
TEST_F(SaleWindowTest, TheStaffPickerMatchesWhateverTheCaseTyped)
{
    for (const char *typed : {"xw", "xW", "Xw"}) {
        SCOPED_TRACE(typed);
        exec("delete from T_Consumption; delete from T_StaffTC");
        TF_Consumption_xfhl d;
        d.setItem("00001", "洗车", m("100"));
        ASSERT_TRUE(d.prepare());
        addStaff(&d, typed);
        click(&d, "Button1");
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(scalar("select tcbz from T_Consumption").toString(), "小王;");
        EXPECT_EQ(scalar("select Staff_name || '/' || T_Save from T_StaffTC").toString(), "小王/1");
    }
}

// The bill's total, points and tenders, the held bill, and a sale paid through "联合结账".
class SaleEntryTest : public SaleWindowTest {
protected:
    std::unique_ptr<TF_Consumption_Hyxf> open(Money balance = Money::fromInt(100))
    {
        auto s = std::make_unique<TF_Consumption_Hyxf>();
        s->start();
        s->setMember("0000001", "张三", "金卡", balance.toString(2) + "元", "13800000001", balance, "粤A12345");
        s->loadPackages();
        return s;
    }
    QString total(TF_Consumption_Hyxf *s) { return edit(s, "AdvEdit10")->text(); }
    QString points(TF_Consumption_Hyxf *s) { return edit(s, "AdvEdit3")->text(); }
};

TEST_F(SaleEntryTest, TheTotalShowsTheSetDecimals)
{
    const struct {
        int xsw;
        const char *text;
    } cases[] = {{0, "11"}, {1, "10.6"}, {2, "10.60"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xsw);
        dm().SystemParams.xsw = c.xsw;
        auto s = open();
        add(s.get(), true, "洗车", "10.60", "1");
        EXPECT_EQ(total(s.get()), QString::fromLatin1(c.text));
    }
}

// The footers carry the record count, the count or quantity and the amount, nothing of the
// sums the points rule reads; counts read in their shortest form.
TEST_F(SaleEntryTest, TheFootersShowTheCountAndTheAmountOnly)
{
    exec("update Services set s_jfzt = 1, s_jf = 5 where S_ID = '00001'");
    auto s = open();
    add(s.get(), true, "洗车", "35", "2");
    add(s.get(), false, "玻璃水", "10", "1.5");
    EXPECT_EQ(w<DataGrid>(s.get(), "DBGridEh2")->footer()->text(), "记录数：1    消费次数：2    合计：70.00");
    EXPECT_EQ(w<DataGrid>(s.get(), "DBGridEh1")->footer()->text(), "记录数：1    消费数量：1.5    合计：15.00");
    EXPECT_EQ(w<DataGrid>(s.get(), "DBGridEh2")->model()->totalOf("zjf"), "10");
    const auto *lines = w<DataGrid>(s.get(), "DBGridEh2")->model();
    EXPECT_EQ(lines->data(lines->index(0, 3)).toString(), "2");
}

// With sale receipts switched on the box shows ticked at every sale; switched off it is
// hidden and nothing prints.
TEST_F(SaleEntryTest, ThePrintBoxStartsTickedWhenReceiptsAreOn)
{
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        settings::write(settings::printAfter(6), on);
        auto s = open();
        s->show();
        auto *box = w<QCheckBox>(s.get(), "CheckBox1");
        EXPECT_EQ(box->isVisible(), on);
        EXPECT_EQ(box->isChecked(), on);
        s->reject();
    }
}

// A search's picker shows over the top of its lines, as wide as they are, and leaves them
// where they were; closed, or after its pick, it is gone and the lines are whole again.
TEST_F(SaleEntryTest, ThePickersShowOverTheirLinesAndMoveThemNot)
{
    auto s = open();
    s->resize(1024, 768);
    s->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.get()));
    const struct {
        int tab;
        const char *search, *button, *panel, *lines, *close, *text;
    } pickers[] = {{0, "AdvEdit1", "SpeedButton1", "Panel2", "DBGridEh2", "Button6", "洗车"},
                   {1, "AdvEdit2", "SpeedButton2", "Panel4", "DBGridEh1", "Button10", "玻璃水"}};
    for (const auto &p : pickers) {
        SCOPED_TRACE(p.panel);
        w<QTabWidget>(s.get(), "PageControl1")->setCurrentIndex(p.tab);
        QCoreApplication::processEvents();
        QWidget *lines = w<QWidget>(s.get(), p.lines);
        QWidget *panel = w<QWidget>(s.get(), p.panel);
        const QRect before(lines->mapTo(s.get(), QPoint(0, 0)), lines->size());
        edit(s.get(), p.search)->setText(QString::fromUtf8(p.text));
        click(s.get(), p.button);
        QCoreApplication::processEvents();
        ASSERT_TRUE(panel->isVisible());
        const QRect placed(panel->mapTo(s.get(), QPoint(0, 0)), panel->size());
        EXPECT_EQ(QRect(lines->mapTo(s.get(), QPoint(0, 0)), lines->size()), before);
        EXPECT_EQ(placed.topLeft(), before.topLeft());
        EXPECT_EQ(placed.width(), before.width());
        EXPECT_LT(placed.height(), before.height());
        EXPECT_TRUE(s->childAt(placed.center())  && panel->isAncestorOf(s->childAt(placed.center())));
        click(s.get(), p.close);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(QRect(lines->mapTo(s.get(), QPoint(0, 0)), lines->size()), before);
    }
    add(s.get(), true, "洗车", "35", "1");
    EXPECT_FALSE(w<QWidget>(s.get(), "Panel2")->isVisible());
    EXPECT_EQ(w<DataGrid>(s.get(), "DBGridEh2")->model()->rowCount(), 1);
    s->reject();
}

TEST_F(SaleEntryTest, PointsOfTheBillOnAPlainDayADoubleDayAndTheBirthday)
{
    exec("update Services set s_jfzt = 1, s_jf = 5 where S_ID = '00002'");
    dm().SystemParams.Services_Jf = m("10");
    dm().SystemParams.Member_Birthday = true;
    const struct {
        bool doubleDay, birthday;
        const char *points;
    } cases[] = {{false, false, "8"}, {true, false, "16"}, {true, true, "32"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.points);
        dm().DoublePointsToday = c.doubleDay;
        auto s = open();
        s->BirthdayKind = 0;
        s->BirthdayText = c.birthday ? QDate::currentDate().toString("MM-dd") : QString("13-40");
        add(s.get(), true, "洗车", "35", "1");
        add(s.get(), true, "打蜡", "20", "1");
        EXPECT_EQ(total(s.get()), "55.00");
        EXPECT_EQ(points(s.get()), QString::fromLatin1(c.points));
    }
    dm().SystemParams.Services_Jf = Money();
    auto s = open();
    add(s.get(), true, "打蜡", "20", "1");
    EXPECT_EQ(points(s.get()), "0");
}

TEST_F(SaleEntryTest, TheCardTenderIsRefusedBelowTheBalanceBeforeAnyWindow)
{
    auto s = open(m("50"));
    EXPECT_TRUE(w<QRadioButton>(s.get(), "RadioButton2")->isChecked());
    add(s.get(), true, "洗车", "60", "1");
    ui::seam::expectMessage("卡内金额不足，请选择其它付款方式！");
    click(s.get(), "Button1");
    EXPECT_EQ(count("Member_Account"), 0);
    // "挂账" at 0 opens no window and saves every tender as 0.
    exec("delete from T_Consumption; delete from T_StaffTC");
    auto z = open(m("50"));
    w<QRadioButton>(z.get(), "RadioButton6")->setChecked(true);
    ui::seam::answer(true);
    click(z.get(), "Button1");
    EXPECT_EQ(z->result(), QDialog::Accepted);
    EXPECT_EQ(scalar("select YS + SS + YH + XJ + CZK from Member_Account").toInt(), 0);
}

// A full disk fails the sale under "保存失败" with our sentence first and the server's words
// behind it; nothing is saved and the window keeps the bill.
TEST_F(SaleEntryTest, AFullDiskSaysSoFirstAndKeepsTheServersWordsBehind)
{
    exec("create function disk_full() returns trigger language plpgsql as $$ begin raise exception "
         "'could not extend file \"base/1/2\": No space left on device' using errcode = '53100'; end $$");
    exec("create trigger disk_full before insert on Member_Account for each row execute function disk_full()");
    auto s = open();
    add(s.get(), true, "洗车", "30", "1");
    ui::seam::expectMessage(data::DiskFullText);
    click(s.get(), "Button1"); // by card
    ASSERT_FALSE(ui::seam::shown().isEmpty());
    const ui::Shown &box = ui::seam::shown().back();
    EXPECT_EQ(box.caption, QStringLiteral("保存失败"));
    EXPECT_TRUE(box.detail.contains("No space left on device")) << box.detail.toStdString();
    EXPECT_NE(s->result(), QDialog::Accepted);
    EXPECT_EQ(count("Member_Account"), 0);
    EXPECT_EQ(count("T_Consumption"), 1);
    EXPECT_EQ(scalar("select Member_Money::int from Member").toInt(), 100);
}

// The bill's points take whole numbers from 0: a minus sign or a point typed is dropped,
// so no sale takes points off the member.
TEST_F(SaleEntryTest, TheBillsPointsTakeWholeNumbersFromZero)
{
    auto s = open();
    add(s.get(), true, "洗车", "30", "1");
    QLineEdit *field = edit(s.get(), "AdvEdit3");
    const struct {
        const char *typed, *kept;
    } cases[] = {{"-50", "50"}, {"1.5", "15"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.kept));
    }
    field->selectAll();
    QTest::keyClicks(field, "-15");
    click(s.get(), "Button1"); // by card
    EXPECT_EQ(s->result(), QDialog::Accepted);
    EXPECT_EQ(scalar("select Member_Integral from Member").toInt(), 25);
}

// "联合结账" of a walk-in sale: the combined window knows the customer has no card and
// refuses to leave 40.00 owing; nothing is saved.
TEST_F(SaleEntryTest, AWalkInSaleLeavesNothingOwing)
{
    auto s = std::make_unique<TF_Consumption_Hyxf>();
    s->start();
    s->setWalkIn();
    add(s.get(), true, "洗车", "100", "1");
    w<QRadioButton>(s.get(), "RadioButton5")->setChecked(true);
    ui::seam::modal([this](QDialog *d) {
        EXPECT_TRUE(qobject_cast<TF_xfsf *>(d)->WalkIn);
        w<MoneyEdit>(d, "AdvEdit10")->setValue(m("60"));
        ui::seam::expectMessage("散客消费不能欠款！");
        click(d, "Button1");
        return d->result();
    });
    click(s.get(), "Button1");
    EXPECT_NE(s->result(), QDialog::Accepted);
    EXPECT_EQ(count("Member_Account"), 0);
}

// Held with a package pick, copied back ticked into a new sale, and gone once settled; a
// bill another operator holds for the member after the copy stays.
TEST_F(SaleEntryTest, AHeldBillReturnsWithItsPicksAndIsGoneOnceSettled)
{
    const int older = package("00001", 3);
    const int newer = package("00001", 3);
    {
        auto s = open();
        add(s.get(), true, "打蜡", "80", "1");
        w<QTabWidget>(s.get(), "PageControl1")->setCurrentIndex(2);
        DataGrid *g = w<DataGrid>(s.get(), "DBGridEh4");
        g->locate("id", QString::number(newer));
        ui::seam::modal([this](QDialog *d) {
            click(d, "Button1");
            return d->result();
        });
        emit g->checkClicked(g->currentRow(), true);
        EXPECT_EQ(s->picks().size(), 1);
        w<QRadioButton>(s.get(), "RadioButton7")->setChecked(true);
        ui::seam::answer(true);
        click(s.get(), "Button1");
        EXPECT_EQ(s->result(), QDialog::Accepted);
    }
    EXPECT_EQ(count("TempSave_Consumption"), 2);
    EXPECT_EQ(count("T_Consumption"), 0);

    auto s = open();
    ASSERT_TRUE(s->restoreHeldBill());
    EXPECT_EQ(count("T_Consumption", "U_Name = 'cashier'"), 1);
    ASSERT_EQ(s->picks().size(), 1);
    EXPECT_EQ(s->picks()[0].id, newer); // the package it was picked from, not the oldest
    // The window shows the pick; the member's rows, which every desk reads, carry none.
    DataGrid *g = w<DataGrid>(s.get(), "DBGridEh4");
    ASSERT_TRUE(g->locate("id", QString::number(newer)));
    EXPECT_EQ(g->currentText("Package_XFCS"), "1");
    EXPECT_EQ(g->currentText("xzzt"), "1");
    EXPECT_EQ(count("Member_Package", "xzzt <> 0 or Package_XFCS <> 0 or ygtc <> ''"), 0);
    exec("insert into TempSave_Consumption (T_ID, zt, dj, sl, U_name, Member_ID) "
         "values ('00002', 1, 80, 1, 'other', '0000001')");
    click(s.get(), "Button1"); // by card
    EXPECT_EQ(s->result(), QDialog::Accepted);
    EXPECT_EQ(count("TempSave_Consumption"), 1);
    EXPECT_EQ(count("TempSave_Consumption", "U_name = 'other'"), 1);
    EXPECT_EQ(scalar("select Package_SYCS from Member_Package where id = :v0", {newer}).toInt(), 2);
    EXPECT_EQ(scalar("select Package_SYCS from Member_Package where id = :v0", {older}).toInt(), 3);
    EXPECT_EQ(Money::fromVariant(scalar("select Member_Money from Member")), m("20"));
}

// A ticked package use opened again lists its commission lines: cancel leaves the lines
// and the staff text as they were, even after a line was deleted in the dialog; OK
// replaces them with the list as edited, and the sale pays that list.
TEST_F(SaleEntryTest, AReopenedPackageUseKeepsItsCommissionUntilOkReplacesIt)
{
    exec("insert into Staff (Staff_ID, Staff_Name, Staff_Name_Code, Staff_LB) values ('00003', '小赵', 'XZ', '洗车工')");
    const int row = package("00001", 3);
    auto s = open();
    w<QTabWidget>(s.get(), "PageControl1")->setCurrentIndex(2);
    DataGrid *g = w<DataGrid>(s.get(), "DBGridEh4");
    ASSERT_TRUE(g->locate("id", QString::number(row)));
    ui::seam::modal([this](QDialog *d) {
        addStaff(d, "XW");
        click(d, "Button1");
        return d->result();
    });
    emit g->checkClicked(g->currentRow(), true);
    ASSERT_EQ(s->picks().size(), 1);
    auto kept = [&] {
        return scalar("select string_agg(Staff_name, ',' order by id) from T_StaffTC where zt = 3 and T_Save = 1 "
                      "and Member_Package_Id = :v0",
                      {row})
            .toString();
    };
    EXPECT_EQ(kept(), "小王");

    // Each case reopens the row, deletes the listed line, adds one when asked and ends.
    const struct {
        const char *add;
        bool ok;
        const char *kept, *staff;
    } cases[] = {{"XZ", false, "小王", "小王;"}, {nullptr, false, "小王", "小王;"}, {"XZ", true, "小赵", "小赵;"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kept) + (c.ok ? " ok" : " cancel"));
        int listed = -1;
        ui::seam::modal([&](QDialog *d) {
            DataGrid *lines = w<DataGrid>(d, "DBGridEh2");
            listed = lines->model()->rowCount();
            if (listed > 0) {
                lines->selectRow(0);
                ui::seam::answer(true);
                click(d, "Button4");
            }
            if (c.add)
                addStaff(d, c.add);
            click(d, c.ok ? "Button1" : "Button2");
            return d->result();
        });
        ASSERT_TRUE(g->locate("id", QString::number(row)));
        emit g->rowActivated(g->currentRow());
        EXPECT_EQ(listed, 1);
        EXPECT_EQ(kept(), c.kept);
        EXPECT_EQ(count("T_StaffTC", "T_Save = 0"), 0);
        ASSERT_EQ(s->picks().size(), 1);
        EXPECT_EQ(s->picks()[0].staff, c.staff);
    }
    w<QRadioButton>(s.get(), "RadioButton3")->setChecked(true);
    ui::seam::answer(true); // a bill of 0
    click(s.get(), "Button1");
    EXPECT_EQ(scalar("select string_agg(Staff_name || '/' || tcje, ',') from StaffTC").toString(), "小赵/10.0000");
    EXPECT_EQ(scalar("select tcyg from Member_Consumption where zt = 3").toString(), "小赵;");
}

// Two desks pick on one member's packages: the sale window shows and saves its own
// picks, whatever the other desk's member choice and pick meanwhile; the other desk sees
// none of them; the use's commission is paid as always.
TEST_F(SaleEntryTest, TheWindowShowsAndSavesOnlyItsOwnPackagePicks)
{
    const int wash = package("00001", 10), waxB = package("00002", 10), waxA = package("00002", 5);
    test::FrontDesks desks(clusterServer(), databaseName(), {"desk2"}, openSecond("gate"));
    auto s = open();
    w<QTabWidget>(s.get(), "PageControl1")->setCurrentIndex(2);
    DataGrid *g = w<DataGrid>(s.get(), "DBGridEh4");
    auto tick = [&](int row, const char *count, const char *staff) {
        ASSERT_TRUE(g->locate("id", QString::number(row)));
        answerPicker(count, staff);
        emit g->checkClicked(g->currentRow(), true);
    };
    tick(wash, "2", "XW");
    EXPECT_EQ(desks.run(0, "choose 0000001"), "saved");
    EXPECT_EQ(desks.run(0, QString("pick 0000001 %1 1").arg(waxB)), QString("%1:1").arg(waxB));
    tick(waxA, "1", nullptr);
    EXPECT_EQ(shownPicks(g), QString("%1:2 %2:1").arg(wash).arg(waxA));
    w<QRadioButton>(s.get(), "RadioButton3")->setChecked(true);
    ui::seam::answer(true); // a bill of 0
    click(s.get(), "Button1");
    EXPECT_EQ(s->result(), QDialog::Accepted);
    EXPECT_EQ(packageUses(), QString("%1:2 %2:1 # 小王/20.0000").arg(wash).arg(waxA));
    EXPECT_EQ(count("Member_Package", "xzzt <> 0 or Package_XFCS <> 0 or ygtc <> ''"), 0);
}

// The opening's writes are one transaction: the leftovers cleared and the held bill
// taken up commit or fail together, and the commits that wait for no disk end with it.
TEST_F(SaleEntryTest, TheOpeningClearsAndTakesUpInOneTransaction)
{
    exec("insert into T_Consumption (T_ID, zt, dj, sl, U_Name) values ('00001', 1, 100, 1, 'cashier')");
    exec("insert into TempSave_Consumption (T_ID, T_Name, zt, dj, sl, U_name, Member_ID, Claim_ID) values "
         "('00002', '打蜡', 1, 80, 1, 'other', '0000001', 999)");
    QSqlDatabase otherDesk = openSecond("other_desk");
    data::execScript(otherDesk, "select pg_advisory_lock(19288, 999)"); // taken up there
    // Durable commits, as a shop's server has them.
    exec("set synchronous_commit = on");
    auto opening = [&] {
        auto s = std::make_unique<TF_Consumption_Hyxf>();
        s->start(false);
        s->setMember("0000001", "张三", "金卡", "100.00元", "13800000001", m("100"), "粤A12345");
        return s;
    };
    {
        auto s = opening();
        ui::seam::expectMessage(held::InUse);
        EXPECT_FALSE(s->restoreHeldBill());
        EXPECT_EQ(count("T_Consumption", "U_Name = 'cashier' and T_ID = '00001'"), 1); // rolled back with it
    }
    data::execScript(otherDesk, "select pg_advisory_unlock(19288, 999)");
    auto s = opening();
    ASSERT_TRUE(s->restoreHeldBill());
    EXPECT_EQ(scalar("select string_agg(T_ID, ',') from T_Consumption where U_Name = 'cashier'").toString(), "00002");
    EXPECT_EQ(scalar("show synchronous_commit").toString(), "on");
}

// A held bill taken up in a sale window is this desk's: another desk is refused until the
// window closes without settling it.
TEST_F(SaleEntryTest, ClosingTheSaleWindowUnsettledFreesTheHeldBill)
{
    exec("insert into TempSave_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_name, Member_ID, Date_Time) values "
         "('00002', '打蜡', 1, 80, 1, '小王;', 'other', '0000001', '2026-12-16 10:00')");
    const QStringList desk{clusterServer(), databaseName(), "desk1", "held"};
    {
        auto s = open();
        ASSERT_TRUE(s->restoreHeldBill());
        EXPECT_EQ(count("T_Consumption", "U_Name = 'cashier' and tcbz = '小王;'"), 1);
        EXPECT_EQ(test::raceDesks(openSecond("gate1"), {desk}), QStringList({held::InUse}));
        s->reject();
    }
    EXPECT_EQ(count("TempSave_Consumption", "Claim_ID = 0"), 1);
    EXPECT_EQ(test::raceDesks(openSecond("gate2"), {desk}), QStringList({"saved"}));
    EXPECT_EQ(count("TempSave_Consumption"), 0);
    EXPECT_EQ(count("Member_Consumption", "T_ID = '00002' and U_name = 'desk1'"), 1);

    // Held again and taken up at another desk, whose session is still there: this desk's
    // sale window does not open.
    exec("insert into TempSave_Consumption (T_ID, T_Name, zt, dj, sl, U_name, Member_ID, Claim_ID) values "
         "('00002', '打蜡', 1, 80, 1, 'other', '0000001', 999)");
    QSqlDatabase otherDesk = openSecond("other_desk");
    data::execScript(otherDesk, "select pg_advisory_lock(19288, 999)");
    auto s = open();
    ui::seam::expectMessage(held::InUse);
    EXPECT_FALSE(s->restoreHeldBill());
    EXPECT_EQ(count("T_Consumption", "U_Name = 'cashier'"), 0);
    EXPECT_EQ(count("TempSave_Consumption", "Claim_ID = 999"), 1);
}

// The panel: search, figures, launchers.
class PanelTest : public SaleWindowTest {
protected:
    void SetUp() override
    {
        SaleWindowTest::SetUp();
        widgets::setMemberPicker([this](const data::ListQuery &q, const QPoint &, QWidget *) -> std::optional<QString> {
            ++m_picked;
            m_matches = q;
            return m_choice;
        });
        widgets::setMemberPasswordPrompt([this](const QString &stored, QWidget *) {
            m_asked = stored;
            return m_password;
        });
        widgets::setPointsWindow([](const widgets::PointsRequest &, QWidget *) { return std::optional<qint64>(); });
    }
    void TearDown() override
    {
        widgets::setMemberPicker({});
        widgets::setMemberPasswordPrompt({});
        widgets::setPointsWindow({});
        SaleWindowTest::TearDown();
    }
    void search(TF_Consumption &p, const char *text)
    {
        edit(&p, "AdvEdit1")->setText(QString::fromUtf8(text));
        click(&p, "SpeedButton2");
    }
    QString label(TF_Consumption &p, const char *name) { return w<QLabel>(&p, name)->text(); }
    // Sale receipts printed after the sale, on the 58 mm layout, into the file returned.
    QString saleReceiptsTo()
    {
        const QString printer = programDir() + "/printer.out";
        settings::write(settings::Print58_Printer, printer);
        settings::write(settings::printAfter(6), true);
        settings::write(settings::printLayout(6), 3);
        return printer;
    }
    int m_picked = 0;
    data::ListQuery m_matches;
    std::optional<QString> m_choice;
    QString m_asked;
    bool m_password = true;
};

TEST_F(PanelTest, OneMatchOpensTheMemberSeveralThePickerNoneTheMessage)
{
    exec("insert into Member (Member_ID, Member_Name, Member_Money, Member_Skin) values "
         "('0000002', '张四', 0, '粤B50%'), ('0000003', '李五', 0, '粤B500')");
    TF_Consumption p;
    search(p, "粤A12345");
    EXPECT_EQ(label(p, "Label2"), "0000001");
    EXPECT_EQ(label(p, "Label12"), "100.00元");
    EXPECT_EQ(label(p, "Label14"), "50.00元");
    EXPECT_EQ(label(p, "Label10"), "10分");
    EXPECT_EQ(label(p, "Label16"), "可用");
    EXPECT_EQ(label(p, "Label29"), "丰田卡罗拉");
    EXPECT_EQ(m_picked, 0);

    m_choice = "0000003";
    search(p, "张");
    EXPECT_EQ(m_picked, 1);
    EXPECT_EQ(m_matches.params, QVariantList{"%张%"});
    EXPECT_EQ(label(p, "Label2"), "0000003"); // 张三 and 张四 matched; the picker chose 0000003
    m_choice = "0000002";
    search(p, "粤B50");
    EXPECT_EQ(m_picked, 2);
    EXPECT_EQ(label(p, "Label2"), "0000002");
    // "50%" is a text, not a pattern.
    search(p, "50%");
    EXPECT_EQ(m_picked, 2);
    EXPECT_EQ(label(p, "Label2"), "0000002");

    ui::seam::expectMessage("没有查询到会员信息，请重新输入！");
    search(p, "无此人");
    EXPECT_EQ(label(p, "Label2"), "0000002");
}

TEST_F(PanelTest, WithACardReaderOnlyTheExactNumberTypedAtOnceFinds)
{
    dm().SystemParams.CreditCard = true;
    TF_Consumption p;
    QLineEdit *e = edit(&p, "AdvEdit1");
    e->setFocus();
    QTest::keyClicks(e, "0000001");
    auto *timer = p.findChild<QTimer *>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 500);
    p.Timer1Timer(); // half a second later
    EXPECT_EQ(e->text(), "");
    QTest::keyClicks(e, "0000001 ");
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(label(p, "Label2"), "0000001");
    ui::seam::expectMessage("没有查询到会员信息，请重新输入！");
    search(p, "000000");
}

// A lead of a whole year comes round to today again: every birthday is due, solar or lunar.
TEST_F(PanelTest, AYearOfBirthdayLeadDaysListsEveryBirthday)
{
    exec("update Member set Member_Birthday_zt = 0, Member_Birthday = '12-27'");
    exec("insert into Member (Member_ID, Member_Birthday_zt, Member_Birthday) values ('0000002', 1, '03-15')");
    for (const char *id : {"0000001", "0000002"}) {
        SCOPED_TRACE(id);
        data::ListQuery q = panel::reminders(id, {365, 0, 0, 0}, QDate(2026, 12, 28));
        q.sql = "select * from (" + q.sql + ") z where lx = '会员生日提醒'";
        DataGrid g;
        g.setColumns({{"bz", "bz"}});
        g.open(q);
        EXPECT_EQ(g.model()->rowCount(), 1);
    }
}

TEST_F(PanelTest, RemindersOfABirthdayWindowAcrossTheNewYear)
{
    exec("update Member set Member_Birthday_zt = 0, Member_Birthday = '01-04'");
    exec("insert into Member (Member_ID, Member_Birthday_zt, Member_Birthday) values ('0000002', 0, '12-29'), "
         "('0000003', 0, '01-05'), ('0000004', 0, '12-27')");
    exec("insert into Member_Remind (Member_ID, Remind_Type, Remind_DateTime, Remind_Content, Remind_bz) values "
         "('0000001', 1, '08:00', '每天', '每日 08:00'), ('0000001', 0, '2026-12-27 08:00', '昨天', '')");
    const QDate today(2026, 12, 28);
    for (const char *id : {"0000001", "0000002", "0000003", "0000004"}) {
        SCOPED_TRACE(id);
        data::ListQuery q = panel::reminders(id, {7, 0, 0, 0}, today);
        q.sql = "select * from (" + q.sql + ") z where lx = '会员生日提醒'";
        DataGrid g;
        g.setColumns({{"bz", "bz"}});
        g.open(q);
        const bool due = QString(id) == "0000001" || QString(id) == "0000002";
        ASSERT_EQ(g.model()->rowCount(), due ? 1 : 0);
        if (due) {
            EXPECT_EQ(g.currentText("bz"), "会员生日提前7天提醒");
        }
    }
    TF_Consumption p;
    search(p, "0000001");
    w<QTabWidget>(&p, "PageControl1")->setCurrentIndex(5);
    DataGrid *g = w<DataGrid>(&p, "DBGridEh9");
    ASSERT_TRUE(g->locate("lx", "每日提醒"));
    EXPECT_FALSE(g->locate("lx", "一次性提醒")); // yesterday's
    // The membership ends today: a system reminder, which cannot be deleted.
    exec("update Member set Member_EndDate = :v0 where Member_ID = '0000001'",
         {QDate::currentDate().toString("yyyy-MM-dd")});
    search(p, "0000001");
    ASSERT_TRUE(g->locate("lx", "会员到期提醒"));
    ui::seam::expectMessage("该提醒为系统提醒，不能删除！");
    click(&p, "Button16");
    ASSERT_TRUE(g->locate("lx", "每日提醒"));
    ui::seam::answer(true);
    click(&p, "Button16");
    EXPECT_EQ(count("Member_Remind", "Remind_Type = 1"), 0);
}

TEST_F(PanelTest, ADisabledMemberOpensButSellsNothing)
{
    exec("update Member set Member_zt = 1");
    TF_Consumption p;
    ui::seam::expectMessage("请先选择会员！");
    click(&p, "Button1");
    search(p, "0000001");
    EXPECT_EQ(label(p, "Label16"), "禁用");
    ui::seam::expectMessage("该会员已被禁用或到期，请重新选择！");
    click(&p, "Button1");
    ui::seam::expectMessage("该会员已被禁用或到期，请重新选择！");
    click(&p, "Button12");
    // The remark is saved whatever the state.
    w<QPlainTextEdit>(&p, "Memo3")->setPlainText("老客户");
    ui::seam::expectMessage("保存成功！");
    click(&p, "Button17");
    EXPECT_EQ(scalar("select Member_bz from Member where Member_ID = '0000001'").toString(), "老客户");
}

// Whether a member may buy follows the member's stored state, not what the panel showed
// before: a usable member, then one disabled, expired or of a state the panel has no word
// for, who sells nothing.
TEST_F(PanelTest, OnlyAUsableMemberBuysWhateverThePanelShowedBefore)
{
    for (const int state : {1, 2, 7}) {
        SCOPED_TRACE(state);
        exec("delete from Member where Member_ID = '0000002'");
        exec("insert into Member (Member_ID, Member_Name, Member_zt) values ('0000002', '李四', :v0)", {state});
        TF_Consumption p;
        search(p, "0000001");
        search(p, "0000002");
        ASSERT_EQ(label(p, "Label2"), "0000002");
        ui::seam::expectMessage("该会员已被禁用或到期，请重新选择！");
        click(&p, "Button1");
    }
}

// A cash sale of 100.00 with 10.00 off, on a member with 50.00 spent: 140.00 spent after
// it, the balance untouched; the member's password is asked first.
TEST_F(PanelTest, ACashSaleShowsTheFiguresItLeft)
{
    exec("update Member set Member_Pass = 'x'");
    TF_Consumption p;
    search(p, "0000001");
    ui::seam::modal([this](QDialog *d) {
        auto *s = qobject_cast<TF_Consumption_Hyxf *>(d);
        w<QRadioButton>(s, "RadioButton1")->setChecked(true);
        edit(s, "AdvEdit1")->setText("洗车");
        click(s, "SpeedButton1");
        ui::seam::modal([this](QDialog *e) {
            w<MoneyEdit>(e, "AdvEdit1")->setValue(m("100"));
            click(e, "Button1");
            return e->result();
        });
        click(s, "Button5");
        ui::seam::modal([this](QDialog *x) {
            auto *cash = qobject_cast<TF_xjsf *>(x);
            EXPECT_NE(cash, nullptr);
            w<MoneyEdit>(x, "AdvEdit1")->setValue(m("10"));
            click(x, "Button1");
            return x->result();
        });
        click(s, "Button1");
        return s->result();
    });
    click(&p, "Button1");
    EXPECT_EQ(m_asked, "x");
    EXPECT_EQ(label(p, "Label14"), "140.00元");
    EXPECT_EQ(label(p, "Label12"), "100.00元");
    EXPECT_EQ(Money::fromVariant(scalar("select Member_xfje from Member where Member_ID = '0000001'")), m("140"));
    EXPECT_EQ(count("T_Consumption"), 0);
}

// From the panel: a bill held with its staff comes back into the next sale with them and,
// settled, pays the staff member's commission; closed unsettled, it stays held.
TEST_F(PanelTest, AHeldBillComesBackWithItsStaffAndPaysTheirCommission)
{
    TF_Consumption p;
    search(p, "0000001");
    ui::seam::modal([this](QDialog *d) {
        auto *s = qobject_cast<TF_Consumption_Hyxf *>(d);
        add(s, true, "洗车", "100", "1", "XW");
        w<QRadioButton>(s, "RadioButton7")->setChecked(true);
        ui::seam::answer(true);
        click(s, "Button1");
        return s->result();
    });
    click(&p, "Button1");
    EXPECT_EQ(scalar("select tcbz from TempSave_Consumption").toString(), "小王;");

    // Taken up and closed: still held, and free again.
    ui::seam::modal([this](QDialog *d) {
        EXPECT_EQ(count("TempSave_Consumption", "Claim_ID <> 0"), 1);
        EXPECT_EQ(scalar("select tcbz from T_Consumption").toString(), "小王;");
        EXPECT_EQ(count("T_StaffTC", "T_Save = 1 and Staff_name = '小王'"), 1);
        d->reject();
        return d->result();
    });
    click(&p, "Button1");
    EXPECT_EQ(count("TempSave_Consumption", "Claim_ID = 0"), 1);

    ui::seam::modal([this](QDialog *d) {
        auto *s = qobject_cast<TF_Consumption_Hyxf *>(d);
        w<QRadioButton>(s, "RadioButton3")->setChecked(true);
        click(s, "Button1");
        return s->result();
    });
    click(&p, "Button1");
    EXPECT_EQ(scalar("select Staff_name || '/' || tcje from StaffTC").toString(), "小王/10.0000");
    EXPECT_EQ(scalar("select tcyg from Member_Consumption").toString(), "小王;");
    EXPECT_EQ(count("TempSave_Consumption"), 0);
}

// From the panel: a member found by plate buys two services with staff and a product,
// uses a package wash and pays by card and cash through "联合结账"; the panel shows the
// new balance, total spent and points, and the 58 mm receipt reaches the printer.
TEST_F(PanelTest, ASaleFromTheSearchToTheReceipt)
{
    const QString printer = saleReceiptsTo();
    dm().SystemParams.Services_Jf = m("10");
    exec("update Member set Member_Money = 40");
    const int wash = package("00001", 5);
    TF_Consumption p;
    search(p, "粤A12345");
    ASSERT_EQ(label(p, "Label2"), "0000001");
    ui::seam::modal([&](QDialog *d) {
        auto *s = qobject_cast<TF_Consumption_Hyxf *>(d);
        EXPECT_NE(s, nullptr);
        add(s, true, "洗车", "30", "1", "XW");
        add(s, true, "打蜡", "20", "1", "XW");
        add(s, false, "玻璃水", "10", "1");
        w<QTabWidget>(s, "PageControl1")->setCurrentIndex(2);
        DataGrid *g = w<DataGrid>(s, "DBGridEh4");
        EXPECT_TRUE(g->locate("id", QString::number(wash)));
        ui::seam::modal([this](QDialog *e) {
            addStaff(e, "XW");
            click(e, "Button1");
            return e->result();
        });
        emit g->checkClicked(g->currentRow(), true);
        EXPECT_EQ(w<QLabel>(s, "Label19")->text(), "1次");
        EXPECT_EQ(edit(s, "AdvEdit10")->text(), "60.00");
        EXPECT_EQ(edit(s, "AdvEdit3")->text(), "5");
        w<QCheckBox>(s, "CheckBox1")->setChecked(true);
        w<QRadioButton>(s, "RadioButton5")->setChecked(true);
        ui::seam::modal([this](QDialog *x) {
            EXPECT_NE(qobject_cast<TF_xfsf *>(x), nullptr);
            EXPECT_EQ(w<MoneyEdit>(x, "AdvEdit9")->value(), m("40"));
            EXPECT_EQ(w<MoneyEdit>(x, "AdvEdit10")->value(), m("20"));
            click(x, "Button1");
            return x->result();
        });
        click(s, "Button1");
        return s->result();
    });
    click(&p, "Button1");
    EXPECT_EQ(label(p, "Label12"), "0.00元");
    EXPECT_EQ(label(p, "Label14"), "110.00元");
    EXPECT_EQ(label(p, "Label10"), "15分");
    EXPECT_EQ(scalar("select Package_SYCS from Member_Package").toInt(), 4);
    EXPECT_EQ(count("StaffTC"), 3);
    EXPECT_EQ(scalar("select CZK || '/' || XJ from Member_Account").toString(), "40.0000/20.0000");
    w<QTabWidget>(&p, "PageControl1")->setCurrentIndex(0);
    EXPECT_EQ(w<DataGrid>(&p, "DBGridEh1")->model()->rowCount(), 1);
    QFile f(printer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString receipt = gbk::decode(f.readAll());
    EXPECT_TRUE(receipt.contains("洗车")) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains("玻璃水"));
}

// Another desk tops up 50.00 and adds points while a card sale of 100.00 is open on a
// balance of 100.00: the receipt prints the balance and points the sale left, as booked.
TEST_F(PanelTest, TheReceiptPrintsTheBalanceTheSaleLeft)
{
    const QString printer = saleReceiptsTo();
    TF_Consumption p;
    search(p, "粤A12345");
    ASSERT_EQ(label(p, "Label2"), "0000001");
    ui::seam::modal([&](QDialog *d) {
        auto *s = qobject_cast<TF_Consumption_Hyxf *>(d);
        EXPECT_NE(s, nullptr);
        add(s, true, "洗车", "100", "1");
        EXPECT_TRUE(w<QRadioButton>(s, "RadioButton2")->isChecked());
        w<QCheckBox>(s, "CheckBox1")->setChecked(true);
        exec("update Member set Member_Money = Member_Money + 50, Member_Integral = Member_Integral + 5");
        click(s, "Button1");
        return s->result();
    });
    click(&p, "Button1");
    EXPECT_EQ(scalar("select Member_Money from Member").toString(), "50.0000");
    QFile f(printer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString receipt = gbk::decode(f.readAll());
    EXPECT_TRUE(receipt.contains("卡内余额:50.00元")) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains("会员积分:15分")) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains("储值卡交费:100.00元")) << receipt.toStdString();
}

// Another desk sells from the card before the sale window opens and tops it up while it is
// open: the sale window shows the balance as it opens, and after a card sale the panel's
// figures and a reprint of the bill are the member's as they stand.
TEST_F(PanelTest, AfterASaleThePanelShowsTheMembersFiguresAsTheyStand)
{
    const QString printer = saleReceiptsTo();
    settings::write(settings::printAfter(6), false);
    TF_Consumption p;
    search(p, "0000001");
    ASSERT_EQ(label(p, "Label12"), "100.00元");
    QSqlDatabase other = openSecond("other_desk");
    data::execScript(other, "update Member set Member_Money = Member_Money - 30, Member_xfje = Member_xfje + 30, "
                            "Member_Integral = Member_Integral + 3");
    ui::seam::modal([&](QDialog *d) {
        auto *s = qobject_cast<TF_Consumption_Hyxf *>(d);
        EXPECT_NE(s, nullptr);
        EXPECT_EQ(w<QLabel>(s, "Label8")->text(), "70.00元");
        add(s, true, "洗车", "50", "1");
        EXPECT_TRUE(w<QRadioButton>(s, "RadioButton2")->isChecked());
        data::execScript(other, "update Member set Member_Money = Member_Money + 50");
        click(s, "Button1");
        return s->result();
    });
    click(&p, "Button1");
    const QStringList stored =
        scalar("select trim_scale(Member_Money)::text || '|' || trim_scale(Member_xfje)::text || '|' || Member_Integral "
               "from Member")
            .toString()
            .split(u'|');
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0], "70");
    EXPECT_EQ(label(p, "Label12"), Money::fromText(stored[0]).toString(2) + "元");
    EXPECT_EQ(label(p, "Label14"), Money::fromText(stored[1]).toString(2) + "元");
    EXPECT_EQ(label(p, "Label10"), stored[2] + "分");
    EXPECT_EQ(p.MemberSpent, Money::fromText(stored[1]));
    EXPECT_EQ(p.MemberPoints, stored[2].toLongLong());

    DataGrid *orders = w<DataGrid>(&p, "DBGridEh1");
    ASSERT_TRUE(orders->locate("id", scalar("select id from Member_Account").toString()));
    click(&p, "Button23");
    QFile f(printer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString receipt = gbk::decode(f.readAll());
    EXPECT_TRUE(receipt.contains("卡内余额:70.00元")) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains("会员积分:" + stored[2] + "分")) << receipt.toStdString();
}

// Two washes of a package used from the panel, with the receipt of the use.
TEST_F(PanelTest, APackageUseFromThePanelSavesAtOnceAndPrints)
{
    const QString printer = saleReceiptsTo();
    const int wash = package("00001", 10);
    TF_Consumption p;
    search(p, "0000001");
    w<QTabWidget>(&p, "PageControl1")->setCurrentIndex(2);
    ui::seam::expectMessage(NoPick);
    click(&p, "Button4");
    // Cancelling the editor saves nothing.
    ui::seam::modal([](QDialog *d) {
        d->reject();
        return int(QDialog::Rejected);
    });
    click(&p, "Button3");
    EXPECT_EQ(count("Member_Account"), 0);
    ui::seam::modal([this](QDialog *d) {
        edit(d, "AdvEdit2")->setText("2");
        addStaff(d, "XW");
        click(d, "Button1");
        return d->result();
    });
    ui::seam::answer(true); // "确定要保存消费吗?"
    click(&p, "Button3");
    EXPECT_EQ(ui::seam::messages().last(), "确定要保存消费吗?");
    EXPECT_EQ(scalar("select Package_SYCS from Member_Package where id = :v0", {wash}).toInt(), 8);
    EXPECT_EQ(count("Member_Account", "BZ = '会员消费套餐'"), 1);
    EXPECT_EQ(count("StaffTC", "zt = 3"), 1);
    EXPECT_EQ(count("T_StaffTC"), 0);
    EXPECT_EQ(label(p, "Label14"), "50.00元"); // no money moves
    QFile f(printer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString receipt = gbk::decode(f.readAll());
    EXPECT_TRUE(receipt.contains("消费合计:2")) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains("卡内余额:100.00元"));
}

// Another desk tops up the card behind the panel: the receipt of a package use from the
// panel prints the balance as it stands after the use's save.
TEST_F(PanelTest, APackageUseReceiptPrintsTheBalanceAsItStands)
{
    const QString printer = saleReceiptsTo();
    const int wash = package("00001", 10);
    TF_Consumption p;
    search(p, "0000001");
    ASSERT_EQ(label(p, "Label12"), "100.00元");
    QSqlDatabase other = openSecond("other_desk");
    data::execScript(other, "update Member set Member_Money = Member_Money + 50, Member_Integral = Member_Integral + 5");
    w<QTabWidget>(&p, "PageControl1")->setCurrentIndex(2);
    ASSERT_TRUE(w<DataGrid>(&p, "DBGridEh4")->locate("id", QString::number(wash)));
    ui::seam::modal([this](QDialog *d) {
        click(d, "Button1");
        return d->result();
    });
    ui::seam::answer(true); // "确定要保存消费吗?"
    click(&p, "Button3");
    EXPECT_EQ(label(p, "Label12"), "150.00元");
    EXPECT_EQ(label(p, "Label10"), "15分");
    QFile f(printer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString receipt = gbk::decode(f.readAll());
    EXPECT_TRUE(receipt.contains("卡内余额:150.00元")) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains("会员积分:15分")) << receipt.toStdString();
}

// Two desks pick on one member's packages: the panel's package tab shows and saves its
// own picks, whatever the other desk's member choice and pick meanwhile; the other desk
// sees none of them; the use's commission is paid as always.
TEST_F(PanelTest, ThePackageTabShowsAndSavesOnlyItsOwnPicks)
{
    const int wash = package("00001", 10), waxB = package("00002", 10), waxA = package("00002", 5);
    test::FrontDesks desks(clusterServer(), databaseName(), {"desk2"}, openSecond("gate"));
    TF_Consumption p;
    search(p, "0000001");
    w<QTabWidget>(&p, "PageControl1")->setCurrentIndex(2);
    DataGrid *g = w<DataGrid>(&p, "DBGridEh4");
    auto pick = [&](int row, const char *count, const char *staff) {
        ASSERT_TRUE(g->locate("id", QString::number(row)));
        answerPicker(count, staff);
        ui::seam::answer(false); // "确定要保存消费吗?": not yet
        click(&p, "Button3");
    };
    pick(wash, "2", "XW");
    EXPECT_EQ(desks.run(0, "choose 0000001"), "saved");
    EXPECT_EQ(desks.run(0, QString("pick 0000001 %1 1").arg(waxB)), QString("%1:1").arg(waxB));
    pick(waxA, "1", nullptr);
    EXPECT_EQ(shownPicks(g), QString("%1:2 %2:1").arg(wash).arg(waxA));
    ui::seam::answer(true);
    click(&p, "Button4");
    EXPECT_EQ(ui::seam::messages().last(), "确定要保存消费吗?");
    EXPECT_EQ(packageUses(), QString("%1:2 %2:1 # 小王/20.0000").arg(wash).arg(waxA));
    EXPECT_EQ(count("Member_Package", "xzzt <> 0 or Package_XFCS <> 0 or ygtc <> ''"), 0);
    EXPECT_EQ(shownPicks(g), "");
}

// A product package used from the panel keeps to the stock rule of a sale: 4 of a
// product with 3 in stock are refused without zero-stock sales, and saved with them.
TEST_F(PanelTest, AProductPackageFromThePanelKeepsToTheStockRule)
{
    const int glass = package("00009", 5, 1);
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        dm().SystemParams.Stock = allowed;
        TF_Consumption p;
        search(p, "0000001");
        w<QTabWidget>(&p, "PageControl1")->setCurrentIndex(2);
        ASSERT_TRUE(w<DataGrid>(&p, "DBGridEh4")->locate("id", QString::number(glass)));
        ui::seam::modal([this](QDialog *d) {
            edit(d, "AdvEdit2")->setText("4");
            click(d, "Button1");
            return d->result();
        });
        ui::seam::answer(true); // "确定要保存消费吗?"
        if (!allowed)
            ui::seam::expectMessage(StockShort);
        click(&p, "Button3");
        EXPECT_EQ(Money::fromVariant(scalar("select P_SL from Stock")), allowed ? m("-1") : m("3"));
        EXPECT_EQ(scalar("select Package_SYCS from Member_Package where id = :v0", {glass}).toInt(), allowed ? 1 : 5);
        EXPECT_EQ(count("Member_Account"), allowed ? 1 : 0);
    }
}

// The orders tab: held row and bills each with their own actions; a void from the panel
// changes its figures once committed; a reprint prints whatever the switch after a sale.
TEST_F(PanelTest, OrdersTabVoidsReprintsAndDeletesTheHeldBill)
{
    const QString printer = programDir() + "/printer.out";
    settings::write(settings::Print58_Printer, printer);
    settings::write(settings::printAfter(6), false);
    settings::write(settings::printLayout(6), 3);
    exec("insert into Member_Account (Member_ID, Date_Time, DJ_ID, U_Name, YS, SS, YH, XJ, CZK, Consumption_ZT, "
         "Consumption_Integral, NR) values ('0000001', '2026-12-01 10:00', '20261201100000', '老王', 100, 60, 10, 30, 30, "
         "2, 9, '老客户')");
    exec("insert into Member_Account_FKJL (Member_ID, Date_Time, DJ_ID, U_Name, SS, YH, XJ, CZK, Consumption_ZT, Fk_zt) "
         "values ('0000001', '2026-12-01 10:00', '20261201100000', '老王', 60, 10, 30, 30, 2, 2)");
    exec("update Member set Member_Money = 70, Member_xfje = 140, Member_Integral = 19, Member_YS = 100, "
         "Member_SS = 60, Member_YH = 10");
    exec("insert into Member_Consumption (Member_ID, Consumption_id, U_name, T_ID, T_Name, zt, sl, dj, tcyg) values "
         "('0000001', '20261201100000', '老王', '00001', '洗车', 1, 1, 100, '小王;')");
    exec("insert into TempSave_Consumption (T_ID, zt, dj, sl, U_name, Member_ID, Date_Time) "
         "values ('00002', 1, 80, 1, 'other', '0000001', '2026-12-02 10:00')");
    TF_Consumption p;
    search(p, "0000001");
    DataGrid *orders = w<DataGrid>(&p, "DBGridEh1");
    ASSERT_EQ(orders->model()->rowCount(), 2);
    ASSERT_TRUE(orders->locate("id", "0"));
    EXPECT_TRUE(w<QPushButton>(&p, "Button21")->isEnabled());
    EXPECT_FALSE(w<QPushButton>(&p, "Button22")->isEnabled());
    EXPECT_FALSE(w<QPushButton>(&p, "Button23")->isEnabled());
    ASSERT_TRUE(orders->locate("DJ_ID", "20261201100000"));
    EXPECT_FALSE(w<QPushButton>(&p, "Button21")->isEnabled());
    EXPECT_TRUE(w<QPushButton>(&p, "Button22")->isEnabled());

    click(&p, "Button23");
    QFile f(printer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString receipt = gbk::decode(f.readAll());
    f.close();
    QFile::remove(printer);
    EXPECT_TRUE(receipt.contains("挂账金额:30.00元")) << receipt.toStdString();
    EXPECT_FALSE(receipt.contains("找零金额"));
    EXPECT_TRUE(receipt.contains(QString(32, '=')));
    EXPECT_TRUE(receipt.contains("操作员:老王"));
    EXPECT_TRUE(receipt.contains("备注:老客户"));

    ui::seam::answer(true);
    click(&p, "Button22");
    EXPECT_EQ(label(p, "Label12"), "100.00元");
    EXPECT_EQ(label(p, "Label14"), "50.00元");
    EXPECT_EQ(label(p, "Label10"), "10分");
    EXPECT_EQ(orders->model()->rowCount(), 1);

    ASSERT_TRUE(orders->locate("id", "0"));
    ui::seam::answer(true);
    click(&p, "Button21");
    EXPECT_EQ(count("TempSave_Consumption"), 0);
    EXPECT_TRUE(orders->isEmpty());
}

// A bill repaid since the sale is refused at once, before the question, and stays.
TEST_F(PanelTest, ARepaidBillIsRefusedBeforeTheVoidQuestion)
{
    exec("insert into Member_Account (Member_ID, Date_Time, DJ_ID, U_Name, YS, SS, YH, XJ, Consumption_ZT) "
         "values ('0000001', '2026-12-01 10:00', '20261201100000', 'cashier', 100, 70, 0, 70, 2)");
    exec("insert into Member_Account_FKJL (Member_ID, Date_Time, DJ_ID, U_Name, SS, YH, XJ, Consumption_ZT, Fk_zt) "
         "values ('0000001', '2026-12-01 10:00', '20261201100000', 'cashier', 60, 0, 60, 2, 2)");
    TF_Consumption p;
    search(p, "0000001");
    DataGrid *orders = w<DataGrid>(&p, "DBGridEh1");
    ASSERT_TRUE(orders->locate("DJ_ID", "20261201100000"));
    ui::seam::expectMessage(voids::repaidText(Money::fromInt(10)));
    click(&p, "Button22");
    EXPECT_EQ(ui::seam::messages().last(), "该单据已经还款 10.00 元，不能作废！");
    EXPECT_EQ(count("Member_Account"), 1);
}

// A bill another desk voided since the list was read: the void is refused as already
// done, and the list is read again without it.
TEST_F(PanelTest, ABillVoidedAtAnotherDeskSinceTheListWasReadIsRefusedAndTheListReadAgain)
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd") + " 10:00";
    const struct {
        const char *what, *member, *grid, *button;
        bool walkIn;
    } cases[] = {
        {"a member's bill", "0000001", "DBGridEh1", "Button22", false},
        {"a walk-in bill", "无", "DBGridEh7", "Button19", true},
    };
    for (const auto &c : cases) {
        exec("insert into Member_Account (Member_ID, Date_Time, DJ_ID, U_Name, YS, SS, YH, XJ, Consumption_ZT, "
             "Chain_ID) values (:v0, :v1, '20261201100000', 'cashier', 50, 50, 0, 50, 2, :v2)",
             {QString::fromUtf8(c.member), today, data::session().CurrentChainID});
        exec("insert into Member_Account_FKJL (Member_ID, Date_Time, DJ_ID, U_Name, SS, YH, XJ, Consumption_ZT, Fk_zt) "
             "values (:v0, :v1, '20261201100000', 'cashier', 50, 0, 50, 2, 2)",
             {QString::fromUtf8(c.member), today});
        const QString id = scalar("select max(id) from Member_Account").toString();
        TF_Consumption p;
        if (c.walkIn)
            click(&p, "SpeedButton1");
        else
            search(p, c.member);
        DataGrid *list = w<DataGrid>(&p, c.grid);
        ASSERT_TRUE(list->locate("id", id)) << c.what;
        // The other desk.
        ASSERT_TRUE(data::saveInTransaction([&](data::Tx &tx) { voids::voidBill(tx, id.toInt(), c.walkIn); }).saved()) << c.what;
        ui::seam::answer(true); // "确定要作废本单据吗?"
        ui::seam::expectMessage(voids::AlreadyVoided);
        click(&p, c.button);
        EXPECT_FALSE(list->locate("id", id)) << c.what;
    }
}

// A walk-in sale from its tab, kept as a prospective member, listed for today and not for
// a range ending yesterday.
TEST_F(PanelTest, AWalkInSaleIsListedForItsDay)
{
    TF_Consumption p;
    ui::seam::modal([this](QDialog *d) {
        auto *s = qobject_cast<TF_Consumption_Hyxf *>(d);
        EXPECT_EQ(s->windowTitle(), "散客消费");
        EXPECT_FALSE(w<QRadioButton>(s, "RadioButton2")->isEnabled());
        add(s, true, "洗车", "30", "1");
        EXPECT_EQ(edit(s, "AdvEdit3")->text(), "0");
        edit(s, "AdvEdit5")->setText("李先生");
        edit(s, "AdvEdit9")->setText("粤C11111");
        w<QRadioButton>(s, "RadioButton3")->setChecked(true);
        click(s, "Button1");
        return s->result();
    });
    click(&p, "Button18");
    DataGrid *list = w<DataGrid>(&p, "DBGridEh7");
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->currentText("Temp_M_Name"), "李先生");
    EXPECT_EQ(list->currentText("CpNO"), "粤C11111");
    EXPECT_EQ(w<DataGrid>(&p, "DBGridEh8")->model()->rowCount(), 1);
    EXPECT_EQ(count("Member_Temp"), 1);
    w<QDateEdit>(&p, "DateTimePicker1")->setDate(QDate::currentDate().addDays(-3));
    w<QDateEdit>(&p, "DateTimePicker2")->setDate(QDate::currentDate().addDays(-1));
    click(&p, "SpeedButton1");
    EXPECT_TRUE(list->isEmpty());
    w<QDateEdit>(&p, "DateTimePicker2")->setDate(QDate::currentDate());
    click(&p, "SpeedButton1");
    ASSERT_EQ(list->model()->rowCount(), 1);
    ui::seam::answer(true);
    click(&p, "Button19");
    EXPECT_TRUE(list->isEmpty());
    EXPECT_EQ(count("Member_Account"), 0);
}

// The money windows open over the panel's member; afterwards the balance is read again
// and the points follow what the window granted.
TEST_F(PanelTest, MoneyWindowsOpenFromThePanelAndItsFiguresFollow)
{
    QList<widgets::MoneyRequest> opened;
    widgets::setMoneyWindow([&](const widgets::MoneyRequest &r, QWidget *) -> std::optional<qint64> {
        opened << r;
        // What each window's save writes; the panel reads it back.
        if (r.action == widgets::MoneyAction::TopUp)
            exec("update Member set Member_Money = Member_Money + 50");
        if (r.action == widgets::MoneyAction::PackagePurchase)
            exec("update Member set Member_Integral = Member_Integral + 7");
        return r.action == widgets::MoneyAction::PackagePurchase ? 7 : 0;
    });
    TF_Consumption p;
    search(p, "0000001");
    click(&p, "Button8");
    EXPECT_EQ(label(p, "Label12"), "150.00元");
    click(&p, "Button5");
    EXPECT_EQ(label(p, "Label10"), "17分");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].cardNo, "0000001");
    EXPECT_EQ(opened[0].balance, m("100"));
    EXPECT_EQ(opened[1].action, widgets::MoneyAction::PackagePurchase);
    // Without arrears there is nothing to repay.
    w<QTabWidget>(&p, "PageControl1")->setCurrentIndex(3);
    exec("insert into Member_Account (Member_ID, YS, SS, Consumption_ZT) values ('0000001', 10, 10, 1)");
    search(p, "0000001");
    ui::seam::expectMessage("该会员没有欠款不能回款！");
    click(&p, "Button7");
    EXPECT_EQ(opened.size(), 2);
    widgets::setMoneyWindow({});
}

TEST_F(PanelTest, ThePaymentsExportSaysItSucceeded)
{
    exec("insert into Member_Account (Member_ID, YS, SS, Consumption_ZT, BZ) values ('0000001', 10, 10, 1, '储值卡交费;')");
    TF_Consumption p;
    w<QTabWidget>(&p, "PageControl1")->setCurrentIndex(3);
    search(p, "0000001");
    const QString path = programDir() + "/payments";
    ui::seam::file(path);
    ui::seam::expectMessage("导出成功！");
    click(&p, "Button10");
    EXPECT_TRUE(QFile::exists(path + ".xlsx"));
}

// "添加会员" shows the member just saved; "修改会员" edits the member shown, whatever its
// state, and shows it as saved; a denied right opens nothing.
TEST_F(PanelTest, TheMemberEditorOpensFromThePanelAndItsSaveIsShown)
{
    QList<std::pair<widgets::MemberEditorMode, QString>> opened;
    widgets::setMemberEditorOpener([&](QWidget *, widgets::MemberEditorMode mode, const QString &id, QString *saved) {
        opened.append({mode, id});
        if (mode == widgets::MemberEditorMode::Add)
            exec("insert into Member (Member_ID, Member_Name, Member_Money, Member_Integral) values "
                 "('0000009', '新客', 30, 0)");
        else
            exec("update Member set Member_Name = '张三丰' where Member_ID = :v0", {id});
        if (saved)
            *saved = mode == widgets::MemberEditorMode::Add ? QString("0000009 ") : id;
        return true;
    });
    TF_Consumption p;
    ui::seam::expectMessage("请先选择会员！");
    click(&p, "SpeedButton4");
    EXPECT_TRUE(opened.isEmpty());
    click(&p, "SpeedButton3");
    EXPECT_EQ(label(p, "Label2"), "0000009");
    EXPECT_EQ(label(p, "Label4"), "新客");
    EXPECT_EQ(label(p, "Label12"), "30.00元");

    exec("update Member set Member_zt = 1 where Member_ID = '0000001'");
    search(p, "0000001");
    click(&p, "SpeedButton4");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].first, widgets::MemberEditorMode::Modify);
    EXPECT_EQ(opened[1].second, "0000001");
    EXPECT_EQ(label(p, "Label4"), "张三丰");

    data::session().ConsumeRights = "10";
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "F_Popedom");
        return int(QDialog::Rejected);
    });
    click(&p, "SpeedButton4");
    EXPECT_EQ(opened.size(), 2);
    widgets::setMemberEditorOpener({});
}

// A click on the search prompt opens the system parameters after the system right.
TEST_F(PanelTest, TheSearchPromptOpensTheSystemParameters)
{
    int opened = 0;
    widgets::setSystemParametersWindow([&](QWidget *) { ++opened; });
    TF_Consumption p;
    QLabel *prompt = w<QLabel>(&p, "Label43");
    EXPECT_EQ(prompt->text(), "请输入会员卡号或姓名(F12)：");
    data::session().SystemRights = "11101111";
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "F_Popedom");
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(prompt, Qt::LeftButton);
    EXPECT_EQ(opened, 0);
    data::session().SystemRights = "11111111";
    QTest::mouseClick(prompt, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

// The panel reads at most two matches through one index search per field; they are
// matches of the full search, as many as it has up to two.
TEST_F(PanelTest, TheFirstMatchesAreThoseOfTheFullSearch)
{
    exec("insert into Member (Member_ID, Member_Name, Member_Name_Code, Member_Tel, Member_Skin, Member_bz) values "
         "('0000002', '张四', 'ZS', '13900000002', '粤B50%', '老客户'), ('0000003', '李五', 'LW', '13900000003', "
         "'粤B500', ''), ('1000000', '王六', 'WL', '', '', '粤A12345的朋友')");
    data::SystemParameters byTel;
    byTel.SelectTJ = "0001100";
    data::SystemParameters none;
    none.SelectTJ = "0000000";
    data::SystemParameters exact;
    exact.CreditCard = true;
    const struct {
        const char *text;
        const data::SystemParameters *p;
    } cases[] = {
        {"粤A12345", &none}, {"张", &none},       {"50%", &none},       {"粤B50", &none},        {"无此人", &none},
        {"000000", &none},   {"Z", &none},        {"1", &none},         {"13900000002", &byTel}, {"粤A12345", &byTel},
        {"000000002", &byTel}, {"13800000002", &byTel},
        {"0000001 ", &exact}, {"000000", &exact}, {"", &none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QStringList first = panel::firstMatches(QString::fromUtf8(c.text), *c.p);
        const data::ListQuery all = panel::search(QString::fromUtf8(c.text), *c.p);
        QStringList expected;
        data::TMyADOQuery q;
        q.setSql(all.sql);
        for (int i = 0; i < all.params.size(); ++i)
            q.setParam(QStringLiteral("v%1").arg(i), all.params[i]);
        q.Open();
        for (; !q.Eof(); q.Next())
            expected << q.Fields(0).AsString();
        EXPECT_EQ(first.size(), std::min<qsizetype>(2, expected.size()));
        for (const QString &id : first)
            EXPECT_TRUE(expected.contains(id)) << id.toStdString();
        EXPECT_EQ(QSet<QString>(first.begin(), first.end()).size(), first.size());
    }
}

// Every tab's actions are also on its grid's context menu; on the orders grid by the row
// under it: the held bill can only be deleted, a bill voided or reprinted.
TEST_F(PanelTest, TheTabsActionsAreOnTheirGridsMenus)
{
    exec("insert into Member_Account (Member_ID, Date_Time, DJ_ID, U_Name, YS, SS, YH, XJ, Consumption_ZT, NR) values "
         "('0000001', '2026-12-01 10:00', '20261201100000', '老王', 30, 30, 0, 30, 2, '')");
    exec("insert into Member_Account_FKJL (Member_ID, Date_Time, DJ_ID, U_Name, SS, YH, XJ, Consumption_ZT, Fk_zt) "
         "values ('0000001', '2026-12-01 10:00', '20261201100000', '老王', 30, 0, 30, 2, 2)");
    exec("update Member set Member_xfje = 80, Member_YS = 30, Member_SS = 30");
    exec("insert into TempSave_Consumption (T_ID, zt, dj, sl, U_name, Member_ID, Date_Time) "
         "values ('00002', 1, 80, 1, 'other', '0000001', '2026-12-02 10:00')");
    TF_Consumption p;
    const auto menu = [&](const char *name) { return w<QMenu>(&p, name); };
    const auto items = [](QMenu *m) {
        emit m->aboutToShow();
        QStringList out;
        for (QAction *a : m->actions())
            out << (a->isEnabled() ? "+" : "-") + a->text();
        return out;
    };
    QMenu *orders = menu("PopupMenu2");
    EXPECT_EQ(items(orders), (QStringList{"+添加消费", "-删除临时消费", "-本单作废", "+补打小票"}));
    search(p, "0000001");
    DataGrid *list = w<DataGrid>(&p, "DBGridEh1");
    ASSERT_TRUE(list->locate("id", "0"));
    EXPECT_EQ(items(orders), (QStringList{"+添加消费", "+删除临时消费", "-本单作废", "-补打小票"}));
    ASSERT_TRUE(list->locate("DJ_ID", "20261201100000"));
    EXPECT_EQ(items(orders), (QStringList{"+添加消费", "-删除临时消费", "+本单作废", "+补打小票"}));
    emit list->view()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(orders->isVisible());
    orders->hide();
    ui::seam::answer(true); // "确定要作废本单据吗?"
    orders->actions()[2]->trigger();
    EXPECT_EQ(count("Member_Account"), 0);
    EXPECT_EQ(label(p, "Label14"), "50.00元");

    EXPECT_EQ(items(menu("PopupMenu4")), (QStringList{"+添加消费", "+本单作废", "+补打小票"}));
    ui::seam::modal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "散客消费");
        return int(QDialog::Rejected);
    });
    menu("PopupMenu4")->actions()[0]->trigger();
    EXPECT_EQ(items(menu("PopupMenu5")), (QStringList{"+添加消费", "+保存消费", "-套餐续费", "-套餐退费"}));
    // The money windows are not wired here: their items are off like their buttons.
    EXPECT_EQ(items(menu("PopupMenu6")), (QStringList{"-会员回款", "-储值交费", "-储值退费", "+导出", "+打印"}));
    EXPECT_EQ(items(menu("PopupMenu7")), (QStringList{"+积分增加", "+积分减少"}));
    ui::seam::expectMessage("该会员没有可用的服务项目！");
    menu("PopupMenu5")->actions()[1]->trigger();
}

// "添加提醒" and "修改提醒" (also a double click) open the reminder editor over the panel's
// member; a system reminder is not changed; the list shows what was saved.
TEST_F(PanelTest, RemindersAreAddedAndChangedThroughTheEditor)
{
    QList<std::pair<widgets::RemindSetMember, int>> opened;
    widgets::setRemindSetOpener([&](QWidget *, const widgets::RemindSetMember &m, int id) {
        opened.append({m, id});
        if (id == 0)
            exec("insert into Member_Remind (Member_ID, Remind_Type, Remind_DateTime, Remind_Content, Remind_bz) "
                 "values (:v0, 1, '08:00', '打电话', '每日 08:00')",
                 {m.cardNo});
        else
            exec("update Member_Remind set Remind_Content = '发短信' where id = :v0", {id});
        return true;
    });
    exec("update Member set Member_EndDate = :v0 where Member_ID = '0000001'",
         {QDate::currentDate().toString("yyyy-MM-dd")});
    TF_Consumption p;
    ui::seam::expectMessage("请先选择会员！");
    click(&p, "Button14");
    search(p, "0000001");
    w<QTabWidget>(&p, "PageControl1")->setCurrentIndex(5);
    DataGrid *g = w<DataGrid>(&p, "DBGridEh9");
    click(&p, "Button14");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first.cardNo, "0000001");
    EXPECT_EQ(opened[0].first.name, "张三");
    EXPECT_EQ(opened[0].first.points, 10);
    EXPECT_EQ(opened[0].first.balance, m("100"));
    EXPECT_EQ(opened[0].second, 0);
    ASSERT_TRUE(g->locate("bz", "打电话"));
    const int id = g->currentText("id").toInt();
    emit g->rowActivated(g->currentRow());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].second, id);
    EXPECT_TRUE(g->locate("bz", "发短信"));

    ASSERT_TRUE(g->locate("lx", "会员到期提醒"));
    ui::seam::expectMessage("该提醒为系统提醒，不能修改！");
    click(&p, "Button15");
    EXPECT_EQ(opened.size(), 2);
    // A disabled member's reminders can still be changed, not added.
    exec("update Member set Member_zt = 1");
    search(p, "0000001");
    ui::seam::expectMessage("该会员已被禁用或到期，请重新选择！");
    click(&p, "Button14");
    ASSERT_TRUE(g->locate("bz", "发短信"));
    click(&p, "Button15");
    EXPECT_EQ(opened.size(), 3);
    widgets::setRemindSetOpener({});
}

// As a shift starts the prompt says how members are found: the card reader wins over the
// exact number, which wins over the card number alone.
TEST_F(PanelTest, TheStartStateShowsThePromptOfTheSearch)
{
    TF_Consumption p;
    search(p, "0000001");
    w<QTabWidget>(&p, "PageControl1")->setCurrentIndex(3);
    w<QDateEdit>(&p, "DateTimePicker1")->setDate(QDate(2020, 1, 1));
    const struct {
        bool useId, fuzzy, creditCard;
        const char *prompt;
    } cases[] = {
        {false, false, false, "请输入会员卡号或姓名(F12)："},
        {true, false, false, "请刷会员卡(F12)："},
        {true, true, false, "请输入会员卡号(F12)："},
        {false, true, true, "请刷会员卡(F12)："},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prompt);
        dm().SystemParams.UseID = c.useId;
        dm().SystemParams.FuzzySelect = c.fuzzy;
        dm().SystemParams.CreditCard = c.creditCard;
        p.showStartState();
        EXPECT_EQ(label(p, "Label43"), QString::fromUtf8(c.prompt));
    }
    EXPECT_EQ(w<QTabWidget>(&p, "PageControl1")->currentIndex(), 0);
    EXPECT_EQ(w<QDateEdit>(&p, "DateTimePicker1")->date(), QDate::currentDate());
    EXPECT_EQ(label(p, "Label2"), "");
}

// Home opens the cash drawer wherever the focus is in the sale window, also in the
// service search field, which would otherwise take Home for its cursor.
TEST_F(SaleEntryTest, HomeOpensTheDrawerAlsoFromTheSearchFields)
{
    const QString sink = QDir(programDir()).filePath("printer.out");
    settings::write(settings::Print58_Printer, sink);
    const QByteArray pulse("\x1B\x70\x00\x3C\xFF", 5);
    auto s = open();
    s->show();
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.get()));
    QLineEdit *search = edit(s.get(), "AdvEdit1");
    search->setFocus();
    search->setText(QStringLiteral("洗车"));
    search->setCursorPosition(1);
    const int cursor = search->cursorPosition();
    int pulses = 0;
    for (QWidget *focus : {static_cast<QWidget *>(search), static_cast<QWidget *>(edit(s.get(), "AdvEdit4")),
                           static_cast<QWidget *>(w<QPushButton>(s.get(), "Button1"))}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Home);
        QFile f(sink);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << focus->objectName().toStdString();
        EXPECT_EQ(f.readAll(), pulse.repeated(++pulses)) << focus->objectName().toStdString();
    }
    EXPECT_EQ(search->cursorPosition(), cursor); // the field never saw the key
    EXPECT_EQ(search->text(), "洗车");
    s->reject();
}

// The sale window's own rights fail closed: a short or garbled string allows neither the
// bill's points (position 4) nor settling on account (position 7).
TEST_F(SaleEntryTest, ShortOrGarbledRightsAllowNeitherPointsNorOnAccount)
{
    const struct {
        QString rights;
        bool points, onAccount;
    } cases[] = {{QString(17, u'1'), true, true}, {QStringLiteral("111"), false, false},
                 {QStringLiteral("xyz"), false, false}, {QString(), false, false},
                 {QStringLiteral("1112111"), false, true}, {QStringLiteral("111111"), true, false}};
    for (const auto &c : cases) {
        data::session().ConsumeRights = c.rights;
        auto s = open();
        EXPECT_EQ(!edit(s.get(), "AdvEdit3")->isReadOnly(), c.points) << c.rights.toStdString();
        EXPECT_EQ(w<QRadioButton>(s.get(), "RadioButton6")->isEnabled(), c.onAccount) << c.rights.toStdString();
        s->reject();
    }
}
