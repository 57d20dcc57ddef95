/*
 * Member money hub with three tabs: debtors with an optional debt-records panel, members with
 * their package lines, and the payment history. The constructor runs its build steps in a fixed
 * order. Columns exist before the selection models are connected and before layouts are restored,
 * and the first queries run last. Each action reads the current row into a MoneyMember and fills a
 * modal dialog from it. On Accepted, afterPayment reopens the grid and moves back to the same
 * member. In HistoryOnly mode the other tabs are removed, and every handler that checks full()
 * returns at once.
 */
#include "members/TF_Member_Money.h"
#include "members/TF_Member_Card_Money.h"
#include "members/TF_Member_Card_Money_TF.h"
#include "members/TF_Member_Money_HK.h"
#include "members/TF_Member_Package_Money.h"
#include "members/TF_Member_Package_MoneyTF.h"
#include "ui_TF_Member_Money.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include "widgets/DatePresetMenu.h"
#include "widgets/ErrorBox.h"
#include "widgets/GridOutput.h"
#include "widgets/TF_SeTtitle.h"
#include "widgets/WaitCursor.h"
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

namespace kv::members {

using data::GridColumn;

namespace {
GridColumn money(const char *field, const char *caption, bool sum = false)
{
    return {QString::fromLatin1(field), QString::fromUtf8(caption), GridColumn::Money, 80, true, sum};
}
GridColumn textCol(const char *field, const char *caption, int width = 90)
{
    return {QString::fromLatin1(field), QString::fromUtf8(caption), GridColumn::Text, width};
}
// One ini section, used by both restoreLayout and saveLayout, so saved layouts are found again.
const QString Section = QStringLiteral("F_Member_Money");
} // namespace

TF_Member_Money::TF_Member_Money(Mode mode, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_Member_Money>()), m_mode(mode)
{
    ui->setupUi(this);
    // Must come first: the later wiring uses the grids' views and selection models, and
    // firstQueries opens queries on them.
    buildGrids();
    fillFilters();
    wireQueries();
    wireDebtorTab();
    wirePayTab();
    wireHistoryTab();
    wireQuitButtons();
    showTabs();
    // Last, so that debtorChanged and payMemberChanged find their buttons, panel and menus already
    // wired.
    firstQueries();
}

void TF_Member_Money::buildGrids()
{
    // These field names must match the ones read by rowOf and debtorRow, such as Member_ID and
    // qkje.
    ui->DBGridEh1->setColumns({
        textCol("Member_ID", "会员卡号"), textCol("Member_Name", "会员姓名"), textCol("Member_Card_Type", "会员卡类型"),
        money("Member_YS", "应收金额", true), money("Member_SS", "实收金额", true), money("Member_YH", "优惠金额", true),
        money("qkje", "欠款金额", true), textCol("Member_Tel", "联系电话", 100), textCol("Member_Skin", "车牌号码"),
        textCol("Member_bz", "备注", 160),
    });
    ui->DBGridEh2->setColumns({
        textCol("Date_Time", "交费日期", 120), textCol("BZ", "说明", 140), money("YS", "应收"), money("SS", "实收"),
        money("YH", "优惠"), money("qk", "欠款"), money("XJ", "现金"), money("CZK", "储值卡"), money("XYK", "信用卡"),
        money("DJQ", "代金券"), textCol("NR", "交费内容", 200),
    });
    ui->DBGridEh3->setColumns({
        textCol("Member_ID", "会员卡号"), textCol("Member_Name", "会员姓名"), textCol("Member_Card_Type", "会员卡类型"),
        money("Member_Money", "卡内余额", true), money("Member_xfje", "累计消费", true),
        {QStringLiteral("Member_Integral"), QStringLiteral("会员积分"), GridColumn::Points, 70},
        textCol("Member_Tel", "联系电话", 100), textCol("Member_Add", "联系地址", 140), textCol("Member_Skin", "车牌号码"),
        textCol("Member_bz", "备注", 160),
    });
    ui->DBGridEh4->setColumns({
        textCol("S_id", "项目编号", 80), textCol("s_name", "项目名称", 140), money("s_price", "原价"),
        {QStringLiteral("Package_SYCS"), QStringLiteral("可用次数/数量"), GridColumn::Number, 90},
        money("Package_DJ", "优惠价"), money("zje", "合计"),
        {QStringLiteral("Package_ZQ"), QStringLiteral("保养周期"), GridColumn::Number, 70}, textCol("BZ", "备注", 140),
    });
    ui->DBGridEh5->setColumns({
        textCol("Date_Time", "交费日期", 120), textCol("Member_ID", "会员卡号"), textCol("Member_Name", "会员姓名"),
        textCol("Member_Tel", "联系电话", 100), textCol("Fk_nr", "交费类型"), money("SS", "收款金额", true),
        money("YH", "优惠金额", true), money("XJ", "现金", true), money("CZK", "储值卡", true),
        money("XYK", "信用卡", true), money("DJQ", "代金券", true), textCol("NR", "交费内容", 200),
    });
}

// The card types and payment kinds to filter by, the history from today to today, the
// debt records closed.
void TF_Member_Money::fillFilters()
{
    // Index 0 is the "all types" entry. BitBtn1Click and BitBtn2Click pass an empty type for it.
    QStringList types{QStringLiteral("所有类型")};
    // If cardTypes throws, both lists hold only the all-types entry.
    widgets::guarded<std::exception>(this, [&] { types += MemberMoneyStore().cardTypes(); });
    for (QComboBox *box : {ui->AdvComboBox1, ui->AdvComboBox2}) {
        box->addItems(types);
        box->setCurrentIndex(0);
    }
    // The selected index of this box is passed to historyQuery as it stands.
    ui->AdvComboBox3->addItems(paymentKindChoices());
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
    // Panel1's visibility is the on/off state of the debt records, read by debtorChanged and
    // toggleDebtRecords. It starts off.
    ui->Panel1->hide();
}

// Each filter's button, Enter in its edit and a pick in its list run its query.
void TF_Member_Money::wireQueries()
{
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TF_Member_Money::BitBtn1Click);
    connect(ui->AdvEdit2, &QLineEdit::returnPressed, this, &TF_Member_Money::BitBtn1Click);
    // activated fires only on a user pick, so setting the index in fillFilters does not start a
    // query.
    connect(ui->AdvComboBox1, &QComboBox::activated, this, &TF_Member_Money::BitBtn1Click);
    // The box's checked state is the third argument to debtorQuery.
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TF_Member_Money::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TF_Member_Money::BitBtn2Click);
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, this, &TF_Member_Money::BitBtn2Click);
    connect(ui->AdvComboBox2, &QComboBox::activated, this, &TF_Member_Money::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TF_Member_Money::BitBtn3Click);
    connect(ui->AdvEdit3, &QLineEdit::returnPressed, this, &TF_Member_Money::BitBtn3Click);
    connect(ui->AdvComboBox3, &QComboBox::activated, this, &TF_Member_Money::BitBtn3Click);
}

