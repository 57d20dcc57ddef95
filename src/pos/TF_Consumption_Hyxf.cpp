/*
 * A modal sale window for one member or a walk-in. The operator searches services and products,
 * adds them as work lines stored in the database under the operator's name, ticks package uses,
 * picks a tender and saves. The opener calls start(), then setMember or setWalkIn, and may call
 * restoreHeldBill to take up the member's held bill, whose row ids are kept in m_heldIds. Every
 * line change reloads the grids and runs ComputeSalePoints for the totals and points. Button1Click
 * either holds the bill or settles it and commits checkout in one transaction; afterCommit then
 * sends the message and prints, and done() and the destructor clear the work lines and give back
 * an unsettled claim.
 */
#include "pos/TF_Consumption_Hyxf.h"
#include "data/Kinds.h"
#include "ui_TF_Consumption_Hyxf.h"
#include "pos/PosUi.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "devices/PoleDisplay.h"
#include "devices/SmsSend.h"
#include "pos/HeldBillStore.h"
#include "pos/TF_Consumption_tccp.h"
#include "pos/TF_Consumption_xfcp.h"
#include "pos/TF_Consumption_xfhl.h"
#include "pos/TF_Consumption_xftc.h"
#include "pos/TF_gz.h"
#include "pos/TF_xfsf.h"
#include "pos/TF_xjsf.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorBox.h"
#include "widgets/FloatingPanel.h"
#include "widgets/KeyPreview.h"
#include "widgets/QuietTabs.h"
#include "widgets/RunSave.h"
#include <QGuiApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QTableView>

