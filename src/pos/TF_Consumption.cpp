/*
 * The member consumption panel. A search or card read finds a member, and OpenMember fills the
 * labels and the member fields, then loads the current tab; the other tabs load when first shown
 * empty. Each action checks a right and usually memberUsable, runs in a modal window or runSave,
 * then reads the figures and lists again from the database, not from what the window did. Package
 * picks collect in m_packagePicks until PackageSaveClick checks them out. The walk-in tab works
 * apart from the member and queries by a date range.
 */
#include "pos/TF_Consumption.h"
#include "data/Kinds.h"
#include "ui_TF_Consumption.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "pos/PanelStore.h"
#include "pos/TF_Consumption_Hyxf.h"
#include "pos/PosUi.h"
#include "pos/TF_Consumption_tccp.h"
#include "pos/HeldBillStore.h"
#include "pos/TF_Consumption_xftc.h"
#include "pos/VoidStore.h"
#include "util/Settings.h"
#include "util/Dialogs.h"
#include "widgets/ConsumptionOpeners.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorBox.h"
#include "widgets/GridOutput.h"
#include "widgets/MemberOpeners.h"
#include "widgets/Openers.h"
#include "widgets/QuietTabs.h"
#include "widgets/RunSave.h"
#include "widgets/TF_Popedom.h"
#include "widgets/DatePresetMenu.h"
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QTableView>
#include <QGroupBox>
#include <QTimer>

namespace kv::pos {

using widgets::GridColumn;

namespace {

const QString kHint = ui::HintCaption;
const QString kUsable = QStringLiteral("可用");

// Without a data module a default-built parameter set is returned, so callers never have to test
// for a null module.
const data::SystemParameters &params()
{
    static const data::SystemParameters none;
    return data::dm() ? data::dm()->SystemParams : none;
}

// Used as PageControl1 page indices by reloadTab, tabChanged and the direct
// setCurrentIndex/currentIndex checks.
enum Tab { Orders, WalkIns, Packages, Payments, Points, Reminders, Other };
// Member_zt as stored.
enum MemberState { Usable, Disabled, Expired };

} // namespace

TF_Consumption::TF_Consumption(QWidget *parent) : QFrame(parent), ui(std::make_unique<Ui::TF_Consumption>()),
                                                  m_timer(new QTimer(this))
{
    // setupUi must run first: every step below reaches widgets through ui.
    ui->setupUi(this);
    // A tab's list count arriving repaints that list's footer, not the whole page.
    widgets::quietTabs(ui->PageControl1);
    ui->MSNPopUp1->hide();
    // A member's long address or car model wraps in its place: as one line it would widen
    // the panel, and with it the main window, past the screen.
    for (QGroupBox *box : {ui->GroupBox1, ui->GroupBox2})
        for (QLabel *value : box->findChildren<QLabel *>())
            if (value->text().isEmpty())
                value->setWordWrap(true);
    // The card-reader window: see eventFilter.
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &TF_Consumption::Timer1Timer);
    buildGrids();
    wireWalkInTab();
    wireButtons();
    wireWindowButtons();
    wireSearchKeys();
    buildGridMenus();
}

void TF_Consumption::buildGrids()
{
    // Order list columns; its qk total also decides Button2 and the repayment debt.
    ui->DBGridEh1->setColumns({
        {QStringLiteral("Date_Time"), QStringLiteral("消费日期"), GridColumn::Text, 120},
        {QStringLiteral("YS"), QStringLiteral("消费金额"), GridColumn::Money, 80, true, true},
        {QStringLiteral("YH"), QStringLiteral("优惠金额"), GridColumn::Money, 80, true, true},
        {QStringLiteral("xj"), QStringLiteral("现金"), GridColumn::Money, 80, false, true},
        {QStringLiteral("czk"), QStringLiteral("储值卡"), GridColumn::Money, 80, false, true},
        {QStringLiteral("xyk"), QStringLiteral("信用卡"), GridColumn::Money, 80, false, true},
        {QStringLiteral("djq"), QStringLiteral("代金券"), GridColumn::Money, 80, false, true},
        {QStringLiteral("Consumption_Integral"), QStringLiteral("本次积分"), GridColumn::Points, 70, true, true},
        {QStringLiteral("qk"), QStringLiteral("挂帐金额"), GridColumn::Money, 80, true, true},
        {QStringLiteral("U_Name"), QStringLiteral("操作员")},
        {QStringLiteral("NR"), QStringLiteral("备注"), GridColumn::Text, 140},
    });
    // The lines of a member bill and of a walk-in bill read alike.
    const QVector<GridColumn> lines{
        {QStringLiteral("T_ID"), QStringLiteral("项目编号")},
        {QStringLiteral("T_Name"), QStringLiteral("项目名称"), GridColumn::Text, 140},
        {QStringLiteral("dj"), QStringLiteral("单价"), GridColumn::Money},
        {QStringLiteral("sl"), QStringLiteral("消费数量"), GridColumn::Number, 70, true, true},
        {QStringLiteral("zje"), QStringLiteral("合计"), GridColumn::Money, 90, true, true},
        {QStringLiteral("tcyg"), QStringLiteral("提成员工"), GridColumn::Text, 140},
    };
    // Order lines and walk-in lines share one column set.
    ui->DBGridEh3->setColumns(lines);
    ui->DBGridEh8->setColumns(lines);
    // Package rows: Package_XFCS and ygtc show the window's picks, overlaid by sale::packages.
    ui->DBGridEh4->setColumns({
        {QStringLiteral("s_id"), QStringLiteral("项目编号")},
        {QStringLiteral("s_name"), QStringLiteral("项目名称"), GridColumn::Text, 140},
        {QStringLiteral("s_price"), QStringLiteral("原价"), GridColumn::Money},
        {QStringLiteral("Package_DJ"), QStringLiteral("优惠价"), GridColumn::Money},
        {QStringLiteral("Package_SYCS"), QStringLiteral("可用次数/数量"), GridColumn::Number, 90, true, true},
        {QStringLiteral("Package_XFCS"), QStringLiteral("本次消费"), GridColumn::Number, 70, true, true},
        {QStringLiteral("ygtc"), QStringLiteral("服务员工"), GridColumn::Text, 140},
    });
    ui->DBGridEh5->setColumns({
        {QStringLiteral("Date_Time"), QStringLiteral("交费日期"), GridColumn::Text, 120},
        {QStringLiteral("BZ"), QStringLiteral("说明"), GridColumn::Text, 120},
        {QStringLiteral("YS"), QStringLiteral("应收"), GridColumn::Money, 80, true, true},
        {QStringLiteral("SS"), QStringLiteral("实收"), GridColumn::Money, 80, true, true},
        {QStringLiteral("YH"), QStringLiteral("优惠"), GridColumn::Money, 80, true, true},
        {QStringLiteral("qk"), QStringLiteral("欠款"), GridColumn::Money, 80, true, true},
        {QStringLiteral("XJ"), QStringLiteral("现金"), GridColumn::Money, 80, true, true},
        {QStringLiteral("CZK"), QStringLiteral("储值卡"), GridColumn::Money, 80, true, true},
        {QStringLiteral("XYK"), QStringLiteral("信用卡"), GridColumn::Money, 80, true, true},
        {QStringLiteral("DJQ"), QStringLiteral("代金券"), GridColumn::Money, 80, true, true},
        {QStringLiteral("NR"), QStringLiteral("交费内容"), GridColumn::Text, 140},
    });
    ui->DBGridEh6->setColumns({
        {QStringLiteral("Date_Time"), QStringLiteral("日期"), GridColumn::Text, 120},
        {QStringLiteral("Integral_Add"), QStringLiteral("积分增加"), GridColumn::Points},
        {QStringLiteral("Integral_Dec"), QStringLiteral("积分减少"), GridColumn::Points},
        {QStringLiteral("Integral"), QStringLiteral("当前积分"), GridColumn::Points},
        {QStringLiteral("U_Name"), QStringLiteral("操作员")},
        {QStringLiteral("bz"), QStringLiteral("备注"), GridColumn::Text, 160},
    });
    ui->DBGridEh9->setColumns({
        {QStringLiteral("lx"), QStringLiteral("提醒类型")},
        {QStringLiteral("rq"), QStringLiteral("提醒时间"), GridColumn::Text, 140},
        {QStringLiteral("bz"), QStringLiteral("提醒内容"), GridColumn::Text, 240},
    });

    ui->DBGridEh7->setColumns({
        {QStringLiteral("Date_Time"), QStringLiteral("消费日期"), GridColumn::Text, 120},
        {QStringLiteral("YS"), QStringLiteral("消费金额"), GridColumn::Money, 80, true, true},
        {QStringLiteral("YH"), QStringLiteral("优惠金额"), GridColumn::Money, 80, true, true},
        {QStringLiteral("Temp_M_Name"), QStringLiteral("顾客姓名")},
        {QStringLiteral("Temp_M_Tel"), QStringLiteral("联系电话")},
        {QStringLiteral("CpNO"), QStringLiteral("车牌号码")},
        {QStringLiteral("U_Name"), QStringLiteral("操作员")},
        {QStringLiteral("xj"), QStringLiteral("现金"), GridColumn::Money, 80, false, true},
        {QStringLiteral("czk"), QStringLiteral("储值卡"), GridColumn::Money, 80, false, true},
        {QStringLiteral("xyk"), QStringLiteral("信用卡"), GridColumn::Money, 80, false, true},
        {QStringLiteral("djq"), QStringLiteral("代金券"), GridColumn::Money, 80, false, true},
        {QStringLiteral("Consumption_Integral"), QStringLiteral("本次积分"), GridColumn::Points, 70, false, true},
        {QStringLiteral("qk"), QStringLiteral("挂帐金额"), GridColumn::Money, 80, false, true},
        {QStringLiteral("NR"), QStringLiteral("备注"), GridColumn::Text, 140, false},
    });
}

