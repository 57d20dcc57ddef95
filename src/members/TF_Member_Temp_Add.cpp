/*
 * Edits one prospect: the dialog is in add mode while m_id is 0, and setModify switches it to edit
 * mode. load fills the adviser list, and save builds a record from the fields and accepts only
 * when runSave succeeds.
 */
#include "members/TF_Member_Temp_Add.h"
#include "ui_TF_Member_Temp_Add.h"
#include "widgets/RunSave.h"

namespace kv::members {

namespace {
// This is the first adviser entry and is selected by default in add mode.
const QString kNone = QStringLiteral("无");
}

TF_Member_Temp_Add::TF_Member_Temp_Add(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TF_Member_Temp_Add>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{membertemp::field::Name, ui->AdvEdit1}});
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    setFieldOrder({ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit3, ui->AdvComboBox4, ui->AdvEdit4}, ui->Button1);
    ui->AdvEdit1->setFocus();
}

TF_Member_Temp_Add::~TF_Member_Temp_Add() = default;

void TF_Member_Temp_Add::setModify(const MemberTempRecord &r)
{
    // The list window calls this before prepare, so load already sees m_id and m_adviser.
    m_id = r.id;
    setWindowTitle(QStringLiteral("修改意向会员"));
    ui->AdvEdit1->setText(r.Member_Name);
    ui->AdvEdit2->setText(r.Member_Tel);
    ui->AdvEdit3->setText(r.Member_Add);
    ui->AdvEdit4->setText(r.bz);
    m_adviser = r.Staff_Name;
}

void TF_Member_Temp_Add::load()
{
    ui->AdvComboBox4->clear();
    ui->AdvComboBox4->addItem(kNone);
    ui->AdvComboBox4->addItems(membertemp::advisers());
    int at = 0;
    // For example, a stored adviser "Li" who is missing from the list is appended and selected; an
    // empty stored adviser is appended as a blank entry.
    if (m_id != 0) {
        at = ui->AdvComboBox4->findText(m_adviser);
        // An adviser who has left stays the prospect's adviser until the operator picks another.
        if (at < 0) {
            ui->AdvComboBox4->addItem(m_adviser);
            at = ui->AdvComboBox4->count() - 1;
        }
    }
    ui->AdvComboBox4->setCurrentIndex(at);
}

void TF_Member_Temp_Add::save()
{
    MemberTempRecord r;
    r.id = m_id;
    r.Member_Name = ui->AdvEdit1->text();
    r.Member_Tel = ui->AdvEdit2->text();
    r.Member_Add = ui->AdvEdit3->text();
    // The combo text is saved as shown, so choosing kNone stores that word as the adviser.
    r.Staff_Name = ui->AdvComboBox4->currentText();
    r.bz = ui->AdvEdit4->text();
    if (widgets::runSave([&](data::Tx &tx) { membertemp::save(tx, r); }, this))
        accept();
}

} // namespace kv::members
