/*
 * Edits a package together with its service lines. Lines are not held in the dialog: the line
 * picker writes them to the store under an owner, and the grid is reopened from the store after
 * each change. The owner is the package code in modify mode, or an empty code with the current
 * operator in add mode. save() writes the package with that owner inside runSave, then either
 * accepts or, in add mode with continue ticked, clears the form for the next package. done()
 * discards the operator's staged lines once, and the destructor calls done() if the dialog was
 * never closed.
 */
#include "catalogue/TF_B_Package_Add.h"
#include "ui_TF_B_Package_Add.h"
#include "catalogue/EditFields.h"
#include "catalogue/TFtcfwAdd.h"
#include "data/DbError.h"
#include "data/ListSql.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/RunSave.h"

namespace kv::catalogue {

using data::GridColumn;

TF_B_Package_Add::TF_B_Package_Add(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TF_B_Package_Add>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{packages::field::Code, ui->AdvEdit1}, {packages::field::Name, ui->AdvEdit2}});
    fields::money(ui->AdvEdit3);
    fields::money(ui->AdvEdit4);
    fields::whole(ui->AdvEdit5);
    // The count and total columns are flagged for summing.
    GridColumn count{QStringLiteral("Package_CS"), QStringLiteral("可用次数/数量"), GridColumn::Number, 90};
    count.sum = true;
    GridColumn total{QStringLiteral("zje"), QStringLiteral("合计"), GridColumn::Money, 80};
    total.sum = true;
    ui->DBGridEh1->setColumns({
        {QStringLiteral("s_id"), QStringLiteral("项目编号"), GridColumn::Text, 70},
        {QStringLiteral("s_name"), QStringLiteral("项目名称"), GridColumn::Text, 140},
        {QStringLiteral("s_price"), QStringLiteral("原价"), GridColumn::Money, 70},
        count,
        {QStringLiteral("Package_DJ"), QStringLiteral("优惠价"), GridColumn::Money, 70},
        total,
        {QStringLiteral("Package_ZQ"), QStringLiteral("保养周期"), GridColumn::Number, 70},
        {QStringLiteral("BZ"), QStringLiteral("备注"), GridColumn::Text, 120},
    });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_B_Package_Add::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TF_B_Package_Add::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TF_B_Package_Add::Button5Click);
    // Activating a row edits that line, just as Button4 does.
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, &TF_B_Package_Add::Button4Click);
    // Enter in the remark, the last field, saves.
    setFieldOrder({ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit3, ui->AdvEdit4, ui->AdvEdit5, ui->AdvEdit6}, ui->Button1,
                  LastField::LastSaves);
    ui->AdvEdit1->setFocus();
}

TF_B_Package_Add::~TF_B_Package_Add()
{
    // A dialog destroyed without being closed still runs done(), so its staged lines are discarded
    // there too.
    if (!m_discarded)
        done(QDialog::Rejected);
}

void TF_B_Package_Add::setModify(const PackageRecord &p)
{
    m_mode = data::SaveMode::Modify;
    setWindowTitle(QStringLiteral("修改套餐信息"));
    ui->AdvEdit1->setText(p.Package_id);
    ui->AdvEdit1->setEnabled(false);
    ui->AdvEdit2->setText(p.Package_Name);
    ui->AdvEdit3->setText(p.Package_Value.toString(2));
    ui->AdvEdit4->setText(p.Package_Price.toString(2));
    ui->AdvEdit5->setText(QString::number(p.Package_QX));
    ui->AdvEdit6->setText(p.Package_bz);
    (p.disabled ? ui->RadioButton2 : ui->RadioButton1)->setChecked(true);
    ui->CheckBox3->setChecked(false);
    // Continued adding applies only to new packages, so in modify mode the box is cleared and
    // hidden.
    ui->CheckBox3->hide();
    ui->AdvEdit2->setFocus();
}

LineOwner TF_B_Package_Add::owner() const
{
    // In add mode the package has no code yet, so the lines are keyed by an empty code and the
    // operator alone.
    return {isModify() ? ui->AdvEdit1->text().trimmed() : QString(), data::session().CurrentUser};
}

void TF_B_Package_Add::load()
{
    if (!isModify())
        ui->AdvEdit1->setText(data::nextCode("Package", "Package_ID"));
    ui->DBGridEh1->open(packages::linesQuery(owner()));
}