namespace kv::pos {

using widgets::GridColumn;

namespace {

// kHint captions every prompt here. kWalkIn fills the card number and card type labels of a
// walk-in, and ComputeSalePoints compares Label2 with it to skip points.
const QString kHint = ui::HintCaption;
const QString kWalkIn = QStringLiteral("无");

// The operator's name keys every work line, sum and held bill read or written here.
QString op()
{
    return data::session().CurrentUser;
}

} // namespace

TF_Consumption_Hyxf::TF_Consumption_Hyxf(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_Consumption_Hyxf>())
{
    ui->setupUi(this);
    // Home opens the cash drawer also from the search fields, which take Home themselves.
    (new widgets::KeyPreview(this))->add(Qt::Key_Home, [] {
        if (data::dm())
            data::dm()->OpenQX();
    });
    // The services grid's columns. The products grid copies this list and edits entries by
    // position, so its order matters below.
    const QVector<GridColumn> services{
        {QStringLiteral("t_id"), QStringLiteral("项目编号")},
        {QStringLiteral("s_name"), QStringLiteral("项目名称"), GridColumn::Text, 140},
        {QStringLiteral("S_Price"), QStringLiteral("原价"), GridColumn::Money},
        {QStringLiteral("sl"), QStringLiteral("消费次数"), GridColumn::Number, 70, true, true},
        {QStringLiteral("dj"), QStringLiteral("优惠价"), GridColumn::Money},
        {QStringLiteral("zje"), QStringLiteral("合计"), GridColumn::Money, 90, true, true},
        {QStringLiteral("tcbz"), QStringLiteral("服务员工"), GridColumn::Text, 140},
        // Fixed points and the amount that earns them: summed for the points rule, never shown.
        {QStringLiteral("zjf"), QStringLiteral("zjf"), GridColumn::Points, 60, false, true, false},
        {QStringLiteral("tje"), QStringLiteral("tje"), GridColumn::Money, 60, false, true, false},
    };
    ui->DBGridEh2->setColumns(services);
    // Indexes 0, 1, 2, 3 and 6 are the code, name, list price, count and staff columns of the list
    // above; reordering that list changes what these lines edit.
    QVector<GridColumn> products = services;
    products[0].caption = QStringLiteral("产品编号");
    products[1] = {QStringLiteral("p_name"), QStringLiteral("产品名称"), GridColumn::Text, 140};
    products[2].field = QStringLiteral("P_S_Price");
    products[3].caption = QStringLiteral("消费数量");
    products[6].caption = QStringLiteral("销售员工");
    ui->DBGridEh1->setColumns(products);
    ui->DBGridEh3->setColumns({{QStringLiteral("S_ID"), QStringLiteral("项目编号")},
                               {QStringLiteral("S_Name"), QStringLiteral("项目名称"), GridColumn::Text, 160},
                               {QStringLiteral("lb"), QStringLiteral("所属类别")},
                               {QStringLiteral("S_Price"), QStringLiteral("单价"), GridColumn::Money}});
    ui->DBGridEh5->setColumns({{QStringLiteral("P_ID"), QStringLiteral("产品编号")},
                               {QStringLiteral("P_Name"), QStringLiteral("产品名称"), GridColumn::Text, 160},
                               {QStringLiteral("lb"), QStringLiteral("所属类别")},
                               {QStringLiteral("P_S_Price"), QStringLiteral("单价"), GridColumn::Money},
                               {QStringLiteral("P_SL"), QStringLiteral("库存数量"), GridColumn::Number}});
    // The package grid, whose tick column is made clickable below. editPackage also reads id and
    // Package_LX, which are not among these columns.
    ui->DBGridEh4->setColumns({{QStringLiteral("xzzt"), QStringLiteral("选择"), GridColumn::Check, 40},
                               {QStringLiteral("s_id"), QStringLiteral("项目编号")},
                               {QStringLiteral("s_name"), QStringLiteral("项目名称"), GridColumn::Text, 140},
                               {QStringLiteral("s_price"), QStringLiteral("原价"), GridColumn::Money},
                               {QStringLiteral("Package_DJ"), QStringLiteral("优惠价"), GridColumn::Money},
                               {QStringLiteral("Package_SYCS"), QStringLiteral("可用次数"), GridColumn::Number, 70,
                                true, true},
                               {QStringLiteral("Package_XFCS"), QStringLiteral("消费次数"), GridColumn::Number, 70,
                                true, true}});
    // The pickers are placed over the top of their lines, and a picker shown or a count
    // arriving repaints only itself, not the whole page.
    widgets::floatOver(ui->Panel2, ui->DBGridEh2);
    widgets::floatOver(ui->Panel4, ui->DBGridEh1);
    widgets::quietTabs(ui->PageControl1);
    // The pickers stay hidden until a search succeeds. Tab 3 is hidden here and only setWalkIn
    // shows it.
    ui->Panel2->hide();
    ui->Panel4->hide();
    ui->PageControl1->setCurrentIndex(0);
    ui->PageControl1->setTabVisible(3, false);
    // Whole points from 0: taking points off is the points window's, under its own right.
    ui->AdvEdit3->setValidator(new QIntValidator(0, 1000000000, ui->AdvEdit3));

    // Enter in a search box and its button run the same search.
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, this, &TF_Consumption_Hyxf::SpeedButton1Click);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TF_Consumption_Hyxf::SpeedButton1Click);
    connect(ui->AdvEdit2, &QLineEdit::returnPressed, this, &TF_Consumption_Hyxf::SpeedButton2Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TF_Consumption_Hyxf::SpeedButton2Click);
    // A picker's button and an activated picker row both add the chosen item.
    connect(ui->Button5, &QPushButton::clicked, this, [this] { chooseItem(sale::Service); });
    connect(ui->DBGridEh3, &widgets::DataGrid::rowActivated, this, [this] { chooseItem(sale::Service); });
    connect(ui->Button9, &QPushButton::clicked, this, [this] { chooseItem(sale::Product); });
    connect(ui->DBGridEh5, &widgets::DataGrid::rowActivated, this, [this] { chooseItem(sale::Product); });
    // Closing a picker returns focus to its search box.
    connect(ui->Button6, &QPushButton::clicked, this, [this] {
        ui->Panel2->hide();
        ui->AdvEdit1->setFocus();
    });
    connect(ui->Button10, &QPushButton::clicked, this, [this] {
        ui->Panel4->hide();
        ui->AdvEdit2->setFocus();
    });
    // The line grids' buttons and activated rows edit or delete the selected line.
    connect(ui->Button7, &QPushButton::clicked, this, [this] { modifyLine(sale::Service); });
    connect(ui->DBGridEh2, &widgets::DataGrid::rowActivated, this, [this] { modifyLine(sale::Service); });
    connect(ui->Button8, &QPushButton::clicked, this, [this] { deleteLine(sale::Service); });
    connect(ui->Button11, &QPushButton::clicked, this, [this] { modifyLine(sale::Product); });
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, [this] { modifyLine(sale::Product); });
    connect(ui->Button12, &QPushButton::clicked, this, [this] { deleteLine(sale::Product); });
    // Ticking runs packageTicked. Activating a row reopens its editor only when the row is already
    // picked, so an unpicked row is picked through its tick alone.
    ui->DBGridEh4->setClickableCheck(QStringLiteral("xzzt"));
    connect(ui->DBGridEh4, &widgets::DataGrid::checkClicked, this, &TF_Consumption_Hyxf::packageTicked);
    connect(ui->DBGridEh4, &widgets::DataGrid::rowActivated, this, [this] {
        if (m_picks.contains(ui->DBGridEh4->currentText(QStringLiteral("id")).toInt()))
            editPackage(true);
    });
    // A tab change hides both pickers, so neither floats over another page.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this] {
        ui->Panel2->hide();
        ui->Panel4->hide();
    });
    // The total feeds the pole display as it changes. Enter moves focus to the save button instead
    // of saving.
    connect(ui->AdvEdit10, &QLineEdit::textChanged, this, &TF_Consumption_Hyxf::totalChanged);
    connect(ui->AdvEdit10, &QLineEdit::returnPressed, ui->Button1, qOverload<>(&QWidget::setFocus));
    // Button1 saves and Button2 cancels; F5 also saves through keyPressEvent.
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Consumption_Hyxf::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->AdvEdit1->setFocus();
}

