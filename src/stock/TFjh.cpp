/*
 * StockDocument is one dialog for two document kinds, purchase and return, chosen by m_kind.
 * Products are searched in the upper grid and picked into staged lines in the lower grid, which
 * document::linesQuery reads back after every change. Staged lines are cleared when the dialog
 * opens and again in done, so each session starts empty. Adding or editing a line goes through
 * TFjhsl and runSave, then reopenLines. Button4Click checks the lines, the supplier and, for
 * returns, stock shortfalls before document::save writes the whole document. ComboBox2 and
 * m_supplierIds are kept aligned index for index.
 */
#include "stock/TFjh.h"
#include "stock/TFjhsl.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "ui_TFjh.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorBox.h"
#include "widgets/RunSave.h"
#include "widgets/SupplierOpeners.h"
#include "widgets/TF_Popedom.h"
#include "widgets/WaitCursor.h"
#include <QApplication>
#include <QKeyEvent>
#include <QTableView>

namespace kv::stock {

using data::GridColumn;
using widgets::showError;

StockDocument::StockDocument(document::Kind kind, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFjh>()), m_kind(kind)
{
    ui->setupUi(this);
    // A return reuses the purchase form under the object name Fth, with its own title and
    // add-button text.
    if (!isPurchase()) {
        setObjectName(QStringLiteral("Fth"));
        setWindowTitle(QStringLiteral("产品退货"));
        ui->Button1->setText(QStringLiteral("添加退货"));
    }
    ui->DBGridEh1->setColumns({
        {QStringLiteral("P_ID"), QStringLiteral("产品编号"), GridColumn::Text, 80},
        {QStringLiteral("P_Name"), QStringLiteral("产品名称"), GridColumn::Text, 160},
        {QStringLiteral("NoteName"), QStringLiteral("产品类别"), GridColumn::Text, 100},
        {QStringLiteral("P_Unit"), QStringLiteral("单位"), GridColumn::Text, 50},
        {QStringLiteral("P_Specification"), QStringLiteral("规格"), GridColumn::Text, 80},
        {QStringLiteral("P_P_Price"), QStringLiteral("进价"), GridColumn::Money, 70},
        {QStringLiteral("P_S_Price"), QStringLiteral("售价"), GridColumn::Money, 70},
    });
    ui->DBGridEh2->setColumns({
        {QStringLiteral("p_id"), QStringLiteral("产品编号"), GridColumn::Text, 80},
        {QStringLiteral("P_Name"), QStringLiteral("产品名称"), GridColumn::Text, 160},
        {QStringLiteral("dj"), QStringLiteral("进价"), GridColumn::Money, 70},
        {QStringLiteral("sl"), isPurchase() ? QStringLiteral("数量") : QStringLiteral("退货数量"), GridColumn::Number, 70,
         true, true},
        {QStringLiteral("zje"), QStringLiteral("总金额"), GridColumn::Money, 90, true, true},
    });

    // Only the product grid's purchase price is withheld; the line grid keeps its price column.
    if (!showsCost())
        ui->DBGridEh1->withholdColumns({QStringLiteral("P_P_Price")});

    ui->ComboBox1->addItem(QStringLiteral("所有产品"));
    widgets::guarded(this, [&] {
        ui->ComboBox1->addItems(categoryNames());
        const document::Suppliers s = document::suppliers();
        ui->ComboBox2->addItems(s.names);
        // m_supplierIds holds the codes in the same order as the names, so a combo index finds its
        // code.
        m_supplierIds = s.ids;
        // Clears lines staged in an earlier session before the lines grid is first read.
        document::clearLines();
    });
    ui->ComboBox1->setCurrentIndex(0);
    ui->ComboBox2->setCurrentIndex(0);
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &StockDocument::search);
    // textChanged reruns the product query on every keystroke.
    connect(ui->Edit1, &QLineEdit::textChanged, this, &StockDocument::search);
    connect(ui->Button1, &QPushButton::clicked, this, &StockDocument::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &StockDocument::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &StockDocument::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &StockDocument::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &StockDocument::Button5Click);
    connect(ui->Button6, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, &StockDocument::Button1Click);
    connect(ui->DBGridEh2, &widgets::DataGrid::rowActivated, this, &StockDocument::Button2Click);
    ui->Edit1->installEventFilter(this);
    search();
    reopenLines(0);
    ui->Edit1->setFocus();
}

