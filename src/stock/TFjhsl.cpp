/*
 * Runs the price-and-quantity dialog for one staged line. The caller fills it with setLine and
 * addPriceChoice, may call keepLinePrice, then calls prepare, which opens the product's history
 * grid only when the operator may see costs; after accept the caller reads price() and quantity().
 * The history's current row copies its unit price into the price field: on every row change by
 * default, or, once keepLinePrice is set, only on a click or an Up/Down key in the grid. Enter
 * moves from the price to the quantity and then confirms, and a zero quantity is refused.
 */
#include "stock/TFjhsl.h"
#include "stock/DocumentStore.h"
#include "stock/StockStore.h"
#include "data/DbError.h"
#include "ui_TFjhsl.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorBox.h"
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTableView>

namespace kv::stock {

using data::GridColumn;

TFjhsl::TFjhsl(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFjhsl>()), m_showsCost(showsCost())
{
    ui->setupUi(this);
    // No minus sign: a line moves stock the way its document says.
    ui->dxCurrencyEdit1->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,12}(\\.\\d{0,2})?$")), ui->dxCurrencyEdit1));
    // The quantity allows four decimals where the price allows two.
    ui->dxCurrencyEdit2->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,12}(\\.\\d{0,4})?$")), ui->dxCurrencyEdit2));
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    // Stays disabled until addPriceChoice adds an entry, so an empty menu never pops up.
    ui->SpeedButton1->setEnabled(false);
    // The menu opens at the button's bottom-left corner, mapped to screen coordinates.
    connect(ui->SpeedButton1, &QToolButton::clicked, this,
            [this] { m_menu->popup(ui->SpeedButton1->mapToGlobal(QPoint(0, ui->SpeedButton1->height()))); });
    connect(ui->Button1, &QPushButton::clicked, this, &TFjhsl::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->DBGridEh1->setColumns({
        {QStringLiteral("Date_Time"), QStringLiteral("进货日期"), GridColumn::Text, 140},
        {QStringLiteral("dj"), QStringLiteral("单价"), GridColumn::Money, 70},
        {QStringLiteral("sl"), QStringLiteral("数量"), GridColumn::Number, 70},
        {QStringLiteral("zje"), QStringLiteral("总金额"), GridColumn::Money, 80},
    });
    // Activating a history row confirms the dialog the same way 确定 does, zero-quantity check
    // included.
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, &TFjhsl::Button1Click);
    connect(ui->DBGridEh1->view(), &QAbstractItemView::clicked, this, [this] {
        // In keep mode the row-change handler ignores moves, so a click is how a history price
        // reaches the field; in the default mode currentRowChanged has already copied it.
        if (m_keepPrice)
            takeHistoryPrice();
    });
    // The filters let eventFilter take Up/Down in the grid and Enter in the two fields.
    ui->DBGridEh1->view()->installEventFilter(this);
    ui->dxCurrencyEdit1->installEventFilter(this);
    ui->dxCurrencyEdit2->installEventFilter(this);
    // Without the right to see purchase prices the price is typed: no price menu, no
    // history of earlier prices.
    if (!m_showsCost) {
        ui->SpeedButton1->hide();
        ui->GroupBox1->hide();
    }
}

TFjhsl::~TFjhsl() = default;

void TFjhsl::setLine(const Product &p, bool purchase, Money price, Money quantity)
{
    m_code = p.code;
    ui->Label4->setText(p.code);
    ui->Label6->setText(p.name);
    ui->Label8->setText(p.unit);
    ui->Label10->setText(p.category);
    ui->GroupBox1->setTitle(u'[' + p.name + QStringLiteral("]进货记录"));
    // Only a return relabels the fields; a purchase keeps the labels from the form.
    if (!purchase) {
        ui->Label1->setText(QStringLiteral("退货价格："));
        ui->Label2->setText(QStringLiteral("退货数量："));
    }
    ui->dxCurrencyEdit1->setText(price.toString(2));
    ui->dxCurrencyEdit2->setText(quantity.toEditText(0));
}