TF_Consumption_Hyxf::~TF_Consumption_Hyxf()
{
    // A window that never showed (its opener failed after the take-up) frees the bill too.
    releaseClaim();
}

// Gives back the held rows that restoreHeldBill took up, unless the sale was committed. A failure
// is swallowed, and the ids are cleared so the second call, from done and then from the
// destructor, does nothing.
void TF_Consumption_Hyxf::releaseClaim()
{
    if (m_settled || m_heldIds.isEmpty())
        return;
    try {
        held::release(m_heldIds);
    } catch (const std::exception &) {
        // The claim lapses with this desk's session.
    }
    m_heldIds.clear();
}

// With clear true, a sale with no member is opened in its own transaction and a failure is thrown
// to the opener as a DbError. The grid reloads that follow also fill the totals and points.
void TF_Consumption_Hyxf::start(bool clear)
{
    if (clear) {
        const data::SaveOutcome o = data::saveInTransaction([&](data::Tx &tx) { held::openSale(tx, op(), QString()); });
        if (!o.saved())
            throw data::DbError(o.text, o.statement);
    }
    reloadLines(sale::Service);
    reloadLines(sale::Product);
    m_printOffered = settings::read(settings::printAfter(6));
    ui->CheckBox1->setVisible(m_printOffered);
    // Receipts are switched on for sales: the box offers to skip this one, not to ask for it.
    ui->CheckBox1->setChecked(m_printOffered);
    // The pole display is opened only for a configured port above 0. PoleDisplayOn then makes
    // totalChanged and done use it.
    const int port = settings::read(settings::KX_COM_KX);
    if (port > 0) {
        PoleDisplayOn = true;
        devices::PoleDisplayOpen(port, 2400);
    }
    // Editing the bill's points needs ConsumeEditBillPoints, and the on-account radio,
    // RadioButton6, needs ConsumeOnAccount.
    const QString &rights = data::session().ConsumeRights;
    ui->AdvEdit3->setReadOnly(!data::RightAllowed(rights, data::rights::ConsumeEditBillPoints));
    ui->RadioButton6->setEnabled(data::RightAllowed(rights, data::rights::ConsumeOnAccount));
}

// The phone, balance and plate are kept for the card check, the message and the receipt. A
// positive balance preselects RadioButton2, which tender() maps to index 1 of SaleTender.
void TF_Consumption_Hyxf::setMember(const QString &cardNo, const QString &name, const QString &cardType,
                                    const QString &balanceText, const QString &phone, Money balance,
                                    const QString &plate)
{
    ui->Label2->setText(cardNo);
    ui->Label4->setText(name);
    ui->Label6->setText(cardType);
    ui->Label8->setText(balanceText);
    MemberPhone = phone;
    CardBalance = balance;
    PlateNo = plate;
    if (balance > Money())
        ui->RadioButton2->setChecked(true);
}