// The walk-in tab: its dates with their presets, its query and its buttons.
void TF_Consumption::wireWalkInTab()
{
    // Both ends start at today, so the first walk-in query covers today's bills.
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
    // The presets set both dates and run the walk-in query.
    QMenu *presets = widgets::datePresetMenu(ui->SpeedButton6, ui->DateTimePicker1, ui->DateTimePicker2,
                                             [this] { WalkInQueryClick(); }, true);
    presets->setObjectName(QStringLiteral("PopupMenu3"));
    // The menu drops down under the button.
    connect(ui->SpeedButton6, &QPushButton::clicked, this, [this, presets] {
        presets->popup(ui->SpeedButton6->mapToGlobal(QPoint(0, ui->SpeedButton6->height())));
    });
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TF_Consumption::WalkInQueryClick);
    connect(ui->Button18, &QPushButton::clicked, this, &TF_Consumption::WalkInSaleClick);
    connect(ui->Button19, &QPushButton::clicked, this, &TF_Consumption::WalkInVoidClick);
    connect(ui->Button20, &QPushButton::clicked, this, &TF_Consumption::WalkInReprintClick);
    // Changing rows loads the lines of the chosen walk-in bill.
    connect(ui->DBGridEh7->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TF_Consumption::walkInChanged);
}

// The buttons of the other tabs, the member's buttons, the car list and the tabs.
void TF_Consumption::wireButtons()
{
    connect(ui->Button3, &QPushButton::clicked, this, &TF_Consumption::PackageClick);
    // Activating a package row opens its pick, like Button3.
    connect(ui->DBGridEh4, &widgets::DataGrid::rowActivated, this, &TF_Consumption::PackageClick);
    connect(ui->Button4, &QPushButton::clicked, this, &TF_Consumption::PackageSaveClick);
    connect(ui->Button21, &QPushButton::clicked, this, &TF_Consumption::DeleteHeldClick);
    connect(ui->Button22, &QPushButton::clicked, this, &TF_Consumption::VoidClick);
    connect(ui->Button23, &QPushButton::clicked, this, &TF_Consumption::ReprintClick);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TF_Consumption::SpeedButton2Click);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TF_Consumption::SpeedButton3Click);
    connect(ui->SpeedButton4, &QPushButton::clicked, this, &TF_Consumption::SpeedButton4Click);
    connect(ui->SpeedButton5, &QPushButton::clicked, this, &TF_Consumption::ClearMember);
    connect(ui->AdvComboBox2, &QComboBox::currentTextChanged, this, &TF_Consumption::showCar);
    connect(ui->DBGridEh1->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TF_Consumption::orderChanged);
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, &TF_Consumption::tabChanged);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Consumption::SaleClick);
    connect(ui->Button10, &QPushButton::clicked, this,
            [this] { exportPayments(); });
    connect(ui->Button11, &QPushButton::clicked, this,
            [this] { widgets::printList(*ui->DBGridEh5, QStringLiteral("会员交费记录"), this); });
    // Add and deduct share one handler, which picks the right and the window mode.
    connect(ui->Button12, &QPushButton::clicked, this, [this] { pointsClick(true); });
    connect(ui->Button13, &QPushButton::clicked, this, [this] { pointsClick(false); });
    connect(ui->Button14, &QPushButton::clicked, this, &TF_Consumption::addReminder);
    connect(ui->Button15, &QPushButton::clicked, this, &TF_Consumption::modifyReminder);
    connect(ui->DBGridEh9, &widgets::DataGrid::rowActivated, this, &TF_Consumption::modifyReminder);
    connect(ui->Button16, &QPushButton::clicked, this, &TF_Consumption::deleteReminder);
    connect(ui->Button17, &QPushButton::clicked, this, &TF_Consumption::saveRemark);
}

