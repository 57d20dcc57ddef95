/*
 * Repayment dialog. fill() opens the member's ledger rows, and the set of ticked ids, m_rows, is
 * passed into each query so the grid shows those ticks. Ticking one row or all rows changes
 * m_rows, reopens the grid with the new ticks and recomputes PickedTotal through the store.
 * Button1Click needs a non-zero total and at least one tick. It takes a combined payment that may
 * draw on CardBalance and saves the repayment. On a failed save it puts the balance back and shows
 * the rows again.
 */
#include "members/TF_Member_Money_HK.h"
#include "data/TDM.h"
#include "ui_TF_Member_Money_HK.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorBox.h"
#include "widgets/WaitCursor.h"
#include <QGuiApplication>

namespace kv::members {

using data::GridColumn;

TF_Member_Money_HK::TF_Member_Money_HK(QWidget *parent)
    : MoneyDialog(parent), ui(std::make_unique<Ui::TF_Member_Money_HK>())
{
    ui->setupUi(this);
    setSaveButton(ui->Button1);
    // One template shared by every summed column, so they all get the same type, width and flags.
    GridColumn money{QString(), QString(), GridColumn::Money, 80, true, true};
    auto sum = [&](const char *field, const char *caption) {
        GridColumn c = money;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        return c;
    };
    ui->DBGridEh2->setColumns({
        {QStringLiteral("hkzt"), QString(), GridColumn::Check, 30},
        {QStringLiteral("Date_Time"), QStringLiteral("交费日期"), GridColumn::Text, 120},
        {QStringLiteral("BZ"), QStringLiteral("说明"), GridColumn::Text, 160},
        sum("YS", "应收"),
        sum("SS", "实收"),
        sum("YH", "优惠"),
        sum("qk", "欠款"),
    });
    // Only the hkzt cell takes clicks, which arrive in tick.
    ui->DBGridEh2->setClickableCheck(QStringLiteral("hkzt"));
    connect(ui->DBGridEh2, &widgets::DataGrid::checkClicked, this, &TF_Member_Money_HK::tick);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TF_Member_Money_HK::tickAll);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Member_Money_HK::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_Member_Money_HK::~TF_Member_Money_HK() = default;

bool TF_Member_Money_HK::fill(const MoneyMember &m)
{
    m_id = m.id.trimmed();
    ui->Label2->setText(m.id);
    ui->Label4->setText(m.name);
    ui->Label6->setText(m.phone);
    ui->Label8->setText(m.debt.toString(2) + QStringLiteral("元"));
    CardBalance = m.balance;
    // The total and the ticks start empty, so a fresh fill shows nothing picked.
    PickedTotal = Money();
    m_rows.clear();
    const bool ok = widgets::guarded<std::exception>(this, [&] {
        ui->DBGridEh2->open(MemberMoneyStore().repayRowsQuery(m_id, m_rows));
    });
    if (!ok)
        return false;
    return true;
}

void TF_Member_Money_HK::tick(int row, bool on)
{
    // The row is identified by its id field. toInt gives 0 for non-numeric text.
    const int id = ui->DBGridEh2->model()->text(row, QStringLiteral("id")).toInt();
    if (on)
        m_rows.insert(id);
    else
        m_rows.remove(id);
    // Reopens with the new ticks and keeps the cursor on the row just ticked.
    reopenAt(ui->DBGridEh2, MemberMoneyStore().repayRowsQuery(m_id, m_rows), id);
    SelectHkje();
}

void TF_Member_Money_HK::tickAll(bool on)
{
    QSet<int> rows;
    // Ticking all asks the store for every row id, and a failure there leaves the ticks as they
    // were. Unticking uses the empty set, which clears all ticks.
    if (on && !widgets::guarded<std::exception>(this, [&] { rows = MemberMoneyStore().repayRowIds(m_id); }))
        return;
    m_rows = rows;
    reopenAt(ui->DBGridEh2, MemberMoneyStore().repayRowsQuery(m_id, m_rows), 0);
    SelectHkje();
}

void TF_Member_Money_HK::SelectHkje()
{
    const bool ok = widgets::guarded<std::exception>(this, [&] {
        widgets::WaitCursor wait;
        PickedTotal = MemberMoneyStore().pickedTotal(m_id, m_rows);
    });
    // On a throw, PickedTotal and the label keep their previous values.
    if (!ok)
        return;
    ui->Label10->setText(PickedTotal.toString(2) + QStringLiteral("元"));
}

void TF_Member_Money_HK::Button1Click()
{
    // Either condition alone blocks the save, for example ticked rows whose total is zero.
    if (PickedTotal.isZero() || m_rows.isEmpty()) {
        ui::message(QStringLiteral("请选择要还款的记录！"), ui::InfoCaption, ui::Icon::Information, this);
        return;
    }
    // The card balance goes to the payment window so part of the payment can come from the card.
    const std::optional<Payment> p = pay(data::PaymentWindow::Combined, PickedTotal, CardBalance);
    if (!p)
        return;
    Repayment r;
    r.memberId = m_id;
    r.rows = m_rows;
    r.shownTotal = PickedTotal;
    r.ygtc = data::dm()->SystemParams.ygtc;
    r.pay = *p;
    const Money before = CardBalance;
    // Lowered by the card share before saving, and restored if the save fails so a retry starts
    // from the original balance.
    CardBalance -= r.pay.card;
    if (!save([&](data::Tx &tx) { MemberMoneyStore().repay(tx, r); })) {
        CardBalance = before;
        // Another desk may have repaid or changed the rows: show them as they are now,
        // with this window's ticks.
        reopenAt(ui->DBGridEh2, MemberMoneyStore().repayRowsQuery(m_id, m_rows),
                 ui->DBGridEh2->currentText(QStringLiteral("id")).toInt());
        // Recomputes the total from the rows as they are now.
        SelectHkje();
        return;
    }
    // Accepted only after the repayment is saved. The hub then reloads the debtor list.
    accept();
}

} // namespace kv::members
