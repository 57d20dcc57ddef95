/*
 * The member list window, built on ListWindow. The constructor sets up three grids, the "other"
 * menu and the grid's context menu, and a state filter menu. It then runs an initial search for
 * usable members. Searches combine the state, the card type filter and the search text into
 * store::searchQuery and show the result through showMembers. That call also reloads the packages
 * and cars pane when it is visible. The change-card, loss and lift actions check the member
 * rights, run a dialog or a transaction, and then reopen the list on the same Member_ID.
 */
#include "members/TF_Member_Basic.h"
#include "members/TF_M_InputMerber_New.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "members/MemberCardStore.h"
#include "members/TF_M_Change.h"
#include "members/TF_M_Query.h"
#include "members/TF_Member_Basic_Add.h"
#include "members/TF_Member_Type.h"
#include "ui_TF_Member_Basic.h"
#include "util/Dialogs.h"
#include "util/Money.h"
#include "widgets/DataGrid.h"
#include "widgets/DataModuleUi.h"
#include "widgets/RunSave.h"
#include "widgets/TF_Popedom.h"
#include "widgets/WaitCursor.h"
#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

namespace kv::members {

using data::GridColumn;
using store::States;

namespace {
// The rights positions used in this file are: 1 add, 2 edit, 3 delete, 4 print, 5 export, 7 change
// card, and 11 for both reporting and lifting a loss.
bool allowed(int position, QWidget *parent)
{
    return widgets::CheckRight(data::session().MemberRights, position, parent);
}
} // namespace

TF_Member_Basic::TF_Member_Basic(QWidget *parent)
    : widgets::ListWindow(QStringLiteral("F_Member_Basic"), QStringLiteral("会员信息"), parent),
      ui(std::make_unique<Ui::TF_Member_Basic>())
{
    // The generated form is placed on a separate body widget, and ListWindow hosts it with
    // setBody.
    auto *body = new QWidget(this);
    ui->setupUi(body);
    setBody(body);
    setPrintTitle(QStringLiteral("会员信息表"));
    setKeysText(QStringLiteral("F2-增加项目 F3-修改项目 F4-删除项目 F5-打印 F6-导出 F7-导入 Esc-退出"));

    // The main grid's column keys are the field names that current() and figures() read from the
    // current row.
    grid()->setColumns({
        {QStringLiteral("Member_ID"), QStringLiteral("会员卡号"), GridColumn::Text, 90},
        {QStringLiteral("Member_Name"), QStringLiteral("车主姓名"), GridColumn::Text, 80},
        {QStringLiteral("Member_Card_Type"), QStringLiteral("会员卡类型"), GridColumn::Text, 90},
        {QStringLiteral("Member_Money"), QStringLiteral("卡内余额"), GridColumn::Money, 80},
        {QStringLiteral("Member_xfje"), QStringLiteral("累计消费"), GridColumn::Money, 80},
        {QStringLiteral("Member_Integral"), QStringLiteral("会员积分"), GridColumn::Points, 70},
        {QStringLiteral("zcs"), QStringLiteral("剩余次数"), GridColumn::Number, 70},
        {QStringLiteral("Member_csrq"), QStringLiteral("车主生日"), GridColumn::Text, 90},
        {QStringLiteral("Member_Tel"), QStringLiteral("联系电话"), GridColumn::Text, 100},
        {QStringLiteral("Member_Add"), QStringLiteral("联系地址"), GridColumn::Text, 140},
        {QStringLiteral("Member_Skin"), QStringLiteral("车牌号码"), GridColumn::Text, 100},
        {QStringLiteral("Member_EndDate"), QStringLiteral("到期日期"), GridColumn::Text, 90},
        {QStringLiteral("Member_JoinDate"), QStringLiteral("加入日期"), GridColumn::Text, 120},
        {QStringLiteral("Member_zt_bz"), QStringLiteral("会员状态"), GridColumn::Text, 70},
        {QStringLiteral("Chain_Name"), QStringLiteral("所属分店"), GridColumn::Text, 100, false},
        {QStringLiteral("jsr_name"), QStringLiteral("介绍人"), GridColumn::Text, 80},
        {QStringLiteral("Member_bz"), QStringLiteral("备注"), GridColumn::Text, 160},
    });
    ui->DBGridEh2->setColumns({
        {QStringLiteral("S_id"), QStringLiteral("项目编号"), GridColumn::Text, 80},
        {QStringLiteral("s_name"), QStringLiteral("项目名称"), GridColumn::Text, 140},
        {QStringLiteral("s_price"), QStringLiteral("原价"), GridColumn::Money, 70},
        {QStringLiteral("Package_SYCS"), QStringLiteral("可用次数/数量"), GridColumn::Number, 90},
        {QStringLiteral("Package_DJ"), QStringLiteral("优惠价"), GridColumn::Money, 70},
        {QStringLiteral("zje"), QStringLiteral("合计"), GridColumn::Money, 80},
        {QStringLiteral("Package_ZQ"), QStringLiteral("保养周期(月)"), GridColumn::Number, 90},
        {QStringLiteral("BZ"), QStringLiteral("备注"), GridColumn::Text, 140},
    });
    ui->DBGridEh3->setColumns({
        {QStringLiteral("M_CarNO"), QStringLiteral("车牌号码"), GridColumn::Text, 90},
        {QStringLiteral("CarType"), QStringLiteral("品牌车型"), GridColumn::Text, 110},
        {QStringLiteral("EngineNO"), QStringLiteral("发动机号"), GridColumn::Text, 100},
        {QStringLiteral("ShelfNO"), QStringLiteral("车架号码"), GridColumn::Text, 100},
        {QStringLiteral("ProduceDate"), QStringLiteral("生产年份"), GridColumn::Text, 90},
        {QStringLiteral("Mileage"), QStringLiteral("行驶里程"), GridColumn::Text, 80},
        {QStringLiteral("InsuranceDate"), QStringLiteral("保险到期"), GridColumn::Text, 90},
        {QStringLiteral("CensorDate"), QStringLiteral("年审到期"), GridColumn::Text, 90},
        {QStringLiteral("bz"), QStringLiteral("备注"), GridColumn::Text, 140},
    });

    // "其它" and the grid's own menu.
    m_other = new QMenu(this);
    m_other->setObjectName(QStringLiteral("PopupMenu2"));
    // addTo adds a named action bound to a slot and returns it, so the two package/car actions can
    // be kept for their check marks.
    auto addTo = [this](QMenu *menu, const char *name, const QString &text, void (TF_Member_Basic::*slot)()) {
        QAction *a = menu->addAction(text, this, slot);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // The toolbar's "other" menu repeats the card actions that are also added to the grid's
    // context menu below.
    addTo(m_other, "N20", QStringLiteral("会员换卡"), &TF_Member_Basic::N12Click);
    addTo(m_other, "N21", QStringLiteral("会员挂失"), &TF_Member_Basic::N16Click);
    addTo(m_other, "N22", QStringLiteral("会员解挂"), &TF_Member_Basic::N17Click);
    addTo(m_other, "N26", QStringLiteral("修改会员卡类型"), &TF_Member_Basic::N25Click);
    m_other->addSeparator();
    addTo(m_other, "N14", QStringLiteral("可用套餐"), &TF_Member_Basic::N9Click);
    addTo(m_other, "N13", QStringLiteral("所含车辆"), &TF_Member_Basic::N15Click);
    QMenu *grid1 = contextMenu();
    grid1->addSeparator();
    addTo(grid1, "N12", QStringLiteral("会员换卡"), &TF_Member_Basic::N12Click);
    addTo(grid1, "N16", QStringLiteral("会员挂失"), &TF_Member_Basic::N16Click);
    addTo(grid1, "N17", QStringLiteral("会员解挂"), &TF_Member_Basic::N17Click);
    addTo(grid1, "N25", QStringLiteral("修改会员卡类型"), &TF_Member_Basic::N25Click);
    m_gridPackages = addTo(grid1, "N9", QStringLiteral("可用套餐"), &TF_Member_Basic::N9Click);
    m_gridCars = addTo(grid1, "N15", QStringLiteral("所含车辆"), &TF_Member_Basic::N15Click);
    // Only the context menu's package and car actions are checkable; toggleDetails and hideDetails
    // keep both ticks equal to the pane's visibility.
    m_gridPackages->setCheckable(true);
    m_gridCars->setCheckable(true);
    // The menu opens just below the toolbar button.
    connect(ui->SpeedButton9, &QToolButton::clicked, this,
            [this] { m_other->popup(ui->SpeedButton9->mapToGlobal(QPoint(0, ui->SpeedButton9->height()))); });

    m_states = new QMenu(this);
    m_states->setObjectName(QStringLiteral("PopupMenu3"));
    // Every state entry runs the same search with a different store::States; the "查询" button
    // always uses Usable.
    const std::pair<const char *, States> states[] = {{"显示所有会员", States::All},
                                                      {"显示可用会员", States::Usable},
                                                      {"显示禁用会员", States::Disabled},
                                                      {"显示到期会员", States::Expired}};
    // The init-capture copies st into the lambda, because before C++20 a structured binding cannot
    // be captured directly.
    for (auto [text, st] : states)
        m_states->addAction(QString::fromUtf8(text), this, [this, st = st] { showStates(st); });
    // This menu opens at a fixed 54 pixels below the button's top, not at the button's height.
    connect(ui->SpeedButton11, &QToolButton::clicked, this,
            [this] { m_states->popup(ui->SpeedButton11->mapToGlobal(QPoint(0, 54))); });

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TF_Member_Basic::BitBtn1Click);
    connect(ui->AdvEdit2, &QLineEdit::returnPressed, this, &TF_Member_Basic::BitBtn1Click);
    connect(ui->SpeedButton8, &QToolButton::clicked, this, &TF_Member_Basic::hideDetails);
    connect(ui->SpeedButton10, &QToolButton::clicked, this, &TF_Member_Basic::hideDetails);
    // Moving to another row reloads the packages and cars only while the pane is open.
    connect(grid()->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!ui->PageControl1->isHidden())
            loadDetails();
    });
    // The label is used as a link: eventFilter turns a mouse release on it into the advanced
    // query.
    ui->Label3->installEventFilter(this);

    // If the card types cannot be read, the warning is shown and the filter keeps only "所有类型".
    try {
        ui->AdvComboBox1->addItem(QStringLiteral("所有类型"));
        ui->AdvComboBox1->addItems(cards::enabledCardTypes());
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
    }
    ui->AdvComboBox1->setCurrentIndex(0);
    // The filter is connected after its index is set to 0, so filling it does not start extra
    // searches; afterwards every change searches again.
    connect(ui->AdvComboBox1, &QComboBox::currentIndexChanged, this, &TF_Member_Basic::BitBtn1Click);
    BitBtn1Click();
    // The saved grid layout is restored after the first search has opened the query.
    restoreGridLayout();
    ui->AdvEdit2->setFocus();
}