// The kWalkIn labels make ComputeSalePoints skip points. The balance is zeroed and the radios at
// tender indexes 1, 5 and 6 are disabled. The walk-in tab, whose customer fields Button1Click
// reads, is shown and the package tab is hidden.
void TF_Consumption_Hyxf::setWalkIn()
{
    m_walkIn = true;
    setWindowTitle(QStringLiteral("散客消费"));
    ui->Label2->setText(kWalkIn);
    ui->Label6->setText(kWalkIn);
    ui->Label4->setText(QStringLiteral("散客"));
    ui->Label8->clear();
    CardBalance = Money();
    for (QRadioButton *r : {ui->RadioButton2, ui->RadioButton6, ui->RadioButton7})
        r->setEnabled(false);
    ui->PageControl1->setTabVisible(3, true);
    ui->PageControl1->setTabVisible(2, false);
}

// The packages of the card number in Label2, read together with the current picks.
void TF_Consumption_Hyxf::loadPackages()
{
    ui->DBGridEh4->open(sale::packages(ui->Label2->text(), picks()));
}

// Opens the sale for this member through runSave, which shows a failure. The bill's ids are kept
// for release or checkout, and its picks go into m_picks before the grids are read so the package
// grid reflects them. Any failure returns false. Picks the bill could not restore are listed in an
// information message.
bool TF_Consumption_Hyxf::restoreHeldBill()
{
    held::HeldBill bill;
    const QString member = ui->Label2->text();
    if (!widgets::runSave([&](data::Tx &tx) { bill = held::openSale(tx, op(), member); }, this))
        return false;
    m_heldIds = bill.ids;
    for (const PackagePick &p : bill.picks)
        m_picks.insert(p.id, p);
    if (!guarded(this, [&] {
            reloadLines(sale::Service);
            reloadLines(sale::Product);
            loadPackages();
        }))
        return false;
    if (!bill.unpicked.isEmpty())
        ui::message(held::unpickedText(bill.unpicked), kHint, ui::Icon::Information, this);
    return true;
}

// The validator keeps the text a whole number from 0, and empty text gives 0.
qint64 TF_Consumption_Hyxf::points() const
{
    return ui->AdvEdit3->text().toLongLong();
}

// A locateId above 0 selects that line and 0 selects the last line, the one just added; any other
// value leaves the grid's own selection. Each reload recomputes the totals and points.
void TF_Consumption_Hyxf::reloadLines(sale::Kind kind, int locateId)
{
    widgets::DataGrid *g = kind == sale::Service ? ui->DBGridEh2 : ui->DBGridEh1;
    g->open(sale::lines(op(), kind));
    if (locateId > 0)
        g->locate(QStringLiteral("id"), QString::number(locateId));
    else if (locateId == 0)
        g->selectLast();
    ComputeSalePoints();
}

// Reloads the grid with the same row selected, then shows the uses summed over all picks. For
// example, picks of 2 and 3 uses show "5次". The sum is shown even when the reload fails.
void TF_Consumption_Hyxf::reloadPackages(int rowId)
{
    guarded(this, [&] {
        loadPackages();
        ui->DBGridEh4->locate(QStringLiteral("id"), QString::number(rowId));
    });
    int total = 0;
    for (const PackagePick &p : m_picks)
        total += p.used;
    ui->Label19->setText(QString::number(total) + QStringLiteral("次"));
}