// Tab 会员还款.
void TF_Member_Money::wireDebtorTab()
{
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TF_Member_Money::SpeedButton3Click);
    connect(ui->SpeedButton1, &QPushButton::clicked, this,
            [this] { widgets::printList(*ui->DBGridEh1, QStringLiteral("会员还款记录"), this); });
    connect(ui->SpeedButton2, &QPushButton::clicked, this,
            [this] { widgets::exportList(*ui->DBGridEh1, QStringLiteral("会员还款记录"), this); });
    connect(ui->SpeedButton5, &QToolButton::clicked, this, [this] { showDebtRecords(false); });
    // On each change of the current row, the repay button is re-enabled or disabled and an open
    // debt panel is refilled.
    connect(ui->DBGridEh1->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TF_Member_Money::debtorChanged);
    // The "欠款记录" caption is matched in menu() to make the action checkable. Changing the caption
    // here leaves m_debtAction unset.
    menu(ui->DBGridEh1, {
        {QStringLiteral("设置显示列"), [this] { widgets::SeTtitle(*ui->DBGridEh1, this); }},
        {QStringLiteral("还    款"), [this] { SpeedButton3Click(); }},
        {QStringLiteral("打    印"), [this] { ui->SpeedButton1->click(); }},
        {QStringLiteral("导    出"), [this] { ui->SpeedButton2->click(); }},
        {QStringLiteral("欠款记录"), [this] { toggleDebtRecords(); }},
        {QStringLiteral("查看交费记录"), [this] { showPaymentsOf(); }},
    });
}