TF_Member_Basic::~TF_Member_Basic() = default;

QString TF_Member_Basic::current(const char *field) const
{
    return grid()->currentText(QString::fromLatin1(field));
}

void TF_Member_Basic::search(States states)
{
    // Index 0 is "所有类型", which becomes an empty type, meaning no card type filter.
    const QString type = ui->AdvComboBox1->currentIndex() > 0 ? ui->AdvComboBox1->currentText() : QString();
    showMembers(store::searchQuery(states, type, ui->AdvEdit2->text()));
}

bool TF_Member_Basic::showMembers(const data::ListQuery &query)
{
    // The details are reloaded only when the query opened, so a failed query leaves the pane on
    // its last member.
    const bool shown = showQuery(query);
    if (shown && !ui->PageControl1->isHidden())
        loadDetails();
    return shown;
}

void TF_Member_Basic::BitBtn1Click()
{
    search(States::Usable);
}

void TF_Member_Basic::showStates(States states)
{
    search(states);
}

void TF_Member_Basic::addItem()
{
    if (!allowed(1, this))
        return;
    widgets::WaitCursor wait;
    TF_Member_Basic_Add dlg(this);
    // With the add dialog's save-and-continue option, each saved member is located in the list
    // while the dialog stays open.
    dlg.onSavedAndContinued = [this](const QString &id) { reopenAndLocate(QStringLiteral("Member_ID"), id); };
    const bool ready = dlg.prepare();
    // The wait cursor is restored before the modal dialog runs, and also when prepare fails.
    wait.restore();
    if (!ready)
        return;
    kv::ui::execModal(&dlg);
    // After the dialog closes, the list is reopened on the last saved member if at least one was
    // saved.
    if (dlg.savedCount() > 0)
        reopenAndLocate(QStringLiteral("Member_ID"), dlg.savedId());
}