// The sums come from the database, not from the grids. Writing AdvEdit10 replaces any total the
// operator typed and fires totalChanged. Decimals come from SystemParams.xsw, or 2 without a data
// module.
void TF_Consumption_Hyxf::ComputeSalePoints()
{
    const LineSums services = sale::sums(op(), sale::Service);
    const LineSums products = sale::sums(op(), sale::Product);
    const Money sum = services.amount + products.amount;
    ui->Label22->setText(yuan(services.amount));
    ui->Label24->setText(yuan(products.amount));
    ui->Label25->setText(yuan(sum));
    const data::TDM *d = data::dm();
    ui->AdvEdit10->setText(billTotalText(sum, d ? d->SystemParams.xsw : 2));
    // A walk-in returns here, so AdvEdit3 keeps its text.
    if (ui->Label2->text() == kWalkIn)
        return;
    // Without a data module the rule keeps its defaults. The birthday flag compares BirthdayKind
    // and BirthdayText with today.
    PointsRule rule;
    if (d) {
        rule = {d->SystemParams.Services_Jf, d->SystemParams.Product_Jf, d->DoublePointsToday,
                d->SystemParams.Member_Birthday};
    }
    const qint64 p = salePoints(services, products, rule, birthdayIsToday(BirthdayKind, BirthdayText, QDate::currentDate()));
    ui->AdvEdit3->setText(QString::number(p));
}

void TF_Consumption_Hyxf::totalChanged()
{
    if (PoleDisplayOn)
        devices::PoleDisplayShow(2, Money::fromText(ui->AdvEdit10->text()));
}

// The picker is shown and focused only when the query succeeded.
void TF_Consumption_Hyxf::SpeedButton1Click()
{
    if (guarded(this, [&] { ui->DBGridEh3->open(sale::findServices(ui->AdvEdit1->text())); })) {
        ui->Panel2->show();
        ui->DBGridEh3->view()->setFocus();
    }
}

void TF_Consumption_Hyxf::SpeedButton2Click()
{
    if (guarded(this, [&] { ui->DBGridEh5->open(sale::findProducts(ui->AdvEdit2->text())); })) {
        ui->Panel4->show();
        ui->DBGridEh5->view()->setFocus();
    }
}

// A call with no picker row selected does nothing. The line editor takes the list price from the
// picker and price data for the card type in Label6 and today.
void TF_Consumption_Hyxf::chooseItem(sale::Kind kind)
{
    const bool service = kind == sale::Service;
    widgets::DataGrid *picker = service ? ui->DBGridEh3 : ui->DBGridEh5;
    QWidget *panel = service ? ui->Panel2 : ui->Panel4;
    QLineEdit *search = service ? ui->AdvEdit1 : ui->AdvEdit2;
    if (picker->currentRow() < 0)
        return;
    const QString code = picker->currentText(service ? QStringLiteral("S_ID") : QStringLiteral("P_ID"));
    const QString name = picker->currentText(service ? QStringLiteral("S_Name") : QStringLiteral("P_Name"));
    const Money listPrice =
        Money::fromText(picker->currentText(service ? QStringLiteral("S_Price") : QStringLiteral("P_S_Price")));
    int existing = 0;
    if (!guarded(this, [&] { existing = sale::lineOf(op(), kind, code); }))
        return;
    // An item that already has a line is not added twice; the operator may edit the existing line
    // instead.
    if (existing != 0) {
        if (ui::ask(service ? QStringLiteral("该服务已经添加过了，是否需要修改?") : QStringLiteral("该产品已经添加过了，是否需要修改?"),
                    kHint, false, this)) {
            panel->hide();
            widgets::DataGrid *lines = service ? ui->DBGridEh2 : ui->DBGridEh1;
            lines->locate(QStringLiteral("id"), QString::number(existing));
            modifyLine(kind);
        }
        return;
    }
    const data::TDM *d = data::dm();
    // A product with stock at or below 0 is refused unless SystemParams.Stock is set, the same
    // flag checkout receives as allowBelowStock.
    if (!service && !(d && d->SystemParams.Stock) &&
        Money::fromText(picker->currentText(QStringLiteral("P_SL"))) <= Money()) {
        ui::message(StockShort, kHint, ui::Icon::Information, this);
        return;
    }
    std::unique_ptr<SaleLineDialog> w;
    if (service)
        w = std::make_unique<TF_Consumption_xfhl>(this);
    else
        w = std::make_unique<TF_Consumption_xfcp>(this);
    w->setItem(code, name, listPrice);
    if (!guarded(this, [&] { w->setPriceData(sale::priceOf(kind, ui->Label6->text(), code, QDate::currentDate())); }))
        return;
    // A false prepare ends without showing the editor and leaves the picker open.
    if (!w->prepare())
        return;
    // After acceptance the new line, which is the last one, is selected. Whether accepted or
    // cancelled, the picker then closes and the search is cleared for the next item.
    if (ui::execModal(w.get()) == QDialog::Accepted)
        guarded(this, [&] { reloadLines(kind, 0); });
    panel->hide();
    search->clear();
    search->setFocus();
}

