/*
 * Shared base of the member money windows. A window checks its input with passes, asks for payment
 * with pay, commits with save, then may send paymentSms and reopen its grid with reopenAt.
 * setSaveButton must be called for F5 to work.
 */
#include "members/MoneyDialog.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "devices/SmsSend.h"
#include "data/TRmoHelper.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/EditorDialog.h"
#include "widgets/ErrorBox.h"
#include "widgets/RunSave.h"
#include <QAbstractButton>
#include <QKeyEvent>

namespace kv::members {

MoneyDialog::MoneyDialog(QWidget *parent) : QDialog(parent) {}

// Only SaveRefused is caught here; any other exception from the check goes on to the caller.
bool MoneyDialog::passes(const std::function<void()> &check)
{
    try {
        check();
        return true;
    } catch (const data::SaveRefused &r) {
        ui::message(r.text(), r.caption(), ui::Icon::Information, this);
        if (!r.field().isEmpty())
            widgets::focusField(this, r.field());
        return false;
    }
}

std::optional<Payment> MoneyDialog::pay(data::PaymentWindow window, Money due, Money cardBalance)
{
    data::PaymentRequest req;
    req.window = window;
    req.due = due;
    req.cardBalance = cardBalance;
    const std::optional<data::Settlement> s = data::openPayment(req, this);
    // An empty result means the operator left the payment window, and the caller should stop
    // before saving.
    if (!s)
        return std::nullopt;
    return Payment::from(*s);
}

bool MoneyDialog::save(const data::SaveBody &body)
{
    return widgets::runSave(body, this);
}

void MoneyDialog::paymentSms(const MoneyMember &m, Money paid, qint64 points)
{
    // When payment messages are off, this returns before any database read.
    const data::SmsSession &s = data::smsSession();
    if (!s.SmsOnPayment)
        return;
    try {
        // The figures are read after the commit, so the spent total, points and balance already
        // include this payment.
        const MemberMoneyStore::Figures f = MemberMoneyStore().figures(m.id);
        devices::AutoSms sms;
        sms.enabled = true;
        sms.templ = s.SmsPaymentText;
        sms.values.cardNo = m.id.trimmed();
        sms.values.name = m.name.trimmed();
        sms.values.paid = paid;
        sms.values.totalSpent = f.spent;
        // Both point values are passed as Money, taken from their integer counts.
        sms.values.points = Money::fromInt(points);
        sms.values.currentPoints = Money::fromInt(f.points);
        sms.values.balance = f.balance;
        sms.phone = m.phone;
        sms.kind = QStringLiteral("会员交费");
        devices::sendAutoSms(sms, this);
    } catch (const std::exception &) {
        // The payment is saved; a message that cannot be prepared is not sent.
    }
}

void MoneyDialog::reopenAt(widgets::DataGrid *grid, const data::ListQuery &query, int id)
{
    // guarded reports errors of type std::exception to the operator instead of letting them leave
    // the dialog.
    widgets::guarded<std::exception>(this, [&] {
        grid->open(query);
        // An id of 0 skips the locate, which leaves the grid on its first row.
        if (id)
            grid->locate(QStringLiteral("id"), QString::number(id));
    });
}

void MoneyDialog::keyPressEvent(QKeyEvent *e)
{
    // Only F5 with no modifier counts, and only once a save button was set. A disabled button
    // still consumes the key, so it never reaches QDialog.
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier && m_save) {
        if (m_save->isEnabled())
            m_save->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace kv::members