void TF_Member_Basic::editItem()
{
    if (grid()->isEmpty() || !allowed(2, this))
        return;
    editCurrent([this] {
        TF_Member_Basic_Add dlg(this);
        dlg.setModify(current("Member_ID"));
        return dlg.prepare() && kv::ui::execModal(&dlg) == QDialog::Accepted;
    });
}

void TF_Member_Basic::deleteItem()
{
    if (grid()->isEmpty() || !allowed(3, this))
        return;
    // The id and name are read before deleteCurrent, because the transaction lambda runs inside it
    // and captures them by reference.
    const QString id = current("Member_ID");
    const QString name = current("Member_Name");
    deleteCurrent(QStringLiteral("是否要删除该会员信息吗?"), {}, [&](data::Tx &tx) { store::remove(tx, id, name); });
}

void TF_Member_Basic::printItems()
{
    if (!grid()->isEmpty() && allowed(4, this))
        ListWindow::printItems();
}

void TF_Member_Basic::exportItems()
{
    if (!grid()->isEmpty() && allowed(5, this))
        ListWindow::exportItems();
}

namespace {
// figures collects the current row's card figures for the change-card and card-type dialogs. The
// balance is parsed from its display text, and points that fail to parse count as 0.
cards::MemberFigures figures(const widgets::DataGrid &g)
{
    cards::MemberFigures m;
    m.id = g.currentText(QStringLiteral("Member_ID"));
    m.name = g.currentText(QStringLiteral("Member_Name"));
    m.cardType = g.currentText(QStringLiteral("Member_Card_Type"));
    m.balance = Money::fromText(g.currentText(QStringLiteral("Member_Money")));
    m.points = g.currentText(QStringLiteral("Member_Integral")).toLongLong();
    return m;
}
} // namespace

