/*
 * Lists packages in a ListWindow and routes its add, edit and delete commands to the package store
 * and the package dialog. The grid's columns are set first, then search() fills the grid from the
 * search text and the disabled box, and then the saved grid layout is restored. Edit rebuilds a
 * PackageRecord from the current row and opens the dialog in modify mode. Delete reads the row's
 * code and name and removes the package in a transaction after confirmation.
 */
#include "catalogue/TF_B_Package.h"
#include "ui_TF_B_Package.h"
#include "catalogue/PackageStore.h"
#include "catalogue/TF_B_Package_Add.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"

namespace kv::catalogue {

using data::GridColumn;

TF_B_Package::TF_B_Package(QWidget *parent)
    : widgets::ListWindow(QStringLiteral("F_B_Package"), QStringLiteral("套餐信息"), parent),
      ui(std::make_unique<Ui::TF_B_Package>())
{
    auto *body = new QWidget(this);
    ui->setupUi(body);
    setBody(body);
    setPrintTitle(QStringLiteral("套餐信息表"));
    setKeysText(QStringLiteral("F2-增加 F3-修改 F4-删除 F5-打印 F6-导出 Esc-退出"));
    // Packages have no import, so the import command is turned off and the keys text offers no F7.
    setCommandEnabled(Import, false);
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, this, &TF_B_Package::search);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_B_Package::search);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TF_B_Package::search);
    grid()->setColumns({
        {QStringLiteral("Package_ID"), QStringLiteral("套餐编号"), GridColumn::Text, 80},
        {QStringLiteral("Package_Name"), QStringLiteral("套餐名称"), GridColumn::Text, 140},
        {QStringLiteral("Package_Value"), QStringLiteral("套餐价值"), GridColumn::Money, 80},
        {QStringLiteral("Package_Price"), QStringLiteral("售价"), GridColumn::Money, 80},
        {QStringLiteral("Package_zt"), QStringLiteral("是否禁用"), GridColumn::Check, 60},
        {QStringLiteral("Package_mx"), QStringLiteral("所含服务项目"), GridColumn::Text, 220},
        {QStringLiteral("Package_bz"), QStringLiteral("备注"), GridColumn::Text, 140},
    });
    search();
    restoreGridLayout();
    ui->AdvEdit1->setFocus();
}

TF_B_Package::~TF_B_Package() = default;

void TF_B_Package::search()
{
    showQuery(packages::searchQuery(ui->AdvEdit1->text(), ui->CheckBox1->isChecked()));
}

void TF_B_Package::addItem()
{
    TF_B_Package_Add dlg(this);
    addThrough(dlg);
}

void TF_B_Package::editItem()
{
    editCurrent([this] {
        const widgets::DataGrid &g = *grid();
        PackageRecord p;
        p.Package_id = g.currentText(QStringLiteral("Package_ID"));
        p.Package_Name = g.currentText(QStringLiteral("Package_Name"));
        p.Package_Value = Money::fromText(g.currentText(QStringLiteral("Package_Value")));
        p.Package_Price = Money::fromText(g.currentText(QStringLiteral("Package_Price")));
        const QString zt = g.currentText(QStringLiteral("Package_zt")).trimmed();
        // Only an empty flag or "0" means enabled; "1", "True" or any other text marks the package
        // disabled.
        p.disabled = !zt.isEmpty() && zt != u"0";
        p.Package_bz = g.currentText(QStringLiteral("Package_bz"));
        // QString::toInt gives 0 for empty or non-numeric text.
        p.Package_QX = g.currentText(QStringLiteral("Package_QX")).toInt();
        TF_B_Package_Add dlg(this);
        dlg.setModify(p);
        // The dialog reads its data in prepare(). The lambda is true only when that succeeds and
        // the operator saves, so a cancelled edit or a failed read reports false to editCurrent.
        return dlg.prepare() && kv::ui::execModal(&dlg) == QDialog::Accepted;
    });
}

void TF_B_Package::deleteItem()
{
    // Code and name are read before deleteCurrent runs. The lambda takes them by reference, so
    // they must stay alive until deleteCurrent returns.
    const QString code = grid()->currentText(QStringLiteral("Package_ID"));
    const QString name = grid()->currentText(QStringLiteral("Package_Name"));
    deleteCurrent(QStringLiteral("是否要删除该套餐信息？"), {}, [&](data::Tx &tx) { packages::remove(tx, code, name); });
}

} // namespace kv::catalogue
