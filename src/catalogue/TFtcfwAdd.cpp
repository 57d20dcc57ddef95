/*
 * Adds or modifies one package line on one of two pages: a service line with count, unit price,
 * total and period, or a product line with count, unit price and total. An item is taken either by
 * typing in the page's search field and pressing Enter, which takes the first match, or from a
 * pick panel whose grid is filled by a search query. The take methods copy the item into labels
 * and fields and remember its code. follow keeps count, price and total in step while the operator
 * types. Button1Click writes the line to staging or to the package, adding or modifying depending
 * on m_lineId; setMode, and setModifyLine if used, must come before that.
 */
#include "catalogue/TFtcfwAdd.h"
#include "ui_TFtcfwAdd.h"
#include "catalogue/EditFields.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/EditorDialog.h"
#include "widgets/RunSave.h"
#include <QKeyEvent>
#include <QTableView>

namespace kv::catalogue {

using data::GridColumn;

TFtcfwAdd::TFtcfwAdd(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFtcfwAdd>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{packages::field::ServiceLine, ui->Edit1},
                                 {packages::field::ProductLine, ui->AdvEdit2}});
    // The pick panels open only from their buttons.
    ui->Panel1->hide();
    ui->Panel2->hide();
    // Counts and the period take whole numbers; prices and totals take money.
    for (QLineEdit *e : {ui->dxCurrencyEdit1, ui->dxCurrencyEdit3, ui->AdvEdit3})
        fields::whole(e);
    for (QLineEdit *e : {ui->dxCurrencyEdit2, ui->AdvEdit1, ui->AdvEdit5, ui->AdvEdit7})
        fields::money(e);
    ui->DBGridEh1->setColumns({
        {QStringLiteral("S_ID"), QStringLiteral("项目编号"), GridColumn::Text, 70},
        {QStringLiteral("S_Name"), QStringLiteral("项目名称"), GridColumn::Text, 140},
        {QStringLiteral("NoteName"), QStringLiteral("所属类别"), GridColumn::Text, 90},
        {QStringLiteral("S_Price"), QStringLiteral("单价"), GridColumn::Money, 70},
        {QStringLiteral("S_Hlzq"), QStringLiteral("护理周期"), GridColumn::Number, 60},
    });
    ui->DBGridEh2->setColumns({
        {QStringLiteral("P_ID"), QStringLiteral("产品编号"), GridColumn::Text, 70},
        {QStringLiteral("P_Name"), QStringLiteral("产品名称"), GridColumn::Text, 140},
        {QStringLiteral("p_unit"), QStringLiteral("单位"), GridColumn::Text, 50},
        {QStringLiteral("NoteName"), QStringLiteral("所属类别"), GridColumn::Text, 90},
        {QStringLiteral("P_S_Price"), QStringLiteral("单价"), GridColumn::Money, 70},
    });
    connect(ui->Button1, &QPushButton::clicked, this, &TFtcfwAdd::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->TransparentButton3, &QToolButton::clicked, this, &TFtcfwAdd::TransparentButton3Click);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TFtcfwAdd::SpeedButton1Click);
    // Button3/5 and a row activation take the panel's current row; Button4/6 close the panel
    // without taking anything.
    connect(ui->Button3, &QPushButton::clicked, this, [this] { takeFromPanel(true); });
    connect(ui->Button5, &QPushButton::clicked, this, [this] { takeFromPanel(false); });
    connect(ui->Button4, &QPushButton::clicked, ui->Panel1, &QWidget::hide);
    connect(ui->Button6, &QPushButton::clicked, ui->Panel2, &QWidget::hide);
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, [this] { takeFromPanel(true); });
    connect(ui->DBGridEh2, &widgets::DataGrid::rowActivated, this, [this] { takeFromPanel(false); });
    // A page switch hides both panels, so no panel stays open over the other page.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, &TFtcfwAdd::closePanels);
    // Enter, Up and Down in the two search fields are handled in eventFilter.
    ui->Edit1->installEventFilter(this);
    ui->AdvEdit2->installEventFilter(this);
    // Only the field being typed in drives the others.
    connect(ui->dxCurrencyEdit1, &QLineEdit::textEdited, this,
            [this] { follow(ui->dxCurrencyEdit1, ui->dxCurrencyEdit2, ui->AdvEdit1, false); });
    connect(ui->dxCurrencyEdit2, &QLineEdit::textEdited, this,
            [this] { follow(ui->dxCurrencyEdit1, ui->dxCurrencyEdit2, ui->AdvEdit1, false); });
    // Editing the total derives the price instead; editing count or price recomputes the total.
    connect(ui->AdvEdit1, &QLineEdit::textEdited, this,
            [this] { follow(ui->dxCurrencyEdit1, ui->dxCurrencyEdit2, ui->AdvEdit1, true); });
    connect(ui->AdvEdit3, &QLineEdit::textEdited, this, [this] { follow(ui->AdvEdit3, ui->AdvEdit5, ui->AdvEdit7, false); });
    connect(ui->AdvEdit5, &QLineEdit::textEdited, this, [this] { follow(ui->AdvEdit3, ui->AdvEdit5, ui->AdvEdit7, false); });
    connect(ui->AdvEdit7, &QLineEdit::textEdited, this, [this] { follow(ui->AdvEdit3, ui->AdvEdit5, ui->AdvEdit7, true); });
    ui->PageControl1->setCurrentIndex(0);
    ui->Edit1->setFocus();
}

