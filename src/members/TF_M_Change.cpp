/*
 * The card-change dialog. fill keeps the old number and shows the member's figures. Button1Click
 * runs cards::changeCard with the trimmed new number inside runSave; on success it keeps that
 * number for newMemberId and accepts. Refusals keyed to the new card number put focus on Edit2.
 */
#include "members/TF_M_Change.h"
#include "ui_TF_M_Change.h"
#include "widgets/EditorDialog.h"
#include "widgets/RunSave.h"
#include "widgets/WaitCursor.h"
#include <QGuiApplication>

namespace kv::members {

TF_M_Change::TF_M_Change(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_M_Change>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{cards::field::NewCardNo, ui->Edit2}});
    connect(ui->Edit2, &QLineEdit::returnPressed, ui->Edit1, qOverload<>(&QWidget::setFocus));
    // Enter in Edit1 saves.
    connect(ui->Edit1, &QLineEdit::returnPressed, ui->Button1, &QPushButton::click);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_M_Change::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->Edit2->setFocus();
}

TF_M_Change::~TF_M_Change() = default;

void TF_M_Change::fill(const cards::MemberFigures &m)
{
    m_oldId = m.id;
    ui->Label8->setText(m.id);
    ui->Label3->setText(m.name);
    ui->Label5->setText(cards::balanceText(m.balance));
    ui->Label7->setText(cards::pointsText(m.points));
    ui->Label11->setText(m.id);
}

void TF_M_Change::Button1Click()
{
    const QString newId = ui->Edit2->text().trimmed();
    widgets::WaitCursor wait;
    const bool saved = widgets::runSave([&](data::Tx &tx) { cards::changeCard(tx, m_oldId, newId); }, this);
    // The cursor is restored whether the dialog closes or stays open.
    wait.restore();
    if (!saved)
        return;
    // The new number is kept only after a successful save, so newMemberId stays empty otherwise.
    m_newId = newId;
    accept();
}

} // namespace kv::members