// The buttons that open the money and points windows of the members module, off while
// that module has not wired them.
void TF_Consumption::wireWindowButtons()
{
    using widgets::MoneyAction;
    // Each button is paired with the money window action it opens.
    const std::pair<QPushButton *, MoneyAction> money[] = {{ui->Button8, MoneyAction::TopUp},
                                                           {ui->Button9, MoneyAction::CardRefund},
                                                           {ui->Button5, MoneyAction::PackagePurchase},
                                                           {ui->Button6, MoneyAction::PackageRefund}};
    for (auto [b, action] : money) {
        // The action is captured by value and passed as int, as moneyClick takes it.
        connect(b, &QPushButton::clicked, this, [this, a = action] { moneyClick(int(a)); });
        // Enabled only once the members module has wired the money window.
        b->setEnabled(widgets::moneyWindowWired());
    }
    connect(ui->Button2, &QPushButton::clicked, this, [this] { repayClick(true); });
    connect(ui->Button7, &QPushButton::clicked, this, [this] { repayClick(false); });
    ui->Button2->setEnabled(widgets::moneyWindowWired());
    ui->Button7->setEnabled(widgets::moneyWindowWired());
    ui->Button12->setEnabled(widgets::pointsWindowWired());
    ui->Button13->setEnabled(widgets::pointsWindowWired());
}

// The search edit's keys (through eventFilter) and its context menu; a click on the
// search prompt.
void TF_Consumption::wireSearchKeys()
{
    ui->AdvEdit1->installEventFilter(this);
    ui->AdvEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    // With a card reader the menu has two entries, both disabled, in place of the standard menu
    // with its paste. The standard menu is owned by the unique_ptr and deleted after exec returns.
    connect(ui->AdvEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        std::unique_ptr<QMenu> menu;
        if (params().CreditCard) {
            menu = std::make_unique<QMenu>(this);
            menu->setObjectName(QStringLiteral("PopupMenu1"));
            for (const char *item : {"1", "2"}) {
                QAction *a = menu->addAction(QString::fromLatin1(item));
                a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
                a->setEnabled(false);
            }
        } else {
            menu.reset(ui->AdvEdit1->createStandardContextMenu());
        }
        menu->exec(ui->AdvEdit1->mapToGlobal(at));
    });
    ui->DBGridEh9->view()->installEventFilter(this);
    ui->Label43->installEventFilter(this);
}

// Each tab's buttons again on its grid's context menu.
void TF_Consumption::buildGridMenus()
{
    // Action indices 0 to 3 follow this list: add, delete held, void, reprint.
    QMenu *orders = gridMenu(ui->DBGridEh1, "PopupMenu2",
                             {{"添加消费", ui->Button1}, {"删除临时消费", ui->Button21}, {"本单作废", ui->Button22},
                              {"补打小票", ui->Button23}});
    // By the row under the menu: the held bill can only be deleted, a bill voided or reprinted.
    connect(orders, &QMenu::aboutToShow, this, [this, orders] {
        const QList<QAction *> a = orders->actions();
        const bool any = !ui->DBGridEh1->isEmpty() && ui->DBGridEh1->currentRow() >= 0;
        // The held bill is the row whose id is 0.
        const bool held = any && ui->DBGridEh1->currentText(QStringLiteral("id")).toInt() == 0;
        a[1]->setEnabled(held);
        a[2]->setEnabled(any && !held);
        a[3]->setEnabled(!held);
    });
    gridMenu(ui->DBGridEh7, "PopupMenu4", {{"添加消费", ui->Button18}, {"本单作废", ui->Button19}, {"补打小票", ui->Button20}});
    gridMenu(ui->DBGridEh4, "PopupMenu5",
             {{"添加消费", ui->Button3}, {"保存消费", ui->Button4}, {"套餐续费", ui->Button5}, {"套餐退费", ui->Button6}});
    gridMenu(ui->DBGridEh5, "PopupMenu6",
             {{"会员回款", ui->Button7}, {"储值交费", ui->Button8}, {"储值退费", ui->Button9}, {"导出", ui->Button10},
              {"打印", ui->Button11}});
    gridMenu(ui->DBGridEh6, "PopupMenu7", {{"积分增加", ui->Button12}, {"积分减少", ui->Button13}});
    gridMenu(ui->DBGridEh9, "PopupMenu8", {{"添加提醒", ui->Button14}, {"修改提醒", ui->Button15}, {"删除提醒", ui->Button16}});
}

// Each action clicks its button, so the button's handler and checks run just as from the button.
QMenu *TF_Consumption::gridMenu(widgets::DataGrid *grid, const char *name,
                                std::initializer_list<std::pair<const char *, QPushButton *>> items)
{
    auto *menu = new QMenu(grid);
    menu->setObjectName(QString::fromLatin1(name));
    for (const auto &[text, button] : items) {
        QAction *a = menu->addAction(QString::fromUtf8(text));
        // The button is the context object, so the connection ends when the button is destroyed.
        connect(a, &QAction::triggered, button, [b = button] { b->click(); });
    }
    // A button that is off (its window not built) is off in the menu too.
    QList<QPushButton *> buttons;
    for (const auto &item : items)
        buttons << item.second;
    // Each time the menu opens, every entry copies its button's enabled state.
    connect(menu, &QMenu::aboutToShow, menu, [menu, buttons] {
        const QList<QAction *> a = menu->actions();
        for (int i = 0; i < buttons.size(); ++i)
            a[i]->setEnabled(buttons[i]->isEnabled());
    });
    grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid->view(), &QWidget::customContextMenuRequested, menu,
            [menu, v = grid->view()](const QPoint &at) { menu->popup(v->viewport()->mapToGlobal(at)); });
    return menu;
}

TF_Consumption::~TF_Consumption() = default;

QString TF_Consumption::cardNo() const
{
    return ui->Label2->text();
}

QLineEdit *TF_Consumption::searchEdit() const
{
    return ui->AdvEdit1;
}