TFtcfwAdd::~TFtcfwAdd() = default;

void TFtcfwAdd::setMode(int tag, const QString &packageCode)
{
    // m_tag chooses where Button1Click writes; owner() uses the package code only when it is 1.
    m_tag = tag;
    m_packageCode = packageCode;
}

void TFtcfwAdd::setModifyLine(const PackageLine &line)
{
    // A nonzero id makes Button1Click modify this line instead of adding one.
    m_lineId = line.id;
    const bool service = line.kind == LineKind::Service;
    setWindowTitle(service ? QStringLiteral("修改套餐包含服务项目") : QStringLiteral("修改套餐包含产品"));
    ui->PageControl1->setCurrentIndex(service ? 0 : 1);
    // Hides the other kind's tab so an existing line cannot change kind.
    ui->PageControl1->setTabVisible(service ? 1 : 0, false);
    // Total from stored price and count, e.g. 12.50 × 4 gives "50.00".
    const QString total = (line.Package_DJ * line.Package_CS).toString(2);
    if (service) {
        // The search field and pick button are hidden, so the line keeps its item.
        ui->Edit1->hide();
        ui->TransparentButton3->hide();
        m_serviceCode = line.S_ID;
        ui->Labelbh->setText(line.S_ID);
        ui->Label8->setText(line.s_name);
        ui->Label10->setText(line.category);
        ui->Label12->setText(line.s_price.toString(2));
        ui->dxCurrencyEdit1->setText(QString::number(line.Package_CS));
        ui->dxCurrencyEdit2->setText(line.Package_DJ.toString(2));
        ui->AdvEdit1->setText(total);
        ui->dxCurrencyEdit3->setText(QString::number(line.Package_ZQ));
        ui->Edit2->setText(line.BZ);
        ui->dxCurrencyEdit1->setFocus();
    } else {
        ui->AdvEdit2->hide();
        ui->SpeedButton1->hide();
        m_productCode = line.S_ID;
        ui->Label20->setText(line.S_ID);
        ui->Label14->setText(line.s_name);
        ui->Label16->setText(line.category);
        ui->Label19->setText(line.s_price.toString(2));
        ui->AdvEdit4->setText(line.s_price.toString(2));
        ui->AdvEdit3->setText(QString::number(line.Package_CS));
        ui->AdvEdit5->setText(line.Package_DJ.toString(2));
        ui->AdvEdit7->setText(total);
        ui->AdvEdit6->setText(line.BZ);
        ui->AdvEdit3->setFocus();
    }
}

bool TFtcfwAdd::servicePage() const
{
    return ui->PageControl1->currentIndex() == 0;
}

void TFtcfwAdd::follow(QLineEdit *count, QLineEdit *price, QLineEdit *total, bool fromTotal)
{
    // From the total the price is total ÷ count, e.g. 90.00 with count 3 gives 30.00, and a count
    // of 0 leaves the price as it is. Otherwise the total is price × count, so a count of 0 gives
    // 0.00.
    const int n = fields::wholeValue(count);
    if (fromTotal) {
        if (n != 0)
            price->setText((Money::fromText(total->text()) / Money::fromInt(n)).toString(2));
        return;
    }
    total->setText((Money::fromText(price->text()) * n).toString(2));
}

void TFtcfwAdd::takeService(const PickItem &item)
{
    m_serviceCode = item.code;
    ui->Labelbh->setText(item.code);
    ui->Label8->setText(item.name);
    ui->Label10->setText(item.category);
    // The list price goes both to the label and to the editable unit price, which starts equal to
    // it.
    ui->Label12->setText(item.price.toString(2));
    ui->dxCurrencyEdit2->setText(item.price.toString(2));
    ui->dxCurrencyEdit3->setText(QString::number(item.period));
    // The total is recomputed with whatever count is already typed.
    follow(ui->dxCurrencyEdit1, ui->dxCurrencyEdit2, ui->AdvEdit1, false);
    ui->Panel1->hide();
    ui->dxCurrencyEdit1->setFocus();
    ui->dxCurrencyEdit1->selectAll();
}

void TFtcfwAdd::takeProduct(const PickItem &item)
{
    m_productCode = item.code;
    ui->Label20->setText(item.code);
    ui->Label14->setText(item.name);
    ui->Label16->setText(item.category);
    ui->Label19->setText(item.price.toString(2));
    ui->AdvEdit4->setText(item.price.toString(2));
    ui->AdvEdit5->setText(item.price.toString(2));
    follow(ui->AdvEdit3, ui->AdvEdit5, ui->AdvEdit7, false);
    ui->Panel2->hide();
    ui->AdvEdit3->setFocus();
    ui->AdvEdit3->selectAll();
}

