/*
 * Adds or modifies one staff member. The opener fills the category choices with setCategories and,
 * for modify, calls setModify before prepare. load proposes the next Staff_ID in add mode. save
 * stores through runSave, keeps the trimmed code and name for the opener, and either accepts or,
 * in add mode with CheckBox3 ticked, clears itself and calls onSavedAndContinued.
 * SpeedButton1Click edits the category table and reloads the choices.
 */
#include "catalogue/TF_B_Staff_Add.h"
#include "ui_TF_B_Staff_Add.h"
#include "catalogue/TF_B_Staff_lb.h"
#include "data/DbError.h"
#include "data/ListSql.h"
#include "util/Dialogs.h"
#include "widgets/RunSave.h"

namespace kv::catalogue {

TF_B_Staff_Add::TF_B_Staff_Add(QWidget *parent) : EditorDialog(parent), ui(std::make_unique<Ui::TF_B_Staff_Add>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{staff::field::Code, ui->AdvEdit1},
                                 {staff::field::Name, ui->AdvEdit2},
                                 {staff::field::Category, ui->AdvComboBox1}});
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TF_B_Staff_Add::SpeedButton1Click);
    // Enter in the remark, the last field, saves.
    setFieldOrder({ui->AdvEdit1, ui->AdvEdit2, ui->AdvComboBox1, ui->AdvEdit3}, ui->Button1, LastField::LastSaves);
    ui->AdvEdit1->setFocus();
}

TF_B_Staff_Add::~TF_B_Staff_Add() = default;

void TF_B_Staff_Add::setCategories(const QStringList &names, int current)
{
    ui->AdvComboBox1->clear();
    ui->AdvComboBox1->addItems(names);
    // An empty list leaves no selection (-1); otherwise current is clamped, so current 5 with
    // three names selects index 2.
    ui->AdvComboBox1->setCurrentIndex(names.isEmpty() ? -1 : qBound(0, current, int(names.size()) - 1));
}

void TF_B_Staff_Add::setModify(const StaffRecord &s)
{
    m_mode = data::SaveMode::Modify;
    setWindowTitle(QStringLiteral("修改员工信息"));
    ui->AdvEdit1->setText(s.Staff_ID);
    ui->AdvEdit1->setEnabled(false);
    ui->AdvEdit2->setText(s.Staff_Name);
    // findText gives -1 for a category that is not in the list, which leaves the box blank.
    ui->AdvComboBox1->setCurrentIndex(ui->AdvComboBox1->findText(s.Staff_LB));
    ui->AdvEdit3->setText(s.Staff_bz);
    (s.disabled ? ui->RadioButton2 : ui->RadioButton1)->setChecked(true);
    // Continuing after a save applies to add mode only.
    saveOnce();
    ui->AdvEdit2->setFocus();
}

void TF_B_Staff_Add::saveOnce()
{
    ui->CheckBox3->setChecked(false);
    ui->CheckBox3->hide();
}

void TF_B_Staff_Add::load()
{
    // In modify mode the member's own code is kept.
    if (!isModify())
        ui->AdvEdit1->setText(data::nextCode("Staff", "Staff_ID"));
}

void TF_B_Staff_Add::save()
{
    StaffRecord s;
    s.Staff_ID = ui->AdvEdit1->text();
    s.Staff_Name = ui->AdvEdit2->text();
    s.Staff_LB = ui->AdvComboBox1->currentText();
    s.Staff_bz = ui->AdvEdit3->text();
    s.disabled = ui->RadioButton2->isChecked();
    if (!widgets::runSave([&](data::Tx &tx) { staff::save(tx, s, m_mode); }, this))
        return;
    ++m_saved;
    // Kept trimmed so the opener can locate the saved row through savedCode.
    m_savedCode = s.Staff_ID.trimmed();
    m_savedName = s.Staff_Name.trimmed();
    // The continue path keeps the chosen category and clears only the code, name, remark and
    // status.
    if (!isModify() && ui->CheckBox3->isChecked()) {
        ui->AdvEdit2->clear();
        ui->AdvEdit3->clear();
        ui->RadioButton1->setChecked(true);
        ui->AdvEdit1->clear();
        ui->AdvEdit1->setFocus();
        // prepare runs again to propose the next code; when it succeeds the code is selected.
        if (prepare())
            ui->AdvEdit1->selectAll();
        // Called after the form is reset, so the opener's reopen runs while the dialog shows the
        // next code.
        if (onSavedAndContinued)
            onSavedAndContinued(m_savedCode);
        return;
    }
    accept();
}

void TF_B_Staff_Add::SpeedButton1Click()
{
    TF_B_Staff_lb lb(this);
    try {
        // If the table cannot load, the category dialog is not shown and the choices stay as they
        // are.
        lb.load();
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
        return;
    }
    kv::ui::execModal(&lb);
    // The choices follow the edited table; the same position stays chosen.
    const int position = ui->AdvComboBox1->currentIndex();
    try {
        // On a database error the old choices remain.
        setCategories(staff::categoryNames(), position);
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
    }
}

} // namespace kv::catalogue