StockDocument::~StockDocument() = default;

void StockDocument::search()
{
    const QString category = ui->ComboBox1->currentIndex() > 0 ? ui->ComboBox1->currentText() : QString();
    widgets::guarded(this, [&] { ui->DBGridEh1->open(document::productQuery(category, ui->Edit1->text())); });
}

void StockDocument::reopenLines(int locateId)
{
    if (!widgets::guarded(this, [&] { ui->DBGridEh2->open(document::linesQuery()); }))
        return;
    // A positive id keeps that line selected, while 0 selects the last row.
    if (locateId > 0)
        ui->DBGridEh2->locate(QStringLiteral("id"), QString::number(locateId));
    else
        ui->DBGridEh2->selectLast();
}

void StockDocument::Button1Click()
{
    widgets::DataGrid *g = ui->DBGridEh1;
    if (g->isEmpty())
        return;
    const QString code = g->currentText(QStringLiteral("P_ID"));
    // Only a return checks for a line already staged for this product, so a purchase can stage the
    // same product again. Declining the question adds nothing.
    if (!isPurchase()) {
        int line = 0;
        if (!widgets::guarded(this, [&] { line = document::stagedLine(code); }))
            return;
        if (line > 0) {
            if (kv::ui::ask(QStringLiteral("该产品已经添加过了，是否要修改该产品?"), kv::ui::HintCaption, false, this))
                editLine(line, code);
            return;
        }
    }
    TFjhsl dlg(this);
    const TFjhsl::Product p{code, g->currentText(QStringLiteral("P_Name")), g->currentText(QStringLiteral("P_Unit")),
                            g->currentText(QStringLiteral("Product_Lb"))};
    const Money reference = Money::fromText(g->currentText(QStringLiteral("P_P_Price")));
    const Money latest = Money::fromText(g->currentText(QStringLiteral("ZJ_Price")));
    // Without the right to see purchase prices the operator types the price.
    const bool costs = showsCost();
    // Without the cost right the price starts empty; otherwise a purchase starts from the latest
    // price and a return from the reference price. The quantity starts at 1. For example, with
    // reference 10.00 and latest 11.50, a purchase is prefilled with 11.50.
    dlg.setLine(p, isPurchase(), !costs ? Money() : isPurchase() ? latest : reference, Money::fromInt(1));
    // The two price choices are offered only for a purchase where prices may be shown.
    if (isPurchase() && costs) {
        dlg.addPriceChoice(QStringLiteral("参考进价："), reference);
        dlg.addPriceChoice(QStringLiteral("最近进价："), latest);
    }
    // prepare() can stop the dialog before it is shown, in which case nothing is staged.
    if (!dlg.prepare() || kv::ui::execModal(&dlg) != QDialog::Accepted)
        return;
    if (!widgets::runSave([&](data::Tx &tx) { document::addLine(tx, code, dlg.price(), dlg.quantity()); }, this))
        return;
    reopenLines(0);
}

void StockDocument::editLine(int id, const QString &code)
{
    widgets::DataGrid *g = ui->DBGridEh2;
    // Locating the line also makes its row current, so the name and unit below come from that
    // line; an id that is no longer present stops here.
    if (!g->locate(QStringLiteral("id"), QString::number(id)))
        return;
    TFjhsl dlg(this);
    const TFjhsl::Product p{code, g->currentText(QStringLiteral("P_Name")), g->currentText(QStringLiteral("P_Unit")),
                            g->currentText(QStringLiteral("Product_Lb"))};
    dlg.setLine(p, isPurchase(), Money::fromText(g->currentText(QStringLiteral("dj"))),
                Money::fromText(g->currentText(QStringLiteral("sl"))));
    dlg.keepLinePrice();
    if (!dlg.prepare() || kv::ui::execModal(&dlg) != QDialog::Accepted)
        return;
    if (!widgets::runSave([&](data::Tx &tx) { document::modifyLine(tx, id, dlg.price(), dlg.quantity()); }, this))
        return;
    reopenLines(id);
}

void StockDocument::Button2Click()
{
    widgets::DataGrid *g = ui->DBGridEh2;
    if (g->isEmpty())
        return;
    // The lines grid names its product code column p_id, in lower case.
    editLine(g->currentText(QStringLiteral("id")).toInt(), g->currentText(QStringLiteral("p_id")));
}