// Tab 会员交费.
void TF_Member_Money::wirePayTab()
{
    connect(ui->SpeedButton6, &QPushButton::clicked, this, &TF_Member_Money::topUp);
    connect(ui->SpeedButton7, &QPushButton::clicked, this, &TF_Member_Money::cardRefund);
    connect(ui->SpeedButton8, &QPushButton::clicked, this, &TF_Member_Money::buyPackage);
    connect(ui->SpeedButton9, &QPushButton::clicked, this, &TF_Member_Money::refundPackage);
    connect(ui->DBGridEh3, &widgets::DataGrid::rowActivated, this, &TF_Member_Money::buyPackage);
    connect(ui->DBGridEh3->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TF_Member_Money::payMemberChanged);
    menu(ui->DBGridEh3, {
        {QStringLiteral("设置显示列"), [this] { widgets::SeTtitle(*ui->DBGridEh3, this); }},
        {QStringLiteral("储值交费"), [this] { topUp(); }},
        {QStringLiteral("储值退费"), [this] { cardRefund(); }},
        {QStringLiteral("套餐交费"), [this] { buyPackage(); }},
        {QStringLiteral("套餐退费"), [this] { refundPackage(); }},
        {QStringLiteral("查看交费记录"), [this] { showPaymentsOf(); }},
    });
}

// Tab 会员交费记录.
void TF_Member_Money::wireHistoryTab()
{
    connect(ui->SpeedButton11, &QPushButton::clicked, this, [this] {
        widgets::printList(*ui->DBGridEh5,
                           QStringLiteral("会员交费记录\n查询时间：") +
                               ui->DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd")) +
                               QStringLiteral("至") + ui->DateTimePicker2->date().toString(QStringLiteral("yyyy-MM-dd")),
                           this);
    });
    connect(ui->SpeedButton12, &QPushButton::clicked, this,
            [this] { widgets::exportList(*ui->DBGridEh5, QStringLiteral("会员交费记录"), this); });
    menu(ui->DBGridEh5, {
        {QStringLiteral("设置显示列"), [this] { widgets::SeTtitle(*ui->DBGridEh5, this); }},
        {QStringLiteral("打印"), [this] { ui->SpeedButton11->click(); }},
        {QStringLiteral("导出"), [this] { ui->SpeedButton12->click(); }},
    });
    // Parented to the button, so the menu is destroyed with it.
    auto *presets = new QMenu(ui->SpeedButton14);
    const QStringList captions{QStringLiteral("今天"), QStringLiteral("本周"), QStringLiteral("本月"),
                               QStringLiteral("本年"), QStringLiteral("所有")};
    // The index i selects from the kinds array in datePreset, so the captions and kinds must keep
    // the same order and count.
    for (int i = 0; i < captions.size(); ++i)
        presets->addAction(captions[i], this, [this, i] { datePreset(i); });
    widgets::hangMenu(ui->SpeedButton14, presets);
}

void TF_Member_Money::wireQuitButtons()
{
    // One quit button per tab, each rejecting the dialog.
    for (QPushButton *quit : {ui->SpeedButton4, ui->SpeedButton10, ui->SpeedButton13})
        connect(quit, &QPushButton::clicked, this, &QDialog::reject);
}

