/*
 * Lists the branch's staff with a search box, a disabled toggle and a category filter whose first
 * entry, kAll, means no filter. The category names load once in the constructor. If that load
 * fails, a warning is shown and only kAll remains. Add and edit go through TF_B_Staff_Add, which
 * gets the filter's names without kAll as its choices, and delete goes through staff::remove.
 */
#include "catalogue/TF_B_Staff.h"
#include "ui_TF_B_Staff.h"
#include "catalogue/StaffStore.h"
#include "catalogue/TF_B_Staff_Add.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"

namespace kv::catalogue {

using data::GridColumn;

namespace {
// Always the filter's first entry; categoryChoices and search both rely on that position.
const QString kAll = QStringLiteral("所有类别");
}

TF_B_Staff::TF_B_Staff(QWidget *parent)
    : widgets::ListWindow(QStringLiteral("F_B_Staff"), QStringLiteral("员工信息"), parent),
      ui(std::make_unique<Ui::TF_B_Staff>())
{
    auto *body = new QWidget(this);
    ui->setupUi(body);
    setBody(body);
    setPrintTitle(QStringLiteral("员工信息表"));
    setKeysText(QStringLiteral("F2-增加 F3-修改 F4-删除 F5-打印 F6-导出 Esc-退出"));
    setCommandEnabled(Import, false);
    ui->AdvComboBox1->addItem(kAll);
    // A database error here only warns, so the window still opens.
    try {
        ui->AdvComboBox1->addItems(staff::categoryNames());
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
    }
    ui->AdvComboBox1->setCurrentIndex(0);
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, this, &TF_B_Staff::search);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_B_Staff::search);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TF_B_Staff::search);
    // All four controls rerun the same search.
    connect(ui->AdvComboBox1, &QComboBox::currentIndexChanged, this, &TF_B_Staff::search);
    grid()->setColumns({
        {QStringLiteral("Staff_ID"), QStringLiteral("员工编号"), GridColumn::Text, 80},
        {QStringLiteral("Staff_Name"), QStringLiteral("员工姓名"), GridColumn::Text, 120},
        {QStringLiteral("Staff_LB"), QStringLiteral("员工类别"), GridColumn::Text, 100},
        {QStringLiteral("Chain_Name"), QStringLiteral("所属分店"), GridColumn::Text, 100},
        {QStringLiteral("Staff_zt"), QStringLiteral("是否禁用"), GridColumn::Check, 60},
        {QStringLiteral("Staff_bz"), QStringLiteral("备注"), GridColumn::Text, 160},
    });
    search();
    restoreGridLayout();
    ui->AdvEdit1->setFocus();
}

TF_B_Staff::~TF_B_Staff() = default;

void TF_B_Staff::search()
{
    // Index 0, kAll, passes an empty category, meaning no category filter.
    const QString category = ui->AdvComboBox1->currentIndex() > 0 ? ui->AdvComboBox1->currentText() : QString();
    showQuery(staff::searchQuery(ui->AdvEdit1->text(), ui->CheckBox1->isChecked(), category));
}

QStringList TF_B_Staff::categoryChoices() const
{
    QStringList out;
    // Starts at 1 to skip kAll; for example the entries [所有类别, A, B] give [A, B].
    for (int i = 1; i < ui->AdvComboBox1->count(); ++i)
        out << ui->AdvComboBox1->itemText(i);
    return out;
}

void TF_B_Staff::addItem()
{
    TF_B_Staff_Add dlg(this);
    dlg.setCategories(categoryChoices());
    // Each save-and-continue reopens the grid, so the new member shows while the dialog stays
    // open.
    dlg.onSavedAndContinued = [this](const QString &) { reopen(); };
    if (!dlg.prepare())
        return;
    const int r = kv::ui::execModal(&dlg);
    // Reopens even after a cancel when at least one save happened, and moves to the last saved
    // code.
    if (r == QDialog::Accepted || dlg.savedCount() > 0)
        reopenAndLocate(QStringLiteral("Staff_ID"), dlg.savedCode());
}

void TF_B_Staff::editItem()
{
    editCurrent([this] {
        const widgets::DataGrid &g = *grid();
        StaffRecord s;
        s.Staff_ID = g.currentText(QStringLiteral("Staff_ID"));
        s.Staff_Name = g.currentText(QStringLiteral("Staff_Name"));
        s.Staff_LB = g.currentText(QStringLiteral("Staff_LB"));
        s.Staff_bz = g.currentText(QStringLiteral("Staff_bz"));
        const QString zt = g.currentText(QStringLiteral("Staff_zt")).trimmed();
        // The same rule as the service list: any non-blank value other than "0" means disabled.
        s.disabled = !zt.isEmpty() && zt != u"0";
        TF_B_Staff_Add dlg(this);
        dlg.setCategories(categoryChoices());
        dlg.setModify(s);
        return dlg.prepare() && kv::ui::execModal(&dlg) == QDialog::Accepted;
    });
}

void TF_B_Staff::deleteItem()
{
    // Code and name are taken before the confirmation, so the store call gets the row that was
    // current when delete was chosen.
    const QString code = grid()->currentText(QStringLiteral("Staff_ID"));
    const QString name = grid()->currentText(QStringLiteral("Staff_Name"));
    // The store refuses a staff member with commission lines.
    deleteCurrent(QStringLiteral("是否要删除该员工？"), {}, [&](data::Tx &tx) { staff::remove(tx, code, name); });
}

} // namespace kv::catalogue