void StockDocument::Button3Click()
{
    widgets::DataGrid *g = ui->DBGridEh2;
    if (g->isEmpty())
        return;
    const int id = g->currentText(QStringLiteral("id")).toInt();
    // The id is read before the question, so the line deleted is the one that was current when
    // delete was pressed.
    if (!kv::ui::ask(QStringLiteral("是否要删除该记录?"), kv::ui::HintCaption, false, this))
        return;
    if (widgets::runSave([&](data::Tx &tx) { document::deleteLine(tx, id); }, this))
        reopenLines(0);
}

void StockDocument::Button4Click()
{
    if (ui->DBGridEh2->isEmpty()) {
        kv::ui::message(document::kNoLines, kv::ui::InfoCaption, kv::ui::Icon::Information, this);
        ui->Edit1->setFocus();
        return;
    }
    const int s = ui->ComboBox2->currentIndex();
    // Index 0 is the no-supplier entry, and saving without a supplier needs a yes.
    if (s <= 0 && !kv::ui::ask(QStringLiteral("供货商为空，是否继续保存?"), kv::ui::HintCaption, false, this))
        return;
    // An index outside m_supplierIds also falls back to an empty supplier id.
    const QString supplierId = s > 0 && s < m_supplierIds.size() ? m_supplierIds[s] : QString();
    // Whether stock may go below zero comes from the system parameters, and it is false when there
    // is no data module.
    const bool belowZero = data::dm() && data::dm()->SystemParams.Stock;
    // Only a return checks shortfalls. They are refused outright when stock may not go below zero,
    // and otherwise saved only after a yes.
    if (!isPurchase()) {
        QList<document::Shortfall> rows;
        if (!widgets::guarded(this, [&] { rows = document::shortfalls(); }))
            return;
        if (!rows.isEmpty()) {
            const QString list = document::shortfallText(rows);
            if (!belowZero) {
                kv::ui::message(document::kShortfallRefused + u'\n' + list, kv::ui::InfoCaption,
                                kv::ui::Icon::Information, this);
                return;
            }
            if (!kv::ui::ask(document::kShortfallQuestion + u'\n' + list, kv::ui::HintCaption, false, this))
                return;
        }
    }
    widgets::WaitCursor wait;
    // One timestamp is taken before the transaction and passed whole to the save.
    const DocumentStamp stamp = DocumentStamp::at(QDateTime::currentDateTime());
    const bool saved = widgets::runSave([&](data::Tx &tx) { document::save(tx, m_kind, supplierId, stamp, belowZero); }, this);
    wait.restore();
    if (!saved)
        return;
    // accept closes the dialog, and done then clears the staged lines.
    kv::ui::message(QStringLiteral("保存成功"), kv::ui::InfoCaption, kv::ui::Icon::Information, this);
    accept();
}

void StockDocument::Button5Click()
{
    if (!widgets::CheckRight(data::session().StockRights, data::rights::StockSuppliers, this))
        return;
    const std::optional<widgets::NewSupplier> added = widgets::addSupplier(this);
    if (!added)
        return;
    ui->ComboBox2->addItem(added->name);
    // Appending the trimmed code as the name is appended keeps ComboBox2 and m_supplierIds
    // aligned, so the new last index selects the new code.
    m_supplierIds << added->code.trimmed();
    ui->ComboBox2->setCurrentIndex(ui->ComboBox2->count() - 1);
}

bool StockDocument::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edit1 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        widgets::DataGrid *g = ui->DBGridEh1;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // totalCount is read only after waitForCount, so the one-match test uses the finished
            // count. One match is added at once, and several matches move focus to the grid.
            g->model()->waitForCount();
            if (g->model()->totalCount() == 1)
                Button1Click();
            else if (!g->isEmpty())
                g->view()->setFocus();
            return true;
        // Up and Down move the product grid's current row while typing stays in Edit1.
        case Qt::Key_Up:
            g->step(-1);
            return true;
        case Qt::Key_Down:
            g->step(1);
            return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void StockDocument::done(int r)
{
    // Clearing runs on both accept and reject, and the grids are closed after it.
    widgets::guarded(this, [&] { document::clearLines(); });
    ui->DBGridEh1->close();
    ui->DBGridEh2->close();
    QDialog::done(r);
}

} // namespace kv::stock