void TF_Member_Money::showTabs()
{
    if (m_mode == Mode::HistoryOnly) {
        // The payment report: the other tabs are gone, not merely hidden.
        ui->PageControl1->removeTab(ui->PageControl1->indexOf(ui->TabSheet2));
        ui->PageControl1->removeTab(ui->PageControl1->indexOf(ui->TabSheet1));
    }
    ui->PageControl1->setCurrentIndex(0);
}

// The saved column layouts, then the lists of the tabs shown.
void TF_Member_Money::firstQueries()
{
    // Saved layouts apply to grids 1, 3 and 5 only. The debt-records and package-lines grids keep
    // the columns built here.
    const IniFile ini = settings::open(settings::Ini::Grid);
    for (widgets::DataGrid *g : {ui->DBGridEh1, ui->DBGridEh3, ui->DBGridEh5})
        g->restoreLayout(ini, Section);
    // Full mode opens the debtors and members lists but leaves the history empty until it is
    // queried. HistoryOnly opens only the history.
    if (m_mode == Mode::Full) {
        BitBtn1Click();
        BitBtn2Click();
    } else {
        BitBtn3Click();
    }
}

TF_Member_Money::~TF_Member_Money() = default;

void TF_Member_Money::menu(widgets::DataGrid *grid, const QList<QPair<QString, std::function<void()>>> &entries)
{
    auto *m = new QMenu(grid);
    for (const auto &e : entries) {
        // The functor runs with this as its context, so the action does nothing once the dialog is
        // gone.
        QAction *a = m->addAction(e.first, this, e.second);
        if (e.first == QStringLiteral("欠款记录")) {
            a->setCheckable(true);
            // Only the debtor menu has this entry, so m_debtAction points at that menu's action.
            m_debtAction = a;
        }
    }
    grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in viewport coordinates and is mapped to global coordinates for popup.
    // The connection ends when the menu, a child of the grid, is destroyed.
    connect(grid->view(), &QWidget::customContextMenuRequested, m,
            [m, grid](const QPoint &at) { m->popup(grid->view()->viewport()->mapToGlobal(at)); });
}

// Returns false when opening throws. The wait cursor lasts only while open() runs. The current
// callers ignore the result.
bool TF_Member_Money::query(widgets::DataGrid *grid, const data::ListQuery &q)
{
    const bool ok = widgets::guarded<std::exception>(this, [&] {
        widgets::WaitCursor wait;
        grid->open(q);
    });
    if (!ok)
        return false;
    return true;
}

void TF_Member_Money::BitBtn1Click()
{
    if (!full())
        return;
    // Index 0 gives an empty string, meaning no card-type filter.
    const QString type = ui->AdvComboBox1->currentIndex() > 0 ? ui->AdvComboBox1->currentText() : QString();
    query(ui->DBGridEh1, MemberMoneyStore().debtorQuery(type, ui->AdvEdit2->text(), ui->CheckBox1->isChecked()));
    // Called after the query so the repay button and the debt panel follow the new current row, or
    // the empty grid.
    debtorChanged();
}

void TF_Member_Money::BitBtn2Click()
{
    if (!full())
        return;
    const QString type = ui->AdvComboBox2->currentIndex() > 0 ? ui->AdvComboBox2->currentText() : QString();
    query(ui->DBGridEh3, MemberMoneyStore().payMemberQuery(type, ui->AdvEdit1->text()));
    payMemberChanged();
}

void TF_Member_Money::BitBtn3Click()
{
    // No full() check: the history tab is used in both modes.
    query(ui->DBGridEh5, MemberMoneyStore().historyQuery(ui->DateTimePicker1->date(), ui->DateTimePicker2->date(),
                                                         ui->AdvEdit3->text(), ui->AdvComboBox3->currentIndex()));
}

void TF_Member_Money::datePreset(int preset)
{
    // The preset must be 0 to 4, the range the caption loop in wireHistoryTab produces.
    static const data::DatePreset kinds[] = {data::DatePreset::Today, data::DatePreset::ThisWeek,
                                             data::DatePreset::ThisMonth, data::DatePreset::ThisYear,
                                             data::DatePreset::All};
    const data::DateRange r = data::presetRange(kinds[preset]);
    ui->DateTimePicker1->setDate(r.from);
    ui->DateTimePicker2->setDate(r.to);
    BitBtn3Click();
}

