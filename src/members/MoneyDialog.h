#pragma once
#include "data/ListSql.h"
#include "data/SavePattern.h"
#include "members/MemberMoneyStore.h"
#include <QDialog>
#include <functional>
#include <optional>

class QAbstractButton;
namespace kv::widgets { class DataGrid; }

namespace kv::members {

// The member as the openers of the money windows hand it over.
struct MoneyMember {
    QString id, name, cardType, phone;
    Money spent;   // Member_xfje
    Money balance; // Member_Money
    Money debt;    // qkje
    qint64 points = 0;
    int birthdayKind = 0;
    QString birthdayText;
};

// What the member money windows share: Esc closes, F5 runs the main button, a check
// before the payment window shows its refusal, and the payment window itself.
class MoneyDialog : public QDialog {
    Q_OBJECT
public:
    explicit MoneyDialog(QWidget *parent = nullptr);

protected:
    void setSaveButton(QAbstractButton *button) { m_save = button; }
    // Runs the check; a refusal is shown (focus to its field) and gives false.
    bool passes(const std::function<void()> &check);
    // The payment window for the amount; nothing when the operator left it.
    std::optional<Payment> pay(data::PaymentWindow window, Money due, Money cardBalance = Money());
    // The save in one transaction on the store's connection; true when committed.
    bool save(const data::SaveBody &body);
    // The payment SMS after a committed save, when the automatic message is on.
    void paymentSms(const MoneyMember &m, Money paid, qint64 points);
    // Opens the list again by the query (which shows the window's own marks) on the row
    // with this id (none: the first row); errors are said.
    void reopenAt(widgets::DataGrid *grid, const data::ListQuery &query, int id);
    void keyPressEvent(QKeyEvent *e) override;

private:
    QAbstractButton *m_save = nullptr;
};

} // namespace kv::members
