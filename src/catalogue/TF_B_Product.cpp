/*
 * Lists products beside a category tree and routes the list commands to the product store and the
 * product dialog. A search covers the whole catalogue, filtered by the search text and the
 * disabled box. Choosing a tree node shows that node's subtree instead, or everything at the top
 * node. Add and edit pass the tree to the dialog for its category picker, and edit also rebuilds a
 * ProductRecord from the current row. Import opens the sheet import and reopens the list only when
 * rows were imported.
 */
#include "catalogue/TF_B_Product.h"
#include "catalogue/ProductStore.h"
#include "catalogue/TF_B_Product_Add.h"
#include "catalogue/TF_M_Input_new.h"
#include "data/DbError.h"
#include "stock/StockStore.h"
#include "ui_TF_B_Product.h"
#include "util/Dialogs.h"
#include "widgets/CategoryPanels.h"
#include "widgets/DataGrid.h"
#include <QApplication>
#include <QTreeWidget>

namespace kv::catalogue {

using data::GridColumn;

TF_B_Product::TF_B_Product(QWidget *parent)
    : widgets::ListWindow(QStringLiteral("F_B_Product"), QStringLiteral("产品信息设置"), parent),
      ui(std::make_unique<Ui::TF_B_Product>())
{
    auto *body = new QWidget(this);
    ui->setupUi(body);
    setBody(body);
    setPrintTitle(QStringLiteral("产品信息表"));
    setKeysText(QStringLiteral("F2-增加项目 F3-修改项目 F4-删除项目 F5-打印 F6-导出 F7-导入 Esc-退出"));

    // The panel is given the product category table and a function that counts the products in a
    // category.
    ui->CategoryPanel->setTable(data::CategoryTable::Product_Lb, &products::countInCategory);
    connect(ui->CategoryPanel, &widgets::CategoryTreePanel::nodeSelected, this, &TF_B_Product::nodeSelected);
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, this, &TF_B_Product::search);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_B_Product::search);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TF_B_Product::search);
    // The list shows category names.
    connect(ui->CategoryPanel, &widgets::CategoryTreePanel::renamed, this, [this] {
        reopenAndLocate(QStringLiteral("P_ID"), grid()->currentText(QStringLiteral("P_ID")));
    });

    grid()->setColumns({
        {QStringLiteral("P_ID"), QStringLiteral("产品编号"), GridColumn::Text, 80},
        {QStringLiteral("P_Name"), QStringLiteral("产品名称"), GridColumn::Text, 160},
        {QStringLiteral("NoteName"), QStringLiteral("产品类别"), GridColumn::Text, 100},
        {QStringLiteral("P_TM"), QStringLiteral("产品条码"), GridColumn::Text, 110},
        {QStringLiteral("p_unit"), QStringLiteral("单位"), GridColumn::Text, 50},
        {QStringLiteral("P_Specification"), QStringLiteral("规格"), GridColumn::Text, 80},
        {QStringLiteral("p_p_price"), QStringLiteral("进价"), GridColumn::Money, 70},
        {QStringLiteral("P_S_Price"), QStringLiteral("售价"), GridColumn::Money, 70},
        {QStringLiteral("p_zt"), QStringLiteral("是否禁用"), GridColumn::Check, 60},
        {QStringLiteral("p_bz"), QStringLiteral("备注"), GridColumn::Text, 160},
    });

    // The tree is loaded before the first search, and the saved grid layout is restored only after
    // the columns and data are in place.
    widgets::reloadShown(ui->CategoryPanel);
    search();
    restoreGridLayout();
    // Without the right to see costs, the purchase price column is withheld, and this step comes
    // after the layout restore.
    if (!stock::showsCost())
        grid()->withholdColumns({QStringLiteral("p_p_price")});
    ui->AdvEdit1->setFocus();
}

TF_B_Product::~TF_B_Product() = default;

void TF_B_Product::search()
{
    // The search covers the whole catalogue, whatever node is chosen.
    showQuery(products::searchQuery(ui->AdvEdit1->text(), ui->CheckBox1->isChecked()));
}

void TF_B_Product::nodeSelected(QTreeWidgetItem *node)
{
    // A null node changes nothing.
    if (!node)
        return;
    // The top node stands for the whole catalogue and is listed with an empty search text. Any
    // other node is listed by the codes that subtreeCodes gives for it. The search field is
    // ignored either way, while the disabled box is honoured.
    if (ui->CategoryPanel->isTopNode(node))
        showQuery(products::searchQuery(QString(), ui->CheckBox1->isChecked()));
    else
        showQuery(products::categoryQuery(widgets::subtreeCodes(node), ui->CheckBox1->isChecked()));
}

namespace {
ProductRecord rowRecord(const widgets::DataGrid &g)
{
    ProductRecord p;
    p.P_ID = g.currentText(QStringLiteral("P_ID"));
    p.P_Name = g.currentText(QStringLiteral("P_Name"));
    p.P_TM = g.currentText(QStringLiteral("P_TM"));
    // Product_Lb is the category code; the category name from NoteName is passed to the dialog
    // separately.
    p.Product_Lb = g.currentText(QStringLiteral("Product_Lb"));
    p.P_Unit = g.currentText(QStringLiteral("p_unit"));
    p.P_Specification = g.currentText(QStringLiteral("P_Specification"));
    p.P_P_Price = Money::fromText(g.currentText(QStringLiteral("p_p_price")));
    p.P_S_Price = Money::fromText(g.currentText(QStringLiteral("P_S_Price")));
    const QString zt = g.currentText(QStringLiteral("p_zt")).trimmed();
    // An empty flag or "0" means enabled; any other text marks the product disabled.
    p.disabled = !zt.isEmpty() && zt != u"0";
    p.P_BZ = g.currentText(QStringLiteral("p_bz"));
    return p;
}
} // namespace

void TF_B_Product::addItem()
{
    TF_B_Product_Add dlg(this);
    // Both add and edit give the dialog the list's tree for its category picker.
    dlg.copyTree(ui->CategoryPanel->tree());
    addThrough(dlg);
}

void TF_B_Product::editItem()
{
    editCurrent([this] {
        TF_B_Product_Add dlg(this);
        dlg.copyTree(ui->CategoryPanel->tree());
        dlg.setModify(rowRecord(*grid()), grid()->currentText(QStringLiteral("NoteName")));
        // True only when prepare() succeeds and the operator saves.
        return dlg.prepare() && kv::ui::execModal(&dlg) == QDialog::Accepted;
    });
}

void TF_B_Product::deleteItem()
{
    const QString code = grid()->currentText(QStringLiteral("P_ID"));
    const QString name = grid()->currentText(QStringLiteral("P_Name"));
    // The store refuses a product that was sold.
    deleteCurrent(QStringLiteral("是否要删除该产品？"), {}, [&](data::Tx &tx) { products::remove(tx, code, name); });
}

void TF_B_Product::importItems()
{
    TF_M_Input_new dlg(this);
    kv::ui::execModal(&dlg);
    // The list is reopened only when the import reports that rows were taken in.
    if (dlg.imported())
        reopen();
}

} // namespace kv::catalogue