namespace {
// Reads the current row's cells by field name. Money is parsed with fromText. toLongLong and toInt
// give 0 for empty or non-numeric text.
MoneyMember rowOf(const widgets::DataGrid &g)
{
    MoneyMember m;
    m.id = g.currentText(QStringLiteral("Member_ID"));
    m.name = g.currentText(QStringLiteral("Member_Name"));
    m.cardType = g.currentText(QStringLiteral("Member_Card_Type"));
    m.phone = g.currentText(QStringLiteral("Member_Tel"));
    m.spent = Money::fromText(g.currentText(QStringLiteral("Member_xfje")));
    m.balance = Money::fromText(g.currentText(QStringLiteral("Member_Money")));
    m.points = g.currentText(QStringLiteral("Member_Integral")).toLongLong();
    m.birthdayKind = g.currentText(QStringLiteral("Member_Birthday_zt")).toInt();
    m.birthdayText = g.currentText(QStringLiteral("Member_Birthday"));
    return m;
}
} // namespace

MoneyMember TF_Member_Money::debtorRow() const
{
    MoneyMember m = rowOf(*ui->DBGridEh1);
    // The debt comes only from the debtor grid's qkje column. payRow leaves it at its default.
    m.debt = Money::fromText(ui->DBGridEh1->currentText(QStringLiteral("qkje")));
    return m;
}

MoneyMember TF_Member_Money::payRow() const
{
    return rowOf(*ui->DBGridEh3);
}

void TF_Member_Money::debtorChanged()
{
    if (!full())
        return;
    const bool any = !ui->DBGridEh1->isEmpty();
    // Enabled only for an existing row with a non-zero debt. A qkje of "0.00", for example, leaves
    // the button disabled.
    ui->SpeedButton3->setEnabled(any && !debtorRow().debt.isZero());
    if (!ui->Panel1->isHidden())
        showDebtRecords(true);
}

void TF_Member_Money::toggleDebtRecords()
{
    // Hidden means show it; shown means hide it.
    showDebtRecords(ui->Panel1->isHidden());
}

void TF_Member_Money::showDebtRecords(bool on)
{
    // The check mark follows the panel even when SpeedButton5 closes it. The action may not exist
    // yet, hence the null test.
    if (m_debtAction)
        m_debtAction->setChecked(on);
    ui->Panel1->setVisible(on);
    if (!on) {
        // The records grid is closed whenever the panel is hidden.
        ui->DBGridEh2->close();
        return;
    }
    const MoneyMember m = debtorRow();
    ui->Label3->setText(QStringLiteral("会员[") + m.name + QStringLiteral("]的欠款记录"));
    query(ui->DBGridEh2, MemberMoneyStore().debtRecordsQuery(m.id));
}

void TF_Member_Money::payMemberChanged()
{
    if (!full())
        return;
    // With no member row, the package heading is cleared and the lines grid is closed.
    if (ui->DBGridEh3->isEmpty()) {
        ui->Label6->clear();
        ui->DBGridEh4->close();
        return;
    }
    const MoneyMember m = payRow();
    ui->Label6->setText(QStringLiteral("会员[") + m.name + QStringLiteral("]可用的服务项目或产品"));
    query(ui->DBGridEh4, MemberMoneyStore().packageLinesQuery(m.id));
}

void TF_Member_Money::showPaymentsOf()
{
    // On the debtors tab this uses the debtor grid, otherwise the members grid. These are the two
    // grids whose menus offer this entry.
    const bool first = ui->PageControl1->currentWidget() == ui->TabSheet1;
    widgets::DataGrid *g = first ? ui->DBGridEh1 : ui->DBGridEh3;
    if (g->isEmpty())
        return;
    // Only the member filter is set. The history keeps the dates in the pickers, so payments
    // outside that range are not listed.
    ui->AdvEdit3->setText(g->currentText(QStringLiteral("Member_ID")));
    BitBtn3Click();
    ui->PageControl1->setCurrentWidget(ui->TabSheet3);
}

