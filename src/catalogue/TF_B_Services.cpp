/*
 * Lists services in a ListWindow with a category tree beside the grid. The search box and the
 * disabled toggle query the whole catalogue. Picking a tree node lists that node's subtree, or
 * everything for the top node. Add and edit go through TF_B_Services_Add, and delete goes through
 * services::remove. Each dialog gets a copy of the panel's tree, so its category picker offers the
 * same categories.
 */
#include "catalogue/TF_B_Services.h"
#include "ui_TF_B_Services.h"
#include "catalogue/ServiceStore.h"
#include "catalogue/TF_B_Services_Add.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "widgets/CategoryPanels.h"
#include "widgets/DataGrid.h"
#include <QTreeWidget>

namespace kv::catalogue {

using data::GridColumn;

TF_B_Services::TF_B_Services(QWidget *parent)
    : widgets::ListWindow(QStringLiteral("F_B_Services"), QStringLiteral("服务项目设置"), parent),
      ui(std::make_unique<Ui::TF_B_Services>())
{
    auto *body = new QWidget(this);
    ui->setupUi(body);
    setBody(body);
    setPrintTitle(QStringLiteral("服务项目表"));
    setKeysText(QStringLiteral("F2-增加项目 F3-修改项目 F4-删除项目 F5-打印 F6-导出 Esc-退出"));
    // This list has no import command.
    setCommandEnabled(Import, false);

    // Binds the panel to the services category table together with services::countInCategory.
    ui->CategoryPanel->setTable(data::CategoryTable::Services_Lb, &services::countInCategory);
    connect(ui->CategoryPanel, &widgets::CategoryTreePanel::nodeSelected, this, &TF_B_Services::nodeSelected);
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, this, &TF_B_Services::search);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_B_Services::search);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TF_B_Services::search);
    // After a category rename the grid is reopened so NoteName shows the new name, and the cursor
    // returns to the same S_ID.
    connect(ui->CategoryPanel, &widgets::CategoryTreePanel::renamed, this, [this] {
        reopenAndLocate(QStringLiteral("S_ID"), grid()->currentText(QStringLiteral("S_ID")));
    });

    grid()->setColumns({
        {QStringLiteral("S_ID"), QStringLiteral("项目编号"), GridColumn::Text, 80},
        {QStringLiteral("S_Name"), QStringLiteral("项目名称"), GridColumn::Text, 160},
        {QStringLiteral("NoteName"), QStringLiteral("项目类别"), GridColumn::Text, 100},
        {QStringLiteral("S_Price"), QStringLiteral("售价"), GridColumn::Money, 70},
        {QStringLiteral("S_zt"), QStringLiteral("是否禁用"), GridColumn::Check, 60},
        {QStringLiteral("S_Time"), QStringLiteral("所需时间"), GridColumn::Number, 70},
        {QStringLiteral("S_HF"), QStringLiteral("回访时间(天)"), GridColumn::Number, 80},
        {QStringLiteral("S_Hlzq"), QStringLiteral("保养周期(天)"), GridColumn::Number, 80},
        {QStringLiteral("S_bz"), QStringLiteral("备注"), GridColumn::Text, 160},
    });

    // The tree is filled before the first query; the saved grid layout is restored only after the
    // columns exist and rows are shown.
    widgets::reloadShown(ui->CategoryPanel);
    search();
    restoreGridLayout();
    ui->AdvEdit1->setFocus();
}

TF_B_Services::~TF_B_Services() = default;

void TF_B_Services::search()
{
    // The search covers the whole catalogue, whatever node is chosen.
    showQuery(services::searchQuery(ui->AdvEdit1->text(), ui->CheckBox1->isChecked()));
}

void TF_B_Services::nodeSelected(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // The top node lists everything, the same as an empty search; a deeper node lists the codes of
    // that node and all its descendants.
    if (ui->CategoryPanel->isTopNode(node))
        showQuery(services::searchQuery(QString(), ui->CheckBox1->isChecked()));
    else
        showQuery(services::categoryQuery(widgets::subtreeCodes(node), ui->CheckBox1->isChecked()));
}

void TF_B_Services::addItem()
{
    TF_B_Services_Add dlg(this);
    dlg.copyTree(ui->CategoryPanel->tree());
    addThrough(dlg);
}

void TF_B_Services::editItem()
{
    editCurrent([this] {
        const widgets::DataGrid &g = *grid();
        ServiceRecord s;
        s.S_ID = g.currentText(QStringLiteral("S_ID"));
        s.S_Name = g.currentText(QStringLiteral("S_Name"));
        // The record takes the category code, while the category name shown in NoteName goes to
        // setModify separately.
        s.Services_Lb = g.currentText(QStringLiteral("Services_Lb"));
        const QString zt = g.currentText(QStringLiteral("S_zt")).trimmed();
        // Any non-blank value other than "0" counts as disabled, for example "1"; a blank cell
        // counts as enabled.
        s.disabled = !zt.isEmpty() && zt != u"0";
        s.S_Price = Money::fromText(g.currentText(QStringLiteral("S_Price")));
        s.S_Time = g.currentText(QStringLiteral("S_Time")).toInt();
        s.S_Bz = g.currentText(QStringLiteral("S_bz"));
        s.S_HF = g.currentText(QStringLiteral("S_HF")).toInt();
        s.S_Hlzq = g.currentText(QStringLiteral("S_Hlzq")).toInt();
        TF_B_Services_Add dlg(this);
        dlg.copyTree(ui->CategoryPanel->tree());
        dlg.setModify(s, g.currentText(QStringLiteral("NoteName")));
        // Returns true only when prepare succeeds and the dialog is accepted; a cancelled edit
        // returns false.
        return dlg.prepare() && kv::ui::execModal(&dlg) == QDialog::Accepted;
    });
}

void TF_B_Services::deleteItem()
{
    // Code and name are read before the confirmation so the store call gets the row that was
    // current when delete was chosen.
    const QString code = grid()->currentText(QStringLiteral("S_ID"));
    const QString name = grid()->currentText(QStringLiteral("S_Name"));
    // The store refuses a service that was sold or used from a package.
    deleteCurrent(QStringLiteral("是否要删除该服务项目？"), {}, [&](data::Tx &tx) { services::remove(tx, code, name); });
}

} // namespace kv::catalogue