// Uses the same editor types in modify mode, with the line's current price and count and today's
// promotion. After acceptance the same line id is selected again.
void TF_Consumption_Hyxf::modifyLine(sale::Kind kind)
{
    const bool service = kind == sale::Service;
    widgets::DataGrid *lines = service ? ui->DBGridEh2 : ui->DBGridEh1;
    if (lines->currentRow() < 0)
        return;
    const int id = lines->currentText(QStringLiteral("id")).toInt();
    const QString code = lines->currentText(QStringLiteral("t_id"));
    std::unique_ptr<SaleLineDialog> w;
    if (service)
        w = std::make_unique<TF_Consumption_xfhl>(this);
    else
        w = std::make_unique<TF_Consumption_xfcp>(this);
    w->setItem(code, lines->currentText(service ? QStringLiteral("s_name") : QStringLiteral("p_name")),
               Money::fromText(lines->currentText(service ? QStringLiteral("S_Price") : QStringLiteral("P_S_Price"))));
    const Money price = Money::fromText(lines->currentText(QStringLiteral("dj")));
    const Money count = Money::fromText(lines->currentText(QStringLiteral("sl")));
    if (!guarded(this, [&] {
            const sale::ItemPrice p = sale::priceOf(kind, ui->Label6->text(), code, QDate::currentDate());
            w->setModify(id, price, count, p.promotion);
        }))
        return;
    if (ui::execModal(w.get()) == QDialog::Accepted)
        guarded(this, [&] { reloadLines(kind, id); });
}

// After confirmation the line is deleted by operator, id, kind and code, and the reload recomputes
// the totals.
void TF_Consumption_Hyxf::deleteLine(sale::Kind kind)
{
    const bool service = kind == sale::Service;
    widgets::DataGrid *lines = service ? ui->DBGridEh2 : ui->DBGridEh1;
    if (lines->currentRow() < 0)
        return;
    if (!ui::ask(service ? QStringLiteral("是否要删除该服务信息吗?") : QStringLiteral("是否要删除该产品信息吗?"), kHint, false,
                 this))
        return;
    const int id = lines->currentText(QStringLiteral("id")).toInt();
    const QString code = lines->currentText(QStringLiteral("t_id"));
    guarded(this, [&] {
        sale::deleteLine(op(), id, kind, code);
        reloadLines(kind);
    });
}

// The clicked row is selected first so that currentText reads it. Unticking drops the pick and
// refreshes; ticking opens the editor at 1 use.
void TF_Consumption_Hyxf::packageTicked(int row, bool checked)
{
    ui->DBGridEh4->selectRow(row);
    const int id = ui->DBGridEh4->currentText(QStringLiteral("id")).toInt();
    if (!checked) {
        m_picks.remove(id);
        reloadPackages(id);
        return;
    }
    editPackage(false);
}

// Package_LX chooses the editor, and a row of any other kind returns with nothing changed. A
// reopened pick starts from its used count, a new one from 1.
void TF_Consumption_Hyxf::editPackage(bool reopen)
{
    widgets::DataGrid *g = ui->DBGridEh4;
    const int id = g->currentText(QStringLiteral("id")).toInt();
    const int kind = g->currentText(QStringLiteral("Package_LX")).toInt();
    const QString code = g->currentText(QStringLiteral("s_id"));
    const QString name = g->currentText(QStringLiteral("s_name"));
    const Money price = Money::fromText(g->currentText(QStringLiteral("Package_DJ")));
    const int remaining = g->currentText(QStringLiteral("Package_SYCS")).toInt();
    const int count = reopen ? m_picks.value(id).used : 1;
    if (kind == data::kindCode(data::PackageLineKind::Service)) {
        TF_Consumption_xftc w(this);
        w.setPackage(id, code, name, price, remaining, count, reopen);
        // Only the service editor can refuse through prepare. A cancelled editor leaves m_picks as
        // it was.
        if (w.prepare() && ui::execModal(&w) == QDialog::Accepted)
            m_picks.insert(id, w.pick());
    } else if (kind == data::kindCode(data::PackageLineKind::Product)) {
        TF_Consumption_tccp w(this);
        w.setPackage(id, code, name, price, remaining, count);
        if (ui::execModal(&w) == QDialog::Accepted)
            m_picks.insert(id, w.pick());
    } else {
        return;
    }
    reloadPackages(id);
}