void TF_Member_Money::afterPayment(bool saved, widgets::DataGrid *grid, const QString &id)
{
    // A cancelled dialog leaves the grid as it is.
    if (!saved)
        return;
    widgets::guarded<std::exception>(this, [&] {
        grid->reopen();
        // reopen and locate run inside guarded, so a failed reload is reported. The dependent
        // button and panels are refreshed either way.
        grid->locate(QStringLiteral("Member_ID"), id);
    });
    if (grid == ui->DBGridEh1)
        debtorChanged();
    else
        payMemberChanged();
}

void TF_Member_Money::SpeedButton3Click()
{
    if (!full() || ui->DBGridEh1->isEmpty())
        return;
    const MoneyMember m = debtorRow();
    // The menu entry can reach this code even while the button is disabled, so the debt is checked
    // again here.
    if (m.debt.isZero()) {
        ui::message(QStringLiteral("该会员没有欠款不能还款！"), ui::InfoCaption, ui::Icon::Information, this);
        return;
    }
    TF_Member_Money_HK w(this);
    // False means the member's rows could not be read, and the operator has already been told.
    if (!w.fill(m))
        return;
    afterPayment(ui::execModal(&w) == QDialog::Accepted, ui->DBGridEh1, m.id);
}

void TF_Member_Money::topUp()
{
    if (!full() || ui->DBGridEh3->isEmpty())
        return;
    const MoneyMember m = payRow();
    TF_Member_Card_Money w(this);
    w.fill(m);
    afterPayment(ui::execModal(&w) == QDialog::Accepted, ui->DBGridEh3, m.id);
}

void TF_Member_Money::cardRefund()
{
    if (!full() || ui->DBGridEh3->isEmpty())
        return;
    const MoneyMember m = payRow();
    TF_Member_Card_Money_TF w(this);
    w.fill(m);
    afterPayment(ui::execModal(&w) == QDialog::Accepted, ui->DBGridEh3, m.id);
}

void TF_Member_Money::buyPackage()
{
    if (!full() || ui->DBGridEh3->isEmpty())
        return;
    const MoneyMember m = payRow();
    // The wait cursor covers the package dialog's fill, which may query. It is restored before the
    // modal dialog opens.
    widgets::WaitCursor wait;
    TF_Member_Package_Money w(this);
    const bool ready = w.fill(m);
    wait.restore();
    if (ready)
        afterPayment(ui::execModal(&w) == QDialog::Accepted, ui->DBGridEh3, m.id);
}

void TF_Member_Money::refundPackage()
{
    if (!full() || ui->DBGridEh3->isEmpty())
        return;
    MoneyMember m = payRow();
    m.birthdayKind = 0; // the hub passes no birthday: no doubled points taken back
    m.birthdayText.clear();
    widgets::WaitCursor wait;
    TF_Member_Package_MoneyTF w(this);
    const bool ready = w.fill(m);
    wait.restore();
    if (ready)
        afterPayment(ui::execModal(&w) == QDialog::Accepted, ui->DBGridEh3, m.id);
}

void TF_Member_Money::done(int r)
{
    // done() runs for accept, reject and close alike.
    IniFile ini = settings::open(settings::Ini::Grid);
    try {
        // Layouts of grids 1, 3 and 5 are saved. A write that throws is ignored and the window
        // still closes.
        for (widgets::DataGrid *g : {ui->DBGridEh1, ui->DBGridEh3, ui->DBGridEh5})
            g->saveLayout(ini, Section);
    } catch (const std::exception &) {
        // A read-only folder keeps the old layout.
    }
    // All five grids are closed before the base class finishes closing the dialog.
    for (widgets::DataGrid *g : {ui->DBGridEh1, ui->DBGridEh2, ui->DBGridEh3, ui->DBGridEh4, ui->DBGridEh5})
        g->close();
    QDialog::done(r);
}

} // namespace kv::members
