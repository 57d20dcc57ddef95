/*
 * Picks a member from a grid. Each change of the search text requeries the grid, and while the
 * edit has focus, Up and Down move the grid row and Enter moves focus into the grid. F2 returns
 * focus to the edit. Activating a row or pressing the choose button accepts only when a row is
 * current, and the caller then reads that row's fields with current.
 */
#include "members/TF_Select_Member.h"
#include "ui_TF_Select_Member.h"
#include "data/DbError.h"
#include "data/ListSql.h"
#include "widgets/DataGrid.h"
#include <QKeyEvent>
#include <QTableView>

namespace kv::members {

using widgets::GridColumn;

TF_Select_Member::TF_Select_Member(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_Select_Member>())
{
    ui->setupUi(this);
    ui->DBGridEh1->setColumns({
        {QStringLiteral("Member_ID"), QStringLiteral("会员卡号")},
        {QStringLiteral("Member_Name"), QStringLiteral("会员姓名")},
        {QStringLiteral("Member_Card_Type"), QStringLiteral("会员卡类型")},
        {QStringLiteral("Member_Tel"), QStringLiteral("联系电话")},
        {QStringLiteral("Member_EndDate"), QStringLiteral("到期日期")},
        {QStringLiteral("Member_zt"), QStringLiteral("会员状态"), GridColumn::Number},
        {QStringLiteral("Member_bz"), QStringLiteral("备注"), GridColumn::Text, 160},
    });
    connect(ui->AdvEdit3, &QLineEdit::textChanged, this, &TF_Select_Member::search);
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, &TF_Select_Member::choose);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_Select_Member::choose);
    connect(ui->Button4, &QPushButton::clicked, this, &QDialog::reject);
    ui->AdvEdit3->installEventFilter(this);
    ui->AdvEdit3->setFocus();
}

TF_Select_Member::~TF_Select_Member() = default;

QString TF_Select_Member::memberColumns()
{
    // qkje is Member_YS less Member_SS and Member_YH. Member_csrq puts one of two prefixes before
    // Member_Birthday when Member_Birthday_zt is 0 or 1, and is empty otherwise.
    return QStringLiteral(
        "select Member_ID, Member_Name, Member_Name_Code, Member_Add, Member_Birthday, Member_Birthday_zt, "
        "Member_Integral, Member_zt, Member_Tel, Member_EndDate, Member_YS - Member_SS - Member_YH as qkje, "
        "Member_Money, Member_Card_Type, Member_Staff, Member_Skin, Member_Nursing, Member_bz, Member_xfje, "
        "Chain_ID, Chain_Name, Member_U_ID, Member_Pass, Member_JoinDate, "
        "case Member_Birthday_zt when 0 then '公历' || Member_Birthday when 1 then '农历' || Member_Birthday "
        "else '' end as Member_csrq from Member");
}

void TF_Select_Member::load(const data::ListQuery &query)
{
    ui->DBGridEh1->open(query);
}

void TF_Select_Member::search(const QString &text)
{
    // Each search starts again from the full column list, ordered by Member_ID with no condition.
    data::ListQuery q{memberColumns(), {}, QStringLiteral("Member_ID"), {}};
    if (!text.isEmpty()) {
        // The same :v0 is bound once and matched against card number, name and name code; ilike
        // compares without regard to case.
        q.sql += QStringLiteral(" where Member_ID ilike :v0 or Member_Name ilike :v0 or Member_Name_Code ilike :v0");
        // Empty text adds no condition, so every member is listed.
        q.params << data::containsPattern(text);
    }
    load(q);
}

widgets::DataGrid *TF_Select_Member::grid() const
{
    return ui->DBGridEh1;
}

QString TF_Select_Member::current(const QString &field) const
{
    return ui->DBGridEh1->currentText(field);
}

void TF_Select_Member::choose()
{
    // Without a current row the dialog stays open.
    if (ui->DBGridEh1->currentRow() >= 0)
        accept();
}

void TF_Select_Member::keyPressEvent(QKeyEvent *e)
{
    // Only a plain F2 is taken; F2 with modifiers goes on to QDialog.
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
        ui->AdvEdit3->setFocus();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TF_Select_Member::eventFilter(QObject *watched, QEvent *event)
{
    // The filter acts only on key presses in the search edit; everything else passes to QDialog.
    if (watched == ui->AdvEdit3 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        widgets::DataGrid *g = ui->DBGridEh1;
        switch (k->key()) {
        case Qt::Key_Up:
            g->step(-1);
            return true;
        case Qt::Key_Down:
            g->step(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter is consumed even when the grid is empty, so it never reaches the dialog's
            // default button from the edit.
            if (!g->isEmpty())
                g->view()->setFocus();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kv::members
