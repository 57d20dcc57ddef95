/*
 * A list window of products and their stock, used to set opening stock. The category combo and the
 * search text feed opening::listQuery. 建账 opens TF_PartBeginAdd for the current row and then
 * reloads the list on the same product. A product that already has other stock movements is
 * refused. Without the cost right, the purchase price, cost price and stock value columns are
 * withheld.
 */
#include "stock/TF_Stock_Beginning.h"
#include "stock/StockStore.h"
#include "stock/TF_PartBeginAdd.h"
#include "data/DbError.h"
#include "ui_TF_Stock_Beginning.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorBox.h"
#include "widgets/GridOutput.h"
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

namespace kv::stock {

using data::GridColumn;

TF_Stock_Beginning::TF_Stock_Beginning(QWidget *parent)
    : widgets::ListWindow(QStringLiteral("F_Stock_Beginning"), QStringLiteral("期初建账"), parent),
      ui(std::make_unique<Ui::TF_Stock_Beginning>())
{
    auto *body = new QWidget(this);
    ui->setupUi(body);
    setBody(body);
    setPrintTitle(QStringLiteral("产品期初建账表"));
    setKeysText(QStringLiteral("F2-建账 F3-打印 F4-导出 Esc-退出"));
    hideCommands({Add, Delete, Import});
    button(Edit)->setText(QStringLiteral("建账"));
    action(Edit)->setText(QStringLiteral("建账"));
    // This window's keys: F2 建账, F3 打印, F4 导出.
    setCommandKey(Edit, Qt::Key_F2);
    setCommandKey(Print, Qt::Key_F3);
    setCommandKey(Export, Qt::Key_F4);

    grid()->setColumns({
        {QStringLiteral("P_ID"), QStringLiteral("产品编号"), GridColumn::Text, 80},
        {QStringLiteral("P_Name"), QStringLiteral("产品名称"), GridColumn::Text, 160},
        {QStringLiteral("NoteName"), QStringLiteral("产品类别"), GridColumn::Text, 100},
        {QStringLiteral("P_TM"), QStringLiteral("产品条码"), GridColumn::Text, 110},
        {QStringLiteral("P_Unit"), QStringLiteral("单位"), GridColumn::Text, 50},
        {QStringLiteral("P_Specification"), QStringLiteral("规格"), GridColumn::Text, 80},
        {QStringLiteral("P_P_Price"), QStringLiteral("进价"), GridColumn::Money, 70},
        {QStringLiteral("P_S_Price"), QStringLiteral("售价"), GridColumn::Money, 70},
        {QStringLiteral("P_SL"), QStringLiteral("库存数量"), GridColumn::Number, 70, true, true},
        {QStringLiteral("P_CBJ"), QStringLiteral("成本价"), GridColumn::Money, 70},
        {QStringLiteral("zje"), QStringLiteral("库存总值"), GridColumn::Money, 90, true, true},
    });

    ui->AdvComboBox1->addItem(QStringLiteral("所有产品"));
    // When loading the categories fails, the combo holds only the 所有产品 entry.
    widgets::guarded(this, [&] { ui->AdvComboBox1->addItems(categoryNames()); });
    ui->AdvComboBox1->setCurrentIndex(0);
    connect(ui->AdvComboBox1, &QComboBox::currentIndexChanged, this, &TF_Stock_Beginning::search);
    connect(ui->AdvEdit2, &QLineEdit::returnPressed, this, &TF_Stock_Beginning::search);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Stock_Beginning::search);
    // Runs the first query as the window opens; setCurrentIndex(0) above triggered none because
    // the currentIndexChanged connection came after it.
    search();
    restoreGridLayout();
    if (!showsCost())
        grid()->withholdColumns({QStringLiteral("P_P_Price"), QStringLiteral("P_CBJ"), QStringLiteral("zje")});
    ui->AdvEdit2->setFocus();
}

TF_Stock_Beginning::~TF_Stock_Beginning() = default;

void TF_Stock_Beginning::search()
{
    // Index 0 is 所有产品 and is passed on as an empty category; any other index passes its category
    // name.
    const QString category = ui->AdvComboBox1->currentIndex() > 0 ? ui->AdvComboBox1->currentText() : QString();
    showQuery(opening::listQuery(category, ui->AdvEdit2->text()));
}

void TF_Stock_Beginning::editItem()
{
    if (grid()->isEmpty())
        return;
    const QString code = grid()->currentText(QStringLiteral("P_ID"));
    int others = 0;
    // If counting the movements fails, the method returns without opening the dialog.
    if (!widgets::guarded(this, [&] { others = opening::otherMovements(code); }))
        return;
    // One or more other movements refuse the entry, so opening stock is only entered for a product
    // with no other movements.
    if (others >= 1) {
        kv::ui::message(opening::kRefusal, kv::ui::InfoCaption, kv::ui::Icon::Information, this);
        return;
    }
    const Money quantity = Money::fromText(grid()->currentText(QStringLiteral("P_SL")));
    // With zero stock the purchase price is offered, otherwise the cost price; for example,
    // quantity 0 and 进价 12.00 prefill a price of 12.00.
    const Money price = Money::fromText(
        grid()->currentText(quantity.isZero() ? QStringLiteral("P_P_Price") : QStringLiteral("P_CBJ")));
    TF_PartBeginAdd dlg(this);
    // Without the right to see costs the price is typed, not shown; untouched, the stored
    // one stands.
    if (showsCost())
        dlg.setEntry(code, quantity, price, Money::fromText(grid()->currentText(QStringLiteral("zje"))));
    else
        dlg.setHiddenEntry(code, quantity, price);
    // Only a saved entry reloads the list, which keeps the current row on the same product code.
    if (kv::ui::execModal(&dlg) == QDialog::Accepted)
        reopenAndLocate(QStringLiteral("P_ID"), code);
}

void TF_Stock_Beginning::printItems()
{
    // The printed heading adds the combo's text, so 所有产品 appears when no category is chosen.
    widgets::printList(*grid(),
                       QStringLiteral("产品期初建账表\n产品类型：") + ui->AdvComboBox1->currentText(), this);
}

} // namespace kv::stock