// The first checked radio decides, and its array index is cast to SaleTender, so this array must
// follow SaleTender's order. With none checked the tender is Cash.
SaleTender TF_Consumption_Hyxf::tender() const
{
    const QRadioButton *r[] = {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3, ui->RadioButton4,
                               ui->RadioButton5, ui->RadioButton6, ui->RadioButton7};
    for (int i = 0; i < 7; ++i)
        if (r[i]->isChecked())
            return SaleTender(i);
    return SaleTender::Cash;
}

// needsWindow decides whether the tender takes a window. Cash uses TF_xjsf, Combined uses TF_xfsf
// with the walk-in flag and balance, and any other tender uses TF_gz. Cancelling a window returns
// false and nothing is saved.
bool TF_Consumption_Hyxf::settle(Money total)
{
    const SaleTender t = tender();
    std::optional<data::Settlement> window;
    if (needsWindow(t, total)) {
        if (t == SaleTender::Cash) {
            TF_xjsf w(this);
            w.fillDue(total);
            if (ui::execModal(&w) != QDialog::Accepted)
                return false;
            window = w.settlement();
        } else if (t == SaleTender::Combined) {
            TF_xfsf w(this);
            w.WalkIn = m_walkIn;
            w.fillSale(total, CardBalance);
            if (ui::execModal(&w) != QDialog::Accepted)
                return false;
            window = w.settlement();
        } else {
            TF_gz w(this);
            w.fill(total, CardBalance);
            if (ui::execModal(&w) != QDialog::Accepted)
                return false;
            window = w.settlement();
        }
    }
    // Without a window the amounts follow from the tender and total alone. The members set here
    // feed checkout and the receipt.
    const data::ledger::Amounts a = pos::settle(t, total, window);
    AmountDue = a.due;
    AmountReceived = a.received;
    Discount = a.discount;
    CashNet = a.netCash;
    CardPaid = a.card;
    CreditPaid = a.credit;
    VoucherPaid = a.voucher;
    CashReceived = a.cashEntered;
    ChangeGiven = a.change;
    return true;
}

// A card tender whose balance is below the total is refused before anything else happens.
void TF_Consumption_Hyxf::Button1Click()
{
    const Money total = Money::fromText(ui->AdvEdit10->text());
    const SaleTender t = tender();
    if (t == SaleTender::Card && CardBalance < total) {
        ui::message(BalanceShort, kHint, ui::Icon::Information, this);
        ui->AdvEdit10->setFocus();
        return;
    }
    if (total.isZero() && !ui::ask(QStringLiteral("本单消费为0元，确定要保存吗?"), kHint, false, this))
        return;
    const QString member = ui->Label2->text();
    // Holding stores the lines and picks with the time, passing the taken-up ids, and closes the
    // window without settling.
    if (t == SaleTender::Hold) {
        if (!ui::ask(QStringLiteral("是否确定要临时保存本单据吗?"), kHint, false, this))
            return;
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        const QVector<PackagePick> kept = picks();
        if (widgets::runSave([&](data::Tx &tx) { held::hold(tx, op(), member, kept, now, m_heldIds); }, this)) {
            // The rows taken up are replaced by the bill just held.
            m_heldIds.clear();
            accept();
        }
        return;
    }
    if (!settle(total))
        return;
    CheckoutInput in;
    in.memberId = member;
    in.walkIn = m_walkIn;
    in.amounts = {AmountDue, AmountReceived, Discount, CashNet, CardPaid, CreditPaid, VoucherPaid, CashReceived,
                  ChangeGiven};
    // A walk-in earns no points and is the only case that sends customer fields. Its plate comes
    // from AdvEdit9.
    in.points = m_walkIn ? 0 : points();
    in.remark = ui->AdvEdit4->text();
    if (m_walkIn) {
        PlateNo = ui->AdvEdit9->text();
        in.customer = {ui->AdvEdit5->text(), ui->AdvEdit6->text(), ui->AdvEdit7->text(), ui->AdvEdit8->text(),
                       ui->CheckBox2->isChecked()};
    }
    in.plate = PlateNo;
    in.picks = picks();
    in.heldIds = m_heldIds;
    in.allowBelowStock = data::dm() && data::dm()->SystemParams.Stock;
    CheckoutResult r;
    bool saved = false;
    {
        WaitCursor wait;
        saved = widgets::runSave([&](data::Tx &tx) { r = checkout(tx, in); }, this);
    }
    if (!saved)
        return;
    // Set before afterCommit and accept, so done() does not release the held rows that were passed
    // to checkout.
    m_settled = true;
    afterCommit(r, total);
    accept();
}

