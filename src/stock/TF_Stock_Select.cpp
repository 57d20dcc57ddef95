/*
 * A stock query window over queries::stockQuery, where the category combo, the search text and two
 * check boxes each rerun Button1Click. The grid's current row drives the actions. 明细 opens
 * TFspChange for the product after a movement-query right check. 修改成本价, reached only from the
 * context menu, opens TF_ChangeCB and writes the new cost through runSave. 导出 exports the grid as
 * shown. Cost and stock value columns are withheld without the cost right.
 */
#include "stock/TF_Stock_Select.h"
#include "stock/QueryStore.h"
#include "stock/StockStore.h"
#include "stock/TF_ChangeCB.h"
#include "stock/TFspChange.h"
#include "data/Session.h"
#include "ui_TF_Stock_Select.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorBox.h"
#include "widgets/GridOutput.h"
#include "widgets/RunSave.h"
#include "widgets/TF_Popedom.h"
#include "widgets/WaitCursor.h"
#include <QApplication>
#include <QMenu>
#include <QToolButton>

namespace kv::stock {

using data::GridColumn;

TF_Stock_Select::TF_Stock_Select(QWidget *parent)
    : widgets::ListWindow(QStringLiteral("F_Stock_Select"), QStringLiteral("库存查询"), parent),
      ui(std::make_unique<Ui::TF_Stock_Select>())
{
    auto *body = new QWidget(this);
    ui->setupUi(body);
    setBody(body);
    setPrintTitle(QStringLiteral("库存查询"));
    setKeysText(QStringLiteral("F4-明细 F5-打印 F6-导出 Esc-退出"));
    hideCommands({Add, Delete, Import});
    setCommandKey(Edit, Qt::Key_F4);
    button(Edit)->setText(QStringLiteral("明细"));
    action(Edit)->setText(QStringLiteral("明细"));
    contextMenu()->addAction(QStringLiteral("修改成本价"), this, &TF_Stock_Select::changeCost);

    grid()->setColumns({
        {QStringLiteral("P_ID"), QStringLiteral("产品编号"), GridColumn::Text, 80},
        {QStringLiteral("P_Name"), QStringLiteral("产品名称"), GridColumn::Text, 150},
        {QStringLiteral("NoteName"), QStringLiteral("产品类别"), GridColumn::Text, 90},
        {QStringLiteral("P_TM"), QStringLiteral("产品条码"), GridColumn::Text, 110},
        {QStringLiteral("P_Unit"), QStringLiteral("单位"), GridColumn::Text, 50},
        {QStringLiteral("P_Specification"), QStringLiteral("规格"), GridColumn::Text, 80},
        {QStringLiteral("P_SL"), QStringLiteral("库存数量"), GridColumn::Number, 70},
        {QStringLiteral("P_CBJ"), QStringLiteral("成本价"), GridColumn::Money, 70},
        {QStringLiteral("zcb"), QStringLiteral("库存总值"), GridColumn::Money, 90},
        {QStringLiteral("P_S_Price"), QStringLiteral("售价"), GridColumn::Money, 70},
        {QStringLiteral("zxs"), QStringLiteral("销售总值"), GridColumn::Money, 90},
        {QStringLiteral("Chain_Name"), QStringLiteral("所属分店"), GridColumn::Text, 90, false},
        {QStringLiteral("p_zt"), QStringLiteral("是否禁用"), GridColumn::Check, 60},
        {QStringLiteral("P_BZ"), QStringLiteral("备注"), GridColumn::Text, 120},
    });

    ui->AdvComboBox1->addItem(QStringLiteral("所有产品"));
    // Only a std::exception is caught here; when loading fails, the combo keeps only 所有产品.
    widgets::guarded<std::exception>(this, [&] { ui->AdvComboBox1->addItems(categoryNames()); });
    ui->AdvComboBox1->setCurrentIndex(0);
    restoreGridLayout();
    if (!showsCost())
        grid()->withholdColumns({QStringLiteral("P_CBJ"), QStringLiteral("zcb")});

    // activated, clicked and returnPressed are emitted only by user actions, so setting the index
    // above ran no query; the first query runs once, at the end of the constructor.
    connect(ui->AdvComboBox1, &QComboBox::activated, this, &TF_Stock_Select::Button1Click);
    connect(ui->AdvEdit2, &QLineEdit::returnPressed, this, &TF_Stock_Select::Button1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Stock_Select::Button1Click);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TF_Stock_Select::Button1Click);
    connect(ui->CheckBox2, &QCheckBox::clicked, this, &TF_Stock_Select::Button1Click);
    Button1Click();
    ui->AdvEdit2->setFocus();
}

TF_Stock_Select::~TF_Stock_Select() = default;

void TF_Stock_Select::Button1Click()
{
    // Index 0 (所有产品) means no category filter, and the search text is trimmed before it reaches
    // the query.
    const QString category = ui->AdvComboBox1->currentIndex() > 0 ? ui->AdvComboBox1->currentText() : QString();
    showQuery(queries::stockQuery(category, ui->AdvEdit2->text().trimmed(), ui->CheckBox1->isChecked(),
                                  ui->CheckBox2->isChecked()));
}

void TF_Stock_Select::editItem()
{
    if (grid()->isEmpty())
        return;
    // The movements have a right of their own.
    if (!widgets::CheckRight(data::session().StockRights, data::rights::StockMovementQuery, this))
        return;
    // The wait cursor covers the movement query that Button1Click runs on the new window, and it
    // is restored before the modal loop so the dialog opens with a normal cursor.
    widgets::WaitCursor wait;
    TFspChange w(this);
    // The search text is set before Button1Click so that the first query is already limited to
    // this product.
    w.setSearchText(grid()->currentText(QStringLiteral("P_ID")));
    w.Button1Click();
    wait.restore();
    kv::ui::execModal(&w);
}

void TF_Stock_Select::changeCost()
{
    if (grid()->isEmpty())
        return;
    // Changing the cost needs its own right, separate from viewing; without it nothing opens.
    if (!widgets::CheckRight(data::session().StockRights, data::rights::StockChangeCost, this))
        return;
    const QString code = grid()->currentText(QStringLiteral("P_ID"));
    TF_ChangeCB dlg(this);
    dlg.setProduct(code, grid()->currentText(QStringLiteral("P_Name")), grid()->currentText(QStringLiteral("NoteName")),
                   Money::fromText(grid()->currentText(QStringLiteral("P_CBJ"))));
    if (kv::ui::execModal(&dlg) != QDialog::Accepted)
        return;
    // Both the parsed cost and the raw typed text go to changeCost. A failed save leaves the grid
    // as it is, and a saved one reloads it on the same product.
    if (widgets::runSave([&](data::Tx &tx) { queries::changeCost(tx, code, dlg.cost(), dlg.typed()); }, this))
        reopenAndLocate(QStringLiteral("P_ID"), code);
}

void TF_Stock_Select::exportItems()
{
    widgets::exportList(*grid(), QStringLiteral("库存查询"), this, QStringLiteral("导出完成！"));
}

} // namespace kv::stock
