/*
 * Edits one operator (name, password typed twice, and a rights tree) and saves it through
 * SaveOperator inside a transaction. Without setModify, m_id stays empty and the save inserts a
 * new operator. With it, the id and the rights as read are kept, so the update only writes over a
 * row that still holds them. On success m_id holds the saved id, which the caller reads through
 * savedId, and the dialog accepts. A refusal shows its message, and a row changed or deleted
 * elsewhere also closes the editor with reject.
 */
#include "app/TF_U_User.h"
#include "app/UserStore.h"
#include "ui_TF_U_User.h"
#include "widgets/EditorDialog.h"
#include "widgets/RunSave.h"

namespace kv::app {

TF_U_User::TF_U_User(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_U_User>())
{
    ui->setupUi(this);
    // Ties the field keys carried by SaveOperator's refusals to the edits they concern.
    widgets::setFieldKeys(this, {{operatorField::Name, ui->Edit1}, {operatorField::Confirmation, ui->Edit2}});
    BuildRightsTree(ui->RzCheckTree1);
    // The rights group starts hidden and the window at its collapsed height; CheckBox1Click
    // switches between 213 and 430.
    ui->GroupBox2->setVisible(false);
    resize(width(), 213);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TF_U_User::CheckBox1Click);
    // Enter walks from the name to the password to the confirmation, and Enter in the confirmation
    // saves.
    connect(ui->Edit1, &QLineEdit::returnPressed, ui->Edit2, qOverload<>(&QWidget::setFocus));
    connect(ui->Edit2, &QLineEdit::returnPressed, ui->Edit3, qOverload<>(&QWidget::setFocus));
    connect(ui->Edit3, &QLineEdit::returnPressed, this, &TF_U_User::Button1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_U_User::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_U_User::~TF_U_User() = default;

QTreeWidget *TF_U_User::rightsTree() const { return ui->RzCheckTree1; }

void TF_U_User::setModify(const QString &id, const QString &name, const QStringList &rights)
{
    setWindowTitle(QStringLiteral("修改操作员"));
    m_id = id;
    m_loadedRights = rights;
    ui->Edit1->setText(name);
    // The password edits start empty; if the first one is left empty, SaveOperator keeps the
    // stored password.
    ui->Edit2->clear();
    ui->Edit3->clear();
    FillRightsTree(ui->RzCheckTree1, rights);
}

void TF_U_User::CheckBox1Click()
{
    const bool show = ui->CheckBox1->isChecked();
    ui->GroupBox2->setVisible(show);
    resize(width(), show ? 430 : 213);
}

void TF_U_User::Button1Click()
{
    OperatorInput in{m_id,     ui->Edit1->text(), ui->Edit2->text(), ui->Edit3->text(), RightsFromTree(ui->RzCheckTree1),
                     m_loadedRights};
    QString id;
    // id is only set when SaveOperator returns; a thrown refusal leaves it empty and lands in the
    // outcome.
    const data::SaveOutcome o = data::saveInTransaction([&](data::Tx &tx) { id = SaveOperator(tx, in); });
    if (!widgets::showOutcome(o, this)) {
        // Another desk changed or deleted the operator: what this editor shows is stale.
        if (o.refusedFor(data::SaveRefused::Reason::AlreadyDone))
            reject();
        return;
    }
    // For a new operator this is the id just inserted, which the list uses to locate the row.
    m_id = id;
    accept();
}

} // namespace kv::app