// Runs after the commit, while the work lines still exist. done() clears them, so the receipt must
// read them here.
void TF_Consumption_Hyxf::afterCommit(const CheckoutResult &r, Money total)
{
    const QString member = ui->Label2->text();
    // Nothing here may undo the sale: failures of the message and the receipt are shown
    // or ignored, and the window still closes with mrOk.
    try {
        // No message goes to walk-ins or on-account sales, and a DbError while sending is ignored.
        if (!m_walkIn && tender() != SaleTender::OnAccount) {
            const data::SmsSession &sms = data::smsSession();
            devices::AutoSms a;
            a.enabled = sms.SmsOnConsume;
            a.templ = sms.SmsConsumeText;
            a.values.cardNo = member.trimmed();
            a.values.name = ui->Label4->text().trimmed();
            a.values.spent = total;
            a.values.totalSpent = r.spent;
            a.values.points = Money::fromInt(points());
            a.values.currentPoints = Money::fromInt(r.points);
            a.values.balance = r.balance;
            a.phone = MemberPhone.trimmed();
            a.kind = QStringLiteral("会员消费");
            devices::sendAutoSms(a, this);
        }
    } catch (const data::DbError &) {
    }
    // The receipt prints only when it was offered and the box is still ticked. Its package uses
    // are read by the order number checkout returned.
    if (!m_printOffered || !ui->CheckBox1->isChecked())
        return;
    guarded(this, [&] {
        SaleReceipt rc;
        rc.walkIn = m_walkIn;
        rc.cardNo = member;
        rc.name = m_walkIn ? ui->AdvEdit5->text() : ui->Label4->text();
        rc.cardType = ui->Label6->text();
        rc.phone = m_walkIn ? ui->AdvEdit6->text() : MemberPhone;
        rc.car = Car;
        rc.car.plate = PlateNo;
        rc.balanceAfter = r.balance;
        rc.pointsAfter = r.points;
        rc.points = m_walkIn ? 0 : points();
        rc.total = total;
        rc.cash = CashReceived;
        rc.card = CardPaid;
        rc.credit = CreditPaid;
        rc.voucher = VoucherPaid;
        rc.change = ChangeGiven;
        rc.due = AmountDue;
        rc.received = AmountReceived;
        rc.discount = Discount;
        rc.remark = ui->AdvEdit4->text();
        rc.services = sale::receiptLines(op(), sale::Service);
        rc.products = sale::receiptLines(op(), sale::Product);
        rc.packageUses = readPackageUses(r.orderNo);
        printSaleReceipt(rc, this);
    });
}

// F5 with no modifiers saves like Button1. Other keys go to QDialog.
void TF_Consumption_Hyxf::keyPressEvent(QKeyEvent *e)
{
    if (e->modifiers() == Qt::NoModifier) {
        if (e->key() == Qt::Key_F5) {
            Button1Click();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

// Every close path, accept or reject, passes here. It clears the pole display, clears the
// operator's work lines (a failure is ignored), and releases the claim unless the sale was
// settled.
void TF_Consumption_Hyxf::done(int r)
{
    if (PoleDisplayOn)
        devices::PoleDisplayClear();
    try {
        sale::clearWork(op());
    } catch (const data::DbError &) {
        // The next window clears them again.
    }
    releaseClaim();
    QDialog::done(r);
}

} // namespace kv::pos