// A left release on Label43 opens the system parameters and is consumed. Keys in the search edit
// pass on to the base class, except a paste with a card reader and Enter, which are consumed.
bool TF_Consumption::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Label43 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label43Click();
        return true;
    }
    if (watched == ui->AdvEdit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // With a card reader nothing is pasted into the search.
        if (params().CreditCard && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
            return true;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The timer is stopped before searching, so the number just read is not wiped.
            m_timer->stop();
            SpeedButton2Click();
            return true;
        }
        // A card reader types the number and Enter within the half second; typing by
        // hand is wiped.
        if (params().CreditCard) {
            // The timer starts only on the first key and repeats. A reader's digits and Enter
            // within 500 ms search; slower hand typing is cleared 500 ms after its first key, and
            // again every half second until Enter stops the timer.
            if (!m_timer->isActive())
                m_timer->start();
        } else {
            m_timer->stop();
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TF_Consumption::Label43Click()
{
    // Opening the parameters needs the SystemParameters right; CheckRight is given the panel as
    // the parent for its message.
    if (widgets::CheckRight(data::session().SystemRights, data::rights::SystemParameters, this))
        widgets::openSystemParameters(this);
}

void TF_Consumption::Timer1Timer()
{
    ui->AdvEdit1->clear();
}

void TF_Consumption::SpeedButton2Click()
{
    const QString text = ui->AdvEdit1->text();
    // The picker's query is built before the count, and is used only when more than one member
    // matches.
    data::ListQuery matches = panel::search(text, params());
    QStringList first;
    {
        // The wait cursor's scope ends before any message or picker is shown.
        WaitCursor wait;
        if (!guarded(this, [&] { first = panel::firstMatches(text, params()); }))
            return;
    }
    const qsizetype found = first.size();
    QString chosen = first.value(0);
    // No match: a message, and focus back in the search edit.
    if (found == 0) {
        ui::message(QStringLiteral("没有查询到会员信息，请重新输入！"), kHint, ui::Icon::Information, this);
        ui->AdvEdit1->setFocus();
        return;
    }
    // Several matches: the picker drops down under the search button; closing it without a choice
    // changes nothing.
    if (found > 1) {
        const QPoint below = ui->SpeedButton2->mapToGlobal(QPoint(0, ui->SpeedButton2->height()));
        const std::optional<QString> picked = widgets::pickMember(matches, below, this);
        ui->AdvEdit1->setFocus();
        if (!picked)
            return;
        chosen = *picked;
    }
    guarded(this, [&] { OpenMember(chosen); });
    ui->AdvEdit1->setFocus();
}

void TF_Consumption::SpeedButton3Click()
{
    if (!widgets::CheckRight(data::session().ConsumeRights, data::rights::ConsumeAddMember, this))
        return;
    QString saved;
    // Opens the member just added, by the id the editor saved, trimmed.
    if (widgets::openMemberEditor(this, widgets::MemberEditorMode::Add, QString(), &saved))
        guarded(this, [&] { OpenMember(saved.trimmed()); });
}

void TF_Consumption::SpeedButton4Click()
{
    if (!widgets::CheckRight(data::session().ConsumeRights, data::rights::ConsumeModifyMember, this))
        return;
    // Any member shown may be edited, whatever its state.
    if (cardNo().isEmpty()) {
        ui::message(QStringLiteral("请先选择会员！"), kHint, ui::Icon::Information, this);
        ui->AdvEdit1->setFocus();
        return;
    }
    QString saved;
    if (widgets::openMemberEditor(this, widgets::MemberEditorMode::Modify, cardNo(), &saved))
        guarded(this, [&] { OpenMember(saved.trimmed().isEmpty() ? cardNo() : saved.trimmed()); });
}

void TF_Consumption::OpenMember(const QString &memberId)
{
    WaitCursor wait;
    const std::optional<panel::MemberRow> m = panel::member(memberId);
    // An unknown id leaves the panel as it was.
    if (!m)
        return;
    ui->Label2->setText(m->id);
    ui->Label4->setText(m->name);
    ui->Label6->setText(m->birthdayText);
    ui->Label8->setText(m->cardType);
    ui->Label10->setText(fen(m->points));
    ui->Label12->setText(yuan(m->balance));
    ui->Label14->setText(yuan(m->spent));
    static const QString states[] = {kUsable, QStringLiteral("禁用"), QStringLiteral("到期")};
    // A state outside 0 to 2 leaves Label16's earlier text, but m_memberState still takes it, so
    // memberUsable refuses that member.
    if (m->state >= 0 && m->state <= 2)
        ui->Label16->setText(states[m->state]);
    m_memberState = m->state;
    ui->Label18->setText(m->tel);
    ui->Label20->setText(m->address);
    ui->Label22->setText(m->endDate);
    ui->Memo3->setPlainText(m->remark);
    MemberSpent = m->spent;
    MemberPoints = m->points;
    BirthdayKind = m->birthdayKind;
    BirthdayText = m->birthday;
    MemberPassword = m->password;

    {
        // Plates load with signals blocked, so showCar runs once, below, for the first plate.
        const QSignalBlocker block(ui->AdvComboBox2);
        ui->AdvComboBox2->clear();
        ui->AdvComboBox2->addItems(panel::plates(m->id));
        ui->AdvComboBox2->setCurrentIndex(ui->AdvComboBox2->count() > 0 ? 0 : -1);
    }
    showCar();
    // Picks belong to the member that was shown and are dropped.
    m_packagePicks.clear();

    const int active = ui->PageControl1->currentIndex();
    // All member grids are closed; only the current tab reloads now, and the others reload when
    // their tab is next shown and found empty.
    for (widgets::DataGrid *g : {ui->DBGridEh1, ui->DBGridEh3, ui->DBGridEh4, ui->DBGridEh5, ui->DBGridEh6, ui->DBGridEh9})
        g->close();
    reloadTab(active);

    // Set after reloadTab, so here the member's arrears decide Button2, not the orders list's qk
    // total. The warning hides itself after 5 seconds.
    ui->Button2->setVisible(m->arrears > Money());
    if (m->arrears > Money()) {
        ui->MSNPopUp1->setText(QStringLiteral("该会员有欠款[") + m->arrears.toString(2) + QStringLiteral("]元，请即时回款！"));
        ui->MSNPopUp1->show();
        QTimer::singleShot(5000, ui->MSNPopUp1, &QWidget::hide);
    } else {
        ui->MSNPopUp1->hide();
    }
}

void TF_Consumption::showCar()
{
    // The label names follow the order of values below.
    static const char *const labels[] = {"Label29", "Label31", "Label33", "Label35", "Label37", "Label39", "Label41"};
    const QString plate = ui->AdvComboBox2->currentText();
    SaleCar c;
    // With no member or no plate, a blank SaleCar clears the car labels. A failed read returns and
    // leaves them as they were.
    if (!cardNo().isEmpty() && !plate.isEmpty() && !guarded(this, [&] { c = panel::car(cardNo(), plate); }))
        return;
    const QString values[] = {c.carType, c.engineNo, c.shelfNo, c.produced, c.mileage, c.insurance, c.censor};
    for (int i = 0; i < 7; ++i)
        findChild<QLabel *>(QString::fromLatin1(labels[i]))->setText(values[i]);
}

void TF_Consumption::reloadTab(int index)
{
    switch (index) {
    // WalkIns and Other load nothing here: the walk-in list loads through its query button.
    case Orders: Open_hyxf(); break;
    case Packages: Open_hytc(); break;
    case Payments: Open_hyqk(); break;
    case Points: Open_hyjf(); break;
    case Reminders: Open_hytx(); break;
    default: break;
    }
}

void TF_Consumption::tabChanged(int index)
{
    // Indexed by Tab. The walk-in and other pages have no grid, so switching to them loads
    // nothing.
    widgets::DataGrid *const grids[] = {ui->DBGridEh1, nullptr, ui->DBGridEh4, ui->DBGridEh5, ui->DBGridEh6,
                                        ui->DBGridEh9, nullptr};
    if (index >= 0 && index < 7 && grids[index] && grids[index]->isEmpty())
        guarded(this, [&] { reloadTab(index); });
}

void TF_Consumption::Open_hyxf()
{
    if (cardNo().isEmpty())
        return;
    {
        // Signals are blocked while the list opens, so orderChanged runs once, for the new current
        // row.
        const QSignalBlocker block(ui->DBGridEh1->view()->selectionModel());
        ui->DBGridEh1->open(panel::orders(cardNo()));
    }
    orderChanged();
    // The qk total is read only after the totals are ready.
    ui->DBGridEh1->model()->waitForTotals();
    ui->Button2->setVisible(!Money::fromText(ui->DBGridEh1->model()->totalOf(QStringLiteral("qk"))).isZero());
}

void TF_Consumption::orderChanged()
{
    const bool any = ui->DBGridEh1->currentRow() >= 0;
    // A held bill (id 0) can only be deleted; a stored bill can be voided or reprinted.
    const bool held = any && ui->DBGridEh1->currentText(QStringLiteral("id")).toInt() == 0;
    ui->Button21->setEnabled(held);
    ui->Button22->setEnabled(any && !held);
    ui->Button23->setEnabled(any && !held);
    if (!any) {
        ui->DBGridEh3->close();
        return;
    }
    const int id = ui->DBGridEh1->currentText(QStringLiteral("id")).toInt();
    const QString no = ui->DBGridEh1->currentText(QStringLiteral("DJ_ID"));
    // Lines are read by card, bill id and the DJ_ID order number.
    guarded(this, [&] { ui->DBGridEh3->open(panel::orderLines(cardNo(), id, no)); });
}

void TF_Consumption::Open_hytc()
{
    // The window's picks are overlaid on the member's package rows.
    if (!cardNo().isEmpty())
        ui->DBGridEh4->open(sale::packages(cardNo(), m_packagePicks.values().toVector()));
}

void TF_Consumption::Open_hyqk()
{
    if (!cardNo().isEmpty())
        ui->DBGridEh5->open(panel::payments(cardNo()));
}

void TF_Consumption::Open_hyjf()
{
    if (!cardNo().isEmpty())
        ui->DBGridEh6->open(panel::pointsLog(cardNo()));
}

void TF_Consumption::Open_hytx()
{
    if (cardNo().isEmpty())
        return;
    const data::SystemParameters &p = params();
    // The four reminder switches of the parameters decide which system reminders are listed as of
    // today.
    ui->DBGridEh9->open(panel::reminders(
        cardNo(), {p.MemberBirthday_Remind, p.MemberMaturity_Remind, p.MemberReturn_Remind, p.MemberNursing_Remind},
        QDate::currentDate()));
}

void TF_Consumption::ClearMember()
{
    ui->AdvEdit1->clear();
    for (QLabel *l : {ui->Label2, ui->Label4, ui->Label6, ui->Label8, ui->Label10, ui->Label12, ui->Label14,
                      ui->Label16, ui->Label18, ui->Label20, ui->Label22, ui->Label29, ui->Label31, ui->Label33,
                      ui->Label35, ui->Label37, ui->Label39, ui->Label41})
        l->clear();
    {
        const QSignalBlocker block(ui->AdvComboBox2);
        ui->AdvComboBox2->clear();
    }
    ui->Memo3->clear();
    MemberSpent = Money();
    MemberPoints = 0;
    // A birthday kind birthdayIsToday never matches.
    BirthdayKind = 3;
    BirthdayText.clear();
    MemberPassword.clear();
    // -1 matches no MemberState, so memberUsable refuses until a member is opened.
    m_memberState = -1;
    m_packagePicks.clear();
    for (widgets::DataGrid *g : {ui->DBGridEh1, ui->DBGridEh3, ui->DBGridEh4, ui->DBGridEh5, ui->DBGridEh6, ui->DBGridEh9})
        g->close();
    ui->MSNPopUp1->hide();
}

void TF_Consumption::showStartState()
{
    // The panel's first state: orders tab, search prompt text from the parameters, both walk-in
    // dates at today, and no member.
    ui->PageControl1->setCurrentIndex(Orders);
    ui->Label43->setText(data::memberPrompt(params()).text);
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
    ClearMember();
}

bool TF_Consumption::memberUsable()
{
    if (cardNo().isEmpty()) {
        ui::message(QStringLiteral("请先选择会员！"), kHint, ui::Icon::Information, this);
        ui->AdvEdit1->setFocus();
        return false;
    }
    // Disabled and expired members are refused, as is any state other than Usable.
    if (m_memberState != Usable) {
        ui::message(QStringLiteral("该会员已被禁用或到期，请重新选择！"), kHint, ui::Icon::Information, this);
        ui->AdvEdit1->setFocus();
        return false;
    }
    return true;
}

void TF_Consumption::SaleClick()
{
    if (!widgets::CheckRight(data::session().ConsumeRights, data::rights::ConsumeAddSale, this) || !memberUsable())
        return;
    // A member with a password must enter it before the sale window opens.
    if (!MemberPassword.isEmpty() && !widgets::askMemberPassword(MemberPassword, this))
        return;
    const QString member = cardNo();
    TF_Consumption_Hyxf w(this);
    Money balance;
    // ready is false when any setup step fails; restoreHeldBill then never runs, because of the &&
    // below.
    bool ready = guarded(this, [&] {
        w.start(false);
        balance = data::dm()->GetMemberKnje(member);
        // The balance as it stands now, not the panel's figure of some time ago.
        w.setMember(member, ui->Label4->text(), ui->Label8->text(), yuan(balance), ui->Label18->text(), balance,
                    ui->AdvComboBox2->currentText());
        w.BirthdayKind = BirthdayKind;
        w.BirthdayText = BirthdayText;
        w.Car = panel::car(member, ui->AdvComboBox2->currentText());
    });
    ready = ready && w.restoreHeldBill();
    if (!ready)
        return;
    if (ui::execModal(&w) != QDialog::Accepted)
        return;
    // With MemberClear set, the panel is cleared after the sale instead of reloading its lists.
    if (params().MemberClear) {
        ClearMember();
        return;
    }
    reloadLists();
    // Figures are read again only when the window settled a sale.
    if (w.settled())
        guarded(this, [&] { readFigures(); });
}

void TF_Consumption::readFigures()
{
    // Read, not worked out from what this desk did: another desk may have sold to or topped
    // up the same card since the panel last read it.
    const std::optional<panel::MemberRow> m = panel::member(cardNo());
    // A member no longer found leaves the figures as shown.
    if (!m)
        return;
    MemberSpent = m->spent;
    MemberPoints = m->points;
    ui->Label10->setText(fen(m->points));
    ui->Label12->setText(yuan(m->balance));
    ui->Label14->setText(yuan(m->spent));
}

void TF_Consumption::pointsClick(bool add)
{
    // Add and deduct points need different rights.
    const int right = add ? data::rights::ConsumeAddPoints : data::rights::ConsumeDeductPoints;
    if (!widgets::CheckRight(data::session().ConsumeRights, right, this) || !memberUsable())
        return;
    widgets::PointsRequest r;
    r.add = add;
    r.cardNo = cardNo();
    r.name = ui->Label4->text();
    r.spentText = ui->Label14->text();
    r.pointsText = ui->Label10->text();
    r.points = MemberPoints;
    const std::optional<qint64> entered = widgets::openPointsWindow(r, this);
    // A cancel returns nullopt; otherwise the figures and the points log are read again, and the
    // entered value itself is not used here.
    if (!entered)
        return;
    guarded(this, [&] {
        readFigures();
        Open_hyjf();
    });
}

void TF_Consumption::moneyClick(int action)
{
    using widgets::MoneyAction;
    const auto a = MoneyAction(action);
    // Each action maps to its own right; any other action falls back to the repayment right.
    const int right = a == MoneyAction::TopUp            ? data::rights::ConsumeTopUp
                      : a == MoneyAction::CardRefund      ? data::rights::ConsumeCardRefund
                      : a == MoneyAction::PackagePurchase ? data::rights::ConsumePackagePurchase
                      : a == MoneyAction::PackageRefund   ? data::rights::ConsumePackageRefund
                                                          : data::rights::ConsumeRepayment;
    if (!widgets::CheckRight(data::session().ConsumeRights, right, this) || !memberUsable())
        return;
    // A zero debt: only a repayment carries a debt.
    openMoney(a, Money());
}

void TF_Consumption::repayClick(bool fromOrders)
{
    if (!widgets::CheckRight(data::session().ConsumeRights, data::rights::ConsumeRepayment, this) || !memberUsable())
        return;
    // Repay from the orders list or from the payments list; each uses its own grid's qk total as
    // the debt.
    widgets::DataGrid *g = fromOrders ? ui->DBGridEh1 : ui->DBGridEh5;
    if (g->isEmpty())
        return;
    g->model()->waitForTotals();
    const Money debt = Money::fromText(g->model()->totalOf(QStringLiteral("qk")));
    // A total of 0 refuses the repayment before the window opens.
    if (debt.isZero()) {
        ui::message(QStringLiteral("该会员没有欠款不能回款！"), ui::InfoCaption, ui::Icon::Information, this);
        return;
    }
    openMoney(widgets::MoneyAction::Repayment, debt);
}

void TF_Consumption::openMoney(widgets::MoneyAction action, Money debt)
{
    using widgets::MoneyAction;
    widgets::MoneyRequest r;
    r.action = action;
    r.cardNo = cardNo();
    r.name = ui->Label4->text();
    r.cardType = ui->Label8->text();
    r.phone = ui->Label18->text();
    r.spent = MemberSpent;
    r.points = MemberPoints;
    r.debt = debt;
    r.birthdayKind = BirthdayKind;
    r.birthdayText = BirthdayText;
    // The balance is read when the window opens, not taken from Label12.
    if (!guarded(this, [&] { r.balance = data::dm()->GetMemberKnje(r.cardNo); }))
        return;
    if (!widgets::openMoneyWindow(r, this))
        return;
    // The lists and the figures as the window's save left them.
    guarded(this, [&] {
        readFigures();
        // Each action reloads the lists it changes. The payments list is also reloaded when
        // already loaded or when its tab is showing.
        if (action == MoneyAction::Repayment)
            Open_hyxf();
        if (action == MoneyAction::PackagePurchase || action == MoneyAction::PackageRefund)
            Open_hytc();
        if (action == MoneyAction::Repayment || !ui->DBGridEh5->isEmpty() ||
            ui->PageControl1->currentIndex() == Payments)
            Open_hyqk();
    });
}

void TF_Consumption::exportPayments()
{
    widgets::DataGrid &g = *ui->DBGridEh5;
    if (g.isEmpty())
        return;
    const QString name = ui::saveFileName(this, QStringLiteral("导出"), widgets::proposedExportName(QStringLiteral("会员交费记录")),
                                          QStringLiteral("Excel 文件 (*.xlsx)"));
    if (name.isEmpty())
        return;
    QString error;
    // withXlsxExtension makes sure the chosen name ends in the Excel extension. A failed export
    // shows its error text.
    if (!widgets::exportGridXlsx(g, widgets::withXlsxExtension(name), &error)) {
        ui::message(error, ui::InfoCaption, ui::Icon::Warning, this);
        return;
    }
    ui::message(QStringLiteral("导出成功！"), ui::InfoCaption, ui::Icon::Information, this);
}

widgets::RemindSetMember TF_Consumption::reminderMember() const
{
    widgets::RemindSetMember m;
    m.cardNo = cardNo();
    m.name = ui->Label4->text();
    m.points = MemberPoints;
    QString balance = ui->Label12->text();
    // Label12 holds yuan()'s text; a trailing 元 is removed before parsing, so "120.50元" gives
    // 120.50.
    balance.chop(balance.endsWith(QStringLiteral("元")) ? 1 : 0);
    m.balance = Money::fromText(balance);
    return m;
}

void TF_Consumption::addReminder()
{
    if (!widgets::CheckRight(data::session().ConsumeRights, data::rights::ConsumeReminders, this) || !memberUsable())
        return;
    if (widgets::openRemindSet(this, reminderMember(), 0))
        guarded(this, [&] { Open_hytx(); });
}

std::optional<int> TF_Consumption::customReminder(const QString &systemRefusal)
{
    // The right is checked before the row.
    if (!widgets::CheckRight(data::session().ConsumeRights, data::rights::ConsumeReminders, this))
        return std::nullopt;
    widgets::DataGrid *g = ui->DBGridEh9;
    if (g->isEmpty() || g->currentRow() < 0)
        return std::nullopt;
    const int id = g->currentText(QStringLiteral("id")).toInt();
    // Birthdays, expiry, insurance and review come from the member's own data.
    if (id == 0) {
        ui::message(systemRefusal, kHint, ui::Icon::Information, this);
        return std::nullopt;
    }
    return id;
}

void TF_Consumption::modifyReminder()
{
    const std::optional<int> id = customReminder(QStringLiteral("该提醒为系统提醒，不能修改！"));
    if (id && widgets::openRemindSet(this, reminderMember(), *id))
        guarded(this, [&] { Open_hytx(); });
}

void TF_Consumption::deleteReminder()
{
    const std::optional<int> id = customReminder(QStringLiteral("该提醒为系统提醒，不能删除！"));
    // The question defaults to no.
    if (!id || !ui::ask(QStringLiteral("是否要删除当前记录?"), kHint, false, this))
        return;
    if (widgets::runSave([&](data::Tx &) { panel::deleteReminder(*id); }, this))
        guarded(this, [&] { Open_hytx(); });
}

void TF_Consumption::saveRemark()
{
    const QString member = cardNo().trimmed();
    if (member.isEmpty())
        return;
    const QString text = ui->Memo3->toPlainText();
    // The success message shows only when the save succeeded.
    if (widgets::runSave([&](data::Tx &) { panel::saveRemark(member, text); }, this))
        ui::message(QStringLiteral("保存成功！"), kHint, ui::Icon::Information, this);
}

void TF_Consumption::PackageClick()
{
    if (!widgets::CheckRight(data::session().ConsumeRights, data::rights::ConsumeAddSale, this) || !memberUsable())
        return;
    widgets::DataGrid *g = ui->DBGridEh4;
    if (g->isEmpty() || g->currentRow() < 0) {
        ui::message(QStringLiteral("该会员没有可用的服务项目！"), kHint, ui::Icon::Information, this);
        ui->AdvEdit1->setFocus();
        return;
    }
    if (!MemberPassword.isEmpty() && !widgets::askMemberPassword(MemberPassword, this))
        return;
    const int id = g->currentText(QStringLiteral("id")).toInt();
    const int kind = g->currentText(QStringLiteral("Package_LX")).toInt();
    const QString code = g->currentText(QStringLiteral("s_id"));
    const QString name = g->currentText(QStringLiteral("s_name"));
    const Money price = Money::fromText(g->currentText(QStringLiteral("Package_DJ")));
    const int left = g->currentText(QStringLiteral("Package_SYCS")).toInt();
    std::optional<PackagePick> pick;
    // Product rows open the product pick window, which is given the row's uses left in two places.
    // Service rows open the service window, whose count starts at this row's earlier pick, or 1.
    // Any other kind opens nothing.
    if (kind == data::kindCode(data::PackageLineKind::Product)) {
        TF_Consumption_tccp w(this);
        w.setPackage(id, code, name, price, left, left);
        if (ui::execModal(&w) == QDialog::Accepted)
            pick = w.pick();
    } else if (kind == data::kindCode(data::PackageLineKind::Service)) {
        const int count = m_packagePicks.contains(id) ? m_packagePicks.value(id).used : 1;
        TF_Consumption_xftc w(this);
        w.setPackage(id, code, name, price, left, count);
        // prepare must succeed before the window is shown.
        if (w.prepare() && ui::execModal(&w) == QDialog::Accepted)
            pick = w.pick();
    }
    if (!pick)
        return;
    // The pick replaces any earlier pick of the row. The list is then reloaded to show it, and the
    // row is found again by id.
    m_packagePicks.insert(id, *pick);
    guarded(this, [&] {
        Open_hytc();
        ui->DBGridEh4->locate(QStringLiteral("id"), QString::number(id));
    });
    // Each accepted pick goes on at once to the save question.
    PackageSaveClick();
}

void TF_Consumption::PackageSaveClick()
{
    if (!memberUsable())
        return;
    if (ui->DBGridEh4->isEmpty()) {
        ui::message(QStringLiteral("该会员没有可用的服务项目！"), kHint, ui::Icon::Information, this);
        ui->AdvEdit1->setFocus();
        return;
    }
    // With no picks there is nothing to check out.
    if (m_packagePicks.isEmpty()) {
        ui::message(NoPick, kHint, ui::Icon::Information, this);
        return;
    }
    if (!ui::ask(QStringLiteral("确定要保存消费吗?"), kHint, false, this))
        return;
    CheckoutInput in;
    in.packageUse = true;
    in.memberId = cardNo();
    in.picks = m_packagePicks.values().toVector();
    // Selling below stock follows the Stock parameter; without a data module it is not allowed.
    in.allowBelowStock = data::dm() && data::dm()->SystemParams.Stock;
    CheckoutResult r;
    bool saved = false;
    {
        WaitCursor wait;
        saved = widgets::runSave([&](data::Tx &tx) { r = checkout(tx, in); }, this);
    }
    if (!saved)
        return;
    // Picks are cleared only after the checkout commits; a refused or failed save keeps them for
    // another try.
    m_packagePicks.clear();
    guarded(this, [&] {
        readFigures(); // the receipt prints them
        if (!ui->DBGridEh1->isEmpty())
            Open_hyxf();
        Open_hytc();
    });
    // The receipt (kind 6) prints only when printing after kind 6 is set. preview opens the
    // template's preview instead of printing.
    if (!settings::read(settings::printAfter(6)))
        return;
    guarded(this, [&] {
        SaleReceipt rc;
        rc.kind = SaleReceipt::PackageUseBill;
        rc.cardNo = cardNo();
        rc.name = ui->Label4->text();
        rc.cardType = ui->Label8->text();
        rc.phone = ui->Label18->text();
        rc.car = panel::car(cardNo(), ui->AdvComboBox2->currentText());
        rc.balanceText = ui->Label12->text();
        rc.pointsText = ui->Label10->text();
        // Package uses are read back by the order number the checkout returned.
        rc.packageUses = readPackageUses(r.orderNo);
        printSaleReceipt(rc, this, true);
    });
}

void TF_Consumption::reloadHeld()
{
    guarded(this, [&] { Open_hyxf(); });
}

void TF_Consumption::DeleteHeldClick()
{
    // Only the held row, the one whose id is 0, can be deleted.
    if (ui->DBGridEh1->isEmpty() || ui->DBGridEh1->currentText(QStringLiteral("id")).toInt() != 0)
        return;
    if (!ui::ask(QStringLiteral("确定要删除该单据吗?"), kHint, false, this))
        return;
    const QString member = cardNo();
    // Removes the member's held bill inside a save, then reloads the orders list.
    if (widgets::runSave([&](data::Tx &tx) { held::remove(tx, member); }, this))
        reloadHeld();
}

std::optional<int> TF_Consumption::billToVoid(widgets::DataGrid *g)
{
    if (!widgets::CheckRight(data::session().ConsumeRights, data::rights::ConsumeVoidBill, this))
        return std::nullopt;
    // Needs a stored bill: a row whose id is nonzero.
    if (g->isEmpty() || g->currentRow() < 0 || g->currentText(QStringLiteral("id")).toInt() == 0)
        return std::nullopt;
    // A bill of another branch is refused.
    if (g->currentText(QStringLiteral("Chain_ID")) != data::session().CurrentChainID) {
        ui::message(voids::OtherBranch, kHint, ui::Icon::Information, this);
        return std::nullopt;
    }
    return g->currentText(QStringLiteral("id")).toInt();
}

bool TF_Consumption::saveVoid(int id, bool walkIn, voids::Reversal &r)
{
    const data::SaveOutcome o = data::saveInTransaction([&](data::Tx &tx) { r = voids::voidBill(tx, id, walkIn); });
    // showOutcome is true when the void committed. Otherwise, a refusal for AlreadyDone reloads
    // the list the bill came from.
    if (widgets::showOutcome(o, this))
        return true;
    // Voided meanwhile at another desk: the list shows it so.
    if (o.refusedFor(data::SaveRefused::Reason::AlreadyDone)) {
        if (walkIn)
            WalkInQueryClick();
        else
            reloadHeld();
    }
    return false;
}

void TF_Consumption::VoidClick()
{
    const std::optional<int> bill = billToVoid(ui->DBGridEh1);
    if (!bill)
        return;
    const int id = *bill;
    // A repaid bill is refused before the question; the save checks again under its lock.
    QString repaid;
    // A failed check stops the void. A nonempty text is the refusal to show, and an empty one lets
    // the void go on.
    if (!guarded(this, [&] { repaid = voids::repaidRefusal(id); }))
        return;
    if (!repaid.isEmpty()) {
        ui::message(repaid, kHint, ui::Icon::Information, this);
        return;
    }
    if (!ui::ask(QStringLiteral("确定要作废本单据吗?"), kHint, false, this))
        return;
    voids::Reversal r;
    if (!saveVoid(id, false, r))
        return;
    // The figures change once the void is committed.
    guarded(this, [&] { readFigures(); });
    reloadLists();
}

void TF_Consumption::reloadLists()
{
    guarded(this, [&] {
        // The orders list always reloads; the other lists reload only when already loaded.
        Open_hyxf();
        if (!ui->DBGridEh4->isEmpty())
            Open_hytc();
        if (!ui->DBGridEh5->isEmpty())
            Open_hyqk();
        if (!ui->DBGridEh6->isEmpty())
            Open_hyjf();
    });
}

void TF_Consumption::ReprintClick()
{
    reprint(false);
}

void TF_Consumption::WalkInReprintClick()
{
    reprint(true);
}

void TF_Consumption::reprint(bool walkIn)
{
    widgets::DataGrid *g = walkIn ? ui->DBGridEh7 : ui->DBGridEh1;
    // A held bill (id 0) or an empty list has no receipt to reprint.
    if (g->isEmpty() || g->currentRow() < 0 || g->currentText(QStringLiteral("id")).toInt() == 0)
        return;
    guarded(this, [&] {
        SaleReceipt rc;
        rc.kind = SaleReceipt::Reprint;
        rc.walkIn = walkIn;
        // A walk-in prints "无" as the card number, with the name and phone from its row. A member
        // bill prints the panel's labels and current car.
        rc.cardNo = walkIn ? QStringLiteral("无") : cardNo();
        rc.name = walkIn ? g->currentText(QStringLiteral("Temp_M_Name")) : ui->Label4->text();
        rc.cardType = walkIn ? QString() : ui->Label8->text();
        rc.phone = walkIn ? g->currentText(QStringLiteral("Temp_M_Tel")) : ui->Label18->text();
        if (!walkIn) {
            rc.car = panel::car(cardNo(), ui->AdvComboBox2->currentText());
            rc.balanceText = ui->Label12->text();
            rc.pointsText = ui->Label10->text();
        }
        const QString order = g->currentText(QStringLiteral("DJ_ID"));
        rc.total = Money::fromText(g->currentText(QStringLiteral("YS")));
        // due is the bill's YS, so arrears come to YS − SS − YH: 100 − 80 − 10 gives 10.
        rc.due = rc.total;
        rc.received = Money::fromText(g->currentText(QStringLiteral("SS")));
        rc.discount = Money::fromText(g->currentText(QStringLiteral("YH")));
        rc.cash = Money::fromText(g->currentText(QStringLiteral("xj")));
        rc.card = Money::fromText(g->currentText(QStringLiteral("czk")));
        rc.credit = Money::fromText(g->currentText(QStringLiteral("xyk")));
        rc.voucher = Money::fromText(g->currentText(QStringLiteral("djq")));
        rc.points = g->currentText(QStringLiteral("Consumption_Integral")).toLongLong();
        rc.remark = g->currentText(QStringLiteral("NR"));
        rc.operatorName = g->currentText(QStringLiteral("U_Name"));
        // Kinds 1 and 2 are the service and product lines of the stored order.
        rc.services = readOrderLines(order, 1);
        rc.products = readOrderLines(order, 2);
        rc.packageUses = readPackageUses(order);
        printSaleReceipt(rc, this);
    });
}

void TF_Consumption::WalkInSaleClick()
{
    if (!widgets::CheckRight(data::session().ConsumeRights, data::rights::ConsumeAddSale, this))
        return;
    TF_Consumption_Hyxf w(this);
    // A failed start opens nothing. The window is set as a walk-in after start, and the list is
    // queried again only when it is accepted.
    if (!guarded(this, [&] { w.start(); }))
        return;
    w.setWalkIn();
    if (ui::execModal(&w) == QDialog::Accepted)
        WalkInQueryClick();
}

void TF_Consumption::WalkInQueryClick()
{
    WaitCursor wait;
    const QDate from = ui->DateTimePicker1->date(), to = ui->DateTimePicker2->date();
    if (guarded(this, [&] {
            // Signals are blocked while the list opens; walkInChanged then runs once, and only
            // when the query succeeded.
            const QSignalBlocker block(ui->DBGridEh7->view()->selectionModel());
            ui->DBGridEh7->open(panel::walkIns(from, to));
        }))
        walkInChanged();
}

void TF_Consumption::walkInChanged()
{
    // No current row closes the lines grid.
    if (ui->DBGridEh7->currentRow() < 0) {
        ui->DBGridEh8->close();
        return;
    }
    const QString order = ui->DBGridEh7->currentText(QStringLiteral("DJ_ID"));
    // Walk-in lines are opened with "无" as the card and -1 as the id, matched by the order number.
    guarded(this, [&] { ui->DBGridEh8->open(panel::orderLines(QStringLiteral("无"), -1, order)); });
}

void TF_Consumption::WalkInVoidClick()
{
    const std::optional<int> id = billToVoid(ui->DBGridEh7);
    // The question defaults to no. After a committed void the walk-in list is queried again.
    if (!id || !ui::ask(QStringLiteral("确定要作废本单据吗?"), kHint, false, this))
        return;
    voids::Reversal r;
    if (saveVoid(*id, true, r))
        WalkInQueryClick();
}

} // namespace kv::pos
