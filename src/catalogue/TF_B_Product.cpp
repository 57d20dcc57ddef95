#include "catalogue/TF_B_Product.h"
#include "widgets/CategoryPanels.h"
#include "widgets/DataGrid.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "catalogue/TF_B_Product_Add.h"
#include "widgets/RunSave.h"
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv::catalogue {

using data::GridColumn;

TF_B_Product::TF_B_Product(QWidget *parent)
    : widgets::ListWindow(QStringLiteral("F_B_Product"), QStringLiteral("产品信息设置"), parent)
{
    setPrintTitle(QStringLiteral("产品信息表"));
    setKeysText(QStringLiteral("F2-增加项目 F3-修改项目 F4-删除项目 F5-打印 F6-导出 F7-导入 Esc-退出"));
    setCommandEnabled(Import, false); // the import window comes later

    m_tree = new widgets::CategoryTreePanel(data::CategoryTable::Product_Lb, &products::countInCategory, this);
    m_tree->setMinimumWidth(180);
    m_tree->setMaximumWidth(260);
    bodyLayout()->insertWidget(0, m_tree);
    connect(m_tree, &widgets::CategoryTreePanel::nodeSelected, this, &TF_B_Product::nodeSelected);
    // The list shows category names.
    connect(m_tree, &widgets::CategoryTreePanel::renamed, this, [this] {
        const QString code = grid()->currentText(QStringLiteral("P_ID"));
        reopen();
        grid()->locate(QStringLiteral("P_ID"), code);
    });

    AdvEdit1 = new QLineEdit(this);
    AdvEdit1->setObjectName(QStringLiteral("AdvEdit1"));
    AdvEdit1->setPlaceholderText(QStringLiteral("可以输入产品编号、名称、名称简码查询"));
    AdvEdit1->setToolTip(AdvEdit1->placeholderText());
    Button1 = new QPushButton(QStringLiteral("查询"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    CheckBox1 = new QCheckBox(QStringLiteral("显示禁用产品"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    connect(AdvEdit1, &QLineEdit::returnPressed, this, &TF_B_Product::search);
    connect(Button1, &QPushButton::clicked, this, &TF_B_Product::search);
    connect(CheckBox1, &QCheckBox::toggled, this, &TF_B_Product::search);
    auto *strip = new QHBoxLayout;
    strip->addWidget(AdvEdit1, 1);
    strip->addWidget(Button1);
    strip->addWidget(CheckBox1);
    gridColumn()->insertLayout(0, strip);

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

    try {
        m_tree->reload();
    } catch (const data::DbError &e) {
        ui::message(e.message(), QStringLiteral("系统信息"), ui::Icon::Warning, this);
    }
    search();
    restoreGridLayout();
    AdvEdit1->setFocus();
}

bool TF_B_Product::run(const ListQuery &q)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        grid()->open(q.sql, q.params);
    } catch (const data::DbError &e) {
        QApplication::restoreOverrideCursor();
        ui::message(e.message(), QStringLiteral("系统信息"), ui::Icon::Warning, this);
        return false;
    }
    QApplication::restoreOverrideCursor();
    m_last = q;
    return true;
}

void TF_B_Product::reopen()
{
    if (!m_last.sql.isEmpty())
        run(m_last);
}

void TF_B_Product::search()
{
    // The search covers the whole catalogue, whatever node is chosen.
    run(products::searchQuery(AdvEdit1->text(), CheckBox1->isChecked()));
}

void TF_B_Product::nodeSelected(QTreeWidgetItem *node)
{
    if (!node)
        return;
    if (m_tree->isTopNode(node))
        run(products::searchQuery(QString(), CheckBox1->isChecked()));
    else
        run(products::categoryQuery(data::subtreeCodes(node), CheckBox1->isChecked()));
}

namespace {
ProductRecord rowRecord(const widgets::DataGrid &g)
{
    ProductRecord p;
    p.P_ID = g.currentText(QStringLiteral("P_ID"));
    p.P_Name = g.currentText(QStringLiteral("P_Name"));
    p.P_TM = g.currentText(QStringLiteral("P_TM"));
    p.Product_Lb = g.currentText(QStringLiteral("Product_Lb"));
    p.P_Unit = g.currentText(QStringLiteral("p_unit"));
    p.P_Specification = g.currentText(QStringLiteral("P_Specification"));
    p.P_P_Price = Money::fromText(g.currentText(QStringLiteral("p_p_price")));
    p.P_S_Price = Money::fromText(g.currentText(QStringLiteral("P_S_Price")));
    const QString zt = g.currentText(QStringLiteral("p_zt")).trimmed();
    p.disabled = !zt.isEmpty() && zt != u"0";
    p.P_BZ = g.currentText(QStringLiteral("p_bz"));
    return p;
}
} // namespace

void TF_B_Product::addItem()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TF_B_Product_Add dlg(this);
    dlg.copyTree(m_tree->tree());
    dlg.onSavedAndContinued = [this](const QString &) { reopen(); };
    const bool ready = dlg.prepare();
    QApplication::restoreOverrideCursor();
    if (!ready)
        return;
    const int r = ui::execModal(&dlg);
    if (r == QDialog::Accepted || dlg.savedCount() > 0) {
        reopen();
        grid()->selectLast();
    }
}

void TF_B_Product::editItem()
{
    if (grid()->isEmpty())
        return;
    const ProductRecord p = rowRecord(*grid());
    TF_B_Product_Add dlg(this);
    dlg.copyTree(m_tree->tree());
    dlg.setModify(p, grid()->currentText(QStringLiteral("NoteName")));
    if (!dlg.prepare())
        return;
    if (ui::execModal(&dlg) == QDialog::Accepted) {
        reopen();
        grid()->locate(QStringLiteral("P_ID"), p.P_ID);
    }
}

void TF_B_Product::deleteItem()
{
    if (grid()->isEmpty())
        return;
    const QString code = grid()->currentText(QStringLiteral("P_ID"));
    const QString name = grid()->currentText(QStringLiteral("P_Name"));
    if (!ui::ask(QStringLiteral("是否要删除该产品？"), QStringLiteral("系统提示"), false, this))
        return;
    if (widgets::runSave([&] { products::remove(code, name); }, this))
        reopen();
}

} // namespace kv::catalogue