void TF_B_Package_Add::reloadLines()
{
    try {
        // Database errors are shown here rather than thrown, because this runs from button slots
        // after a change has already been written.
        ui->DBGridEh1->open(packages::linesQuery(owner()));
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
    }
}

void TF_B_Package_Add::Button3Click()
{
    TFtcfwAdd picker(this);
    // The picker gets mode 1 with the package code in modify mode, and mode 0 with an empty code
    // in add mode.
    picker.setMode(isModify() ? 1 : 0, owner().packageCode);
    if (kv::ui::execModal(&picker) != QDialog::Accepted)
        return;
    reloadLines();
    ui->DBGridEh1->selectLast();
}

void TF_B_Package_Add::Button4Click()
{
    if (ui->DBGridEh1->isEmpty())
        return;
    // The grid supplies only the row's id, so the full line is looked up by that id among the
    // owner's lines in the store. If no line matches, nothing opens.
    const int id = ui->DBGridEh1->currentText(QStringLiteral("id")).toInt();
    PackageLine line;
    bool found = false;
    try {
        for (const PackageLine &l : packages::lines(owner()))
            if (l.id == id) {
                line = l;
                found = true;
            }
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
        return;
    }
    if (!found)
        return;
    TFtcfwAdd picker(this);
    picker.setMode(isModify() ? 1 : 0, owner().packageCode);
    picker.setModifyLine(line);
    if (kv::ui::execModal(&picker) != QDialog::Accepted)
        return;
    reloadLines();
    // After the reload the cursor returns to the edited line by its service code.
    ui->DBGridEh1->locate(QStringLiteral("s_id"), line.S_ID);
}

void TF_B_Package_Add::Button5Click()
{
    if (ui->DBGridEh1->isEmpty())
        return;
    const int id = ui->DBGridEh1->currentText(QStringLiteral("id")).toInt();
    if (!kv::ui::ask(QStringLiteral("是否要从套餐中删除该服务项目?"), kv::ui::HintCaption, false, this))
        return;
    // The grid is reopened only if the delete committed.
    if (widgets::runSave([&](data::Tx &tx) { packages::deleteLine(tx, id, owner()); }, this))
        reloadLines();
}

void TF_B_Package_Add::save()
{
    PackageRecord p;
    p.Package_id = ui->AdvEdit1->text();
    p.Package_Name = ui->AdvEdit2->text();
    p.Package_Value = Money::fromText(ui->AdvEdit3->text());
    p.Package_Price = Money::fromText(ui->AdvEdit4->text());
    p.Package_QX = fields::wholeValue(ui->AdvEdit5);
    p.Package_bz = ui->AdvEdit6->text();
    p.disabled = ui->RadioButton2->isChecked();
    if (!widgets::runSave([&](data::Tx &tx) { packages::save(tx, p, m_mode, owner()); }, this))
        return;
    // m_saved counts every save made during the dialog's life, including each continued add.
    ++m_saved;
    m_savedCode = p.Package_id.trimmed();
    // With continue ticked in add mode, the form resets to a blank name and remark, zero amounts
    // and enabled. prepare() then proposes the next code, which is selected so that typing
    // replaces it.
    if (!isModify() && ui->CheckBox3->isChecked()) {
        ui->AdvEdit2->clear();
        ui->AdvEdit6->clear();
        ui->AdvEdit3->setText(QStringLiteral("0.00"));
        ui->AdvEdit4->setText(QStringLiteral("0.00"));
        ui->AdvEdit5->setText(QStringLiteral("0"));
        ui->RadioButton1->setChecked(true);
        ui->AdvEdit1->clear();
        ui->AdvEdit1->setFocus();
        if (prepare())
            ui->AdvEdit1->selectAll();
        // The callback receives the trimmed code that was just saved.
        if (onSavedAndContinued)
            onSavedAndContinued(m_savedCode);
        return;
    }
    accept();
}

void TF_B_Package_Add::done(int r)
{
    // Saved or not, the operator's lines no save took go.
    if (!m_discarded) {
        m_discarded = true;
        const QString op = data::session().CurrentUser;
        // The discard's result is not checked, so the dialog closes whether or not the discard
        // succeeded. m_discarded is set first, so a second done() call or the destructor does not
        // discard again.
        widgets::runSave([&](data::Tx &) { packages::discardStaged(op); }, this);
        ui->DBGridEh1->close();
    }
    QDialog::done(r);
}

} // namespace kv::catalogue