void TFtcfwAdd::takeFromPanel(bool service)
{
    widgets::DataGrid *g = service ? ui->DBGridEh1 : ui->DBGridEh2;
    // An empty grid has no row to take.
    if (g->isEmpty())
        return;
    PickItem item;
    if (service) {
        item.code = g->currentText(QStringLiteral("S_ID"));
        item.name = g->currentText(QStringLiteral("S_Name"));
        item.category = g->currentText(QStringLiteral("NoteName"));
        item.price = Money::fromText(g->currentText(QStringLiteral("S_Price")));
        // A period that is not a number reads as 0.
        item.period = g->currentText(QStringLiteral("S_Hlzq")).toInt();
        takeService(item);
    } else {
        item.code = g->currentText(QStringLiteral("P_ID"));
        item.name = g->currentText(QStringLiteral("P_Name"));
        item.unit = g->currentText(QStringLiteral("p_unit"));
        item.category = g->currentText(QStringLiteral("NoteName"));
        item.price = Money::fromText(g->currentText(QStringLiteral("P_S_Price")));
        takeProduct(item);
    }
}

void TFtcfwAdd::closePanels()
{
    ui->Panel1->hide();
    ui->Panel2->hide();
}

void TFtcfwAdd::TransparentButton3Click()
{
    ui->DBGridEh1->open(packages::serviceSearch(QString()));
    ui->Panel1->show();
}

void TFtcfwAdd::SpeedButton1Click()
{
    ui->DBGridEh2->open(packages::productSearch(QString()));
    ui->Panel2->show();
}

void TFtcfwAdd::searchEnter(bool service)
{
    QWidget *panel = service ? static_cast<QWidget *>(ui->Panel1) : ui->Panel2;
    // Enter while the panel is open takes its current row instead of searching again.
    if (panel->isVisible()) {
        takeFromPanel(service);
        return;
    }
    const QString text = (service ? ui->Edit1 : ui->AdvEdit2)->text().trimmed();
    // A blank search field does nothing.
    if (text.isEmpty())
        return;
    PickItem item;
    try {
        // With no match nothing is taken and the fields stay as they were.
        if (service ? packages::firstService(text, item) : packages::firstProduct(text, item))
            service ? takeService(item) : takeProduct(item);
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
    }
}

bool TFtcfwAdd::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == ui->Edit1 || watched == ui->AdvEdit2)) {
        const bool service = watched == ui->Edit1;
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            searchEnter(service);
            return true;
        }
        if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            widgets::DataGrid *g = service ? ui->DBGridEh1 : ui->DBGridEh2;
            // Moves the panel grid's selection one row from the current one; Up from row 0 gives
            // -1 and is ignored.
            const int row = g->rowOf(g->view()->currentIndex()) + (k->key() == Qt::Key_Down ? 1 : -1);
            if (row >= 0)
                g->selectRow(row);
            // The key is consumed either way so it does not also act in the line edit.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

LineOwner TFtcfwAdd::owner() const
{
    // The package code goes in only when m_tag is 1, otherwise it is empty; the owner always
    // includes the current operator.
    return {m_tag == 1 ? m_packageCode : QString(), data::session().CurrentUser};
}

void TFtcfwAdd::Button1Click()
{
    // The visible page decides whether a service or product line is written.
    const bool service = servicePage();
    LineInput line;
    line.kind = service ? LineKind::Service : LineKind::Product;
    line.S_ID = service ? m_serviceCode : m_productCode;
    if (line.S_ID.isEmpty())
        return; // nothing taken: nothing can be written
    line.Package_CS = fields::wholeValue(service ? ui->dxCurrencyEdit1 : ui->AdvEdit3);
    line.Package_DJ = Money::fromText((service ? ui->dxCurrencyEdit2 : ui->AdvEdit5)->text());
    // Product lines carry no period, so 0 is written.
    line.Package_ZQ = service ? fields::wholeValue(ui->dxCurrencyEdit3) : 0;
    line.BZ = (service ? ui->Edit2 : ui->AdvEdit6)->text();
    const QString op = data::session().CurrentUser;
    const bool saved = widgets::runSave(
        [&](data::Tx &tx) {
            // Staged lines are written per operator without the transaction; only package lines
            // use tx and owner().
            if (m_tag == SaleStaging)
                m_lineId ? packages::modifyStaged(m_lineId, op, line) : packages::stageLine(op, line);
            else
                m_lineId ? packages::modifyLine(tx, m_lineId, owner(), line) : packages::addLine(tx, owner(), line);
        },
        this);
    // Closes only after the write succeeds; on failure the entries stay for another try.
    if (saved)
        accept();
}

} // namespace kv::catalogue