void TF_Member_Basic::N12Click()
{
    if (grid()->isEmpty() || !allowed(7, this))
        return;
    TF_M_Change dlg(this);
    dlg.fill(figures(*grid()));
    if (kv::ui::execModal(&dlg) == QDialog::Accepted)
        reopenAndLocate(QStringLiteral("Member_ID"), dlg.newMemberId());
}

void TF_Member_Basic::N16Click()
{
    if (grid()->isEmpty() || !allowed(11, this))
        return;
    const QString id = current("Member_ID");
    const QString name = current("Member_Name");
    // N16 refuses when Member_zt is "1", and N17 below requires it, so the two actions only apply
    // to opposite states.
    if (current("Member_zt").trimmed() == u"1") {
        kv::ui::message(QStringLiteral("该会员已被禁用，不能挂失！"), kv::ui::HintCaption, kv::ui::Icon::Information,
                        this);
        return;
    }
    if (!kv::ui::ask(QStringLiteral("确定要对该会员挂失吗?"), kv::ui::HintCaption, false, this))
        return;
    // After a successful transaction, the list reopens and stays on the same member; a failure was
    // already reported by runSave.
    if (widgets::runSave([&](data::Tx &tx) { store::reportLoss(tx, id, name); }, this))
        reopenAndLocate(QStringLiteral("Member_ID"), id);
}

