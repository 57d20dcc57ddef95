/*
 * Changes a member's card type. prepare lists the enabled types with nothing selected, fill shows
 * the member's figures and preselects the current type, and Button1Click saves the old and new
 * type through cards::changeType, accepting only on success. The list window's order is prepare,
 * then fill, then show.
 */
#include "members/TF_Member_Type.h"
#include "ui_TF_Member_Type.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "widgets/EditorDialog.h"
#include "widgets/RunSave.h"

namespace kv::members {

TF_Member_Type::TF_Member_Type(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_Member_Type>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{cards::field::CardType, ui->AdvComboBox3}});
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Member_Type::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_Member_Type::~TF_Member_Type() = default;

bool TF_Member_Type::prepare()
{
    try {
        ui->AdvComboBox3->clear();
        ui->AdvComboBox3->addItems(cards::enabledCardTypes());
        // Nothing is selected until fill runs or the operator picks a type.
        ui->AdvComboBox3->setCurrentIndex(-1);
        return true;
    } catch (const data::DbError &e) {
        // The error is shown over the opener when there is one.
        ui::message(e.message(), ui::InfoCaption, ui::Icon::Warning, parentWidget() ? parentWidget() : this);
        return false;
    }
}

void TF_Member_Type::fill(const cards::MemberFigures &m)
{
    m_id = m.id;
    m_oldType = m.cardType;
    ui->Label2->setText(m.id);
    ui->Label4->setText(m.name);
    ui->Label6->setText(cards::pointsText(m.points));
    ui->Label8->setText(cards::balanceText(m.balance));
    ui->Label10->setText(m.cardType);
    // A type that is no longer enabled is not found (-1), which leaves the combo empty.
    ui->AdvComboBox3->setCurrentIndex(ui->AdvComboBox3->findText(m.cardType));
}

void TF_Member_Type::Button1Click()
{
    // With no selection, an empty type is passed, and changeType decides whether to refuse it.
    const QString type = ui->AdvComboBox3->currentIndex() < 0 ? QString() : ui->AdvComboBox3->currentText();
    if (widgets::runSave([&](data::Tx &tx) { cards::changeType(tx, m_id, m_oldType, type); }, this))
        accept();
}

} // namespace kv::members