void TFjhsl::addPriceChoice(const QString &caption, Money price)
{
    // Without the cost right no entry is added, so the hidden button stays disabled and the
    // reference prices never reach the operator.
    if (!m_showsCost)
        return;
    m_menu->addAction(caption + price.toString(2), this,
                      [this, price] { ui->dxCurrencyEdit1->setText(price.toString(2)); });
    ui->SpeedButton1->setEnabled(true);
}

bool TFjhsl::prepare()
{
    // No history query runs in this case, so prepare cannot fail.
    if (!m_showsCost) {
        ui->dxCurrencyEdit1->setFocus();
        ui->dxCurrencyEdit1->selectAll();
        return true;
    }
    const bool ok = widgets::guarded(this, [&] {
        // Newest first.
        ui->DBGridEh1->model()->sort(ui->DBGridEh1->model()->columnOf(QStringLiteral("Date_Time")),
                                     Qt::DescendingOrder);
        ui->DBGridEh1->open(document::historyQuery(m_code));
    });
    // When the history cannot be opened prepare returns false, and the caller must not show the
    // dialog.
    if (!ok)
        return false;
    // Connected only once the history is open; the first row is then selected and
    // historyRowChanged called directly, so the price starts from the newest row unless
    // keepLinePrice was set.
    connect(ui->DBGridEh1->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFjhsl::historyRowChanged);
    if (!ui->DBGridEh1->isEmpty()) {
        ui->DBGridEh1->selectRow(0);
        historyRowChanged();
    }
    ui->dxCurrencyEdit1->setFocus();
    ui->dxCurrencyEdit1->selectAll();
    return true;
}

void TFjhsl::historyRowChanged()
{
    // In the default mode every move of the current row overwrites the price; in keep mode the
    // line's own price survives moves.
    if (!m_keepPrice)
        takeHistoryPrice();
}

void TFjhsl::takeHistoryPrice()
{
    if (ui->DBGridEh1->isEmpty())
        return;
    // The cell text goes through Money, so it is shown with two decimals like every other price
    // here.
    ui->dxCurrencyEdit1->setText(Money::fromText(ui->DBGridEh1->currentText(QStringLiteral("dj"))).toString(2));
}

Money TFjhsl::price() const { return Money::fromText(ui->dxCurrencyEdit1->text()); }
Money TFjhsl::quantity() const { return Money::fromText(ui->dxCurrencyEdit2->text()); }

void TFjhsl::Button1Click()
{
    // A zero quantity keeps the dialog open and puts focus back on the quantity field.
    if (quantity().isZero()) {
        kv::ui::message(QStringLiteral("数量不能为0"), kv::ui::InfoCaption, kv::ui::Icon::Information, this);
        ui->dxCurrencyEdit2->setFocus();
        return;
    }
    accept();
}

void TFjhsl::keyPressEvent(QKeyEvent *e)
{
    // Swallowing Enter stops QDialog from pressing a default button; eventFilter handles Enter per
    // field instead.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return; // Enter belongs to the fields
    QDialog::keyPressEvent(e);
}

bool TFjhsl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == ui->DBGridEh1->view()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // In keep mode the arrows move the grid through step, and the price is copied only when
        // step reports a move, so at the first or last row nothing changes; the key is consumed
        // either way. In the default mode the keys reach the view and currentRowChanged does the
        // copy.
        if (m_keepPrice && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            if (ui->DBGridEh1->step(key == Qt::Key_Up ? -1 : 1))
                takeHistoryPrice();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the price field moves to the quantity with its text selected; Enter in the
        // quantity field confirms. The grid never gets here, because its branch above already
        // returned.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->dxCurrencyEdit1) {
                ui->dxCurrencyEdit2->setFocus();
                ui->dxCurrencyEdit2->selectAll();
            } else {
                Button1Click();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFjhsl::done(int r)
{
    // Closes the history grid on every way out, whether accept or reject.
    ui->DBGridEh1->close();
    QDialog::done(r);
}

} // namespace kv::stock