void TF_Member_Basic::N17Click()
{
    if (grid()->isEmpty() || !allowed(11, this))
        return;
    const QString id = current("Member_ID");
    const QString name = current("Member_Name");
    if (current("Member_zt").trimmed() != u"1") {
        kv::ui::message(QStringLiteral("该会员未被挂失，不能解挂！"), kv::ui::HintCaption, kv::ui::Icon::Information,
                        this);
        return;
    }
    if (!kv::ui::ask(QStringLiteral("确定要对该会员解挂吗?"), kv::ui::HintCaption, false, this))
        return;
    if (widgets::runSave([&](data::Tx &tx) { store::liftLoss(tx, id, name); }, this))
        reopenAndLocate(QStringLiteral("Member_ID"), id);
}

void TF_Member_Basic::N25Click()
{
    // This action opens the card-type dialog, after its prepare succeeds, for the current member
    // and relocates that member by its unchanged id.
    if (grid()->isEmpty())
        return;
    TF_Member_Type dlg(this);
    if (!dlg.prepare())
        return;
    const cards::MemberFigures m = figures(*grid());
    dlg.fill(m);
    if (kv::ui::execModal(&dlg) == QDialog::Accepted)
        reopenAndLocate(QStringLiteral("Member_ID"), m.id);
}

void TF_Member_Basic::N9Click()
{
    toggleDetails(0);
}

void TF_Member_Basic::N15Click()
{
    toggleDetails(1);
}

void TF_Member_Basic::toggleDetails(int tab)
{
    // The same action that shows the pane hides it again, whichever of the two menu entries is
    // chosen.
    const bool show = ui->PageControl1->isHidden();
    ui->PageControl1->setVisible(show);
    m_gridPackages->setChecked(show);
    m_gridCars->setChecked(show);
    if (!show)
        return;
    ui->PageControl1->setCurrentIndex(tab);
    loadDetails();
}

void TF_Member_Basic::hideDetails()
{
    ui->PageControl1->setVisible(false);
    m_gridPackages->setChecked(false);
    m_gridCars->setChecked(false);
}

void TF_Member_Basic::loadDetails()
{
    // With an empty grid, the labels show an empty name and the queries run for an empty id.
    const QString id = grid()->isEmpty() ? QString() : current("Member_ID");
    const QString name = grid()->isEmpty() ? QString() : current("Member_Name");
    ui->Label1->setText(QStringLiteral("会员[") + name + QStringLiteral("]可用的服务项目或产品"));
    ui->Label2->setText(QStringLiteral("会员[") + name + QStringLiteral("]的车辆信息"));
    // Database errors are shown as a warning and not rethrown, so the list stays usable.
    try {
        ui->DBGridEh2->open(store::packagesQuery(id));
        ui->DBGridEh3->open(store::carsQuery(id));
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
    }
}

void TF_Member_Basic::Label3Click()
{
    TF_M_Query dlg(this);
    if (dlg.prepare() && kv::ui::execModal(&dlg) == QDialog::Accepted)
        showMembers(dlg.selection());
}

void TF_Member_Basic::keyPressEvent(QKeyEvent *e)
{
    // F12 without modifiers reads an IC card into the search box and searches if a card number was
    // read. The key is consumed in every case.
    if (e->key() == Qt::Key_F12 && e->modifiers() == Qt::NoModifier) {
        if (widgets::Read_IC(this, ui->AdvEdit2))
            BitBtn1Click();
        return;
    }
    ListWindow::keyPressEvent(e);
}

bool TF_Member_Basic::eventFilter(QObject *watched, QEvent *event)
{
    // Only a release on the enabled label opens the query, and that event is consumed.
    if (watched == ui->Label3 && event->type() == QEvent::MouseButtonRelease && ui->Label3->isEnabled()) {
        Label3Click();
        return true;
    }
    return ListWindow::eventFilter(watched, event);
}

void TF_Member_Basic::importItems()
{
    // After a successful import, the list is reopened so the new members appear.
    if (TF_M_InputMerber_New::openFromList(this))
        reopen();
}

} // namespace kv::members
