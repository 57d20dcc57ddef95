/*
 * Installs the point-of-sale hooks the consumption widgets call: a member picker, the member
 * password prompt, the points windows and five money windows. It then places the consumption panel
 * in the main window and gives it the card-read action. The helper templates each run one modal
 * window and return an empty optional when it is refused or cancelled; otherwise they return what
 * the window reports.
 */
#include "app/PosLinks.h"
#include "app/TForm1.h"
#include "data/TDM.h"
#include "members/TF_Integral.h"
#include "members/TF_M_Pass.h"
#include "members/TF_Member_Card_Money.h"
#include "members/TF_Member_Card_Money_TF.h"
#include "members/TF_Member_Money_HK.h"
#include "members/TF_Member_Package_Money.h"
#include "members/TF_Member_Package_MoneyTF.h"
#include "members/TF_Select_Member.h"
#include "pos/TF_Consumption.h"
#include "util/Dialogs.h"
#include "widgets/ConsumptionOpeners.h"
#include "widgets/DataGrid.h"
#include <QAbstractButton>
#include <QLineEdit>

namespace kv::app {

namespace {
// A false prepare returns empty without showing the window, the same as a cancel; on acceptance
// the result is the window's entry.
template <class W> std::optional<qint64> points(const widgets::PointsRequest &r, QWidget *parent)
{
    W w(parent);
    w.fill(r.cardNo, r.name, r.spentText, r.pointsText, r.points);
    if (!w.prepare() || ui::execModal(&w) != QDialog::Accepted)
        return std::nullopt;
    return w.entry();
}
// A money window over the member; the points it granted or took back after mrOk.
template <class W> std::optional<qint64> run(const members::MoneyMember &m, QWidget *parent)
{
    W w(parent);
    // Checked at compile time: only windows that have BirthdayKind get the birthday and the
    // points, and windows without it still compile.
    if constexpr (requires { w.BirthdayKind; }) {
        w.BirthdayKind = m.birthdayKind;
        w.BirthdayText = m.birthdayText;
        w.MemberPoints = Money::fromInt(m.points);
    }
    // A fill that returns bool can refuse the member before the window opens; a void fill always
    // goes on to the modal.
    if constexpr (std::is_same_v<decltype(w.fill(m)), bool>) {
        if (!w.fill(m))
            return std::nullopt;
    } else {
        w.fill(m);
    }
    if (ui::execModal(&w) != QDialog::Accepted)
        return std::nullopt;
    // Windows without PaymentPoints return 0 on acceptance, so only the empty optional marks a
    // cancel.
    if constexpr (requires { w.PaymentPoints; })
        return w.PaymentPoints;
    return 0;
}
} // namespace

void WirePos(TForm1 &w)
{
    widgets::setMemberPicker([](const data::ListQuery &matches, const QPoint &at,
                                QWidget *parent) -> std::optional<QString> {
        members::TF_Select_Member picker(parent);
        picker.load(matches);
        // Centres the picker horizontally on the point, with its top at the point's y.
        picker.move(at.x() - picker.width() / 2, at.y());
        if (ui::execModal(&picker) != QDialog::Accepted)
            return std::nullopt;
        return picker.current(QStringLiteral("Member_ID"));
    });
    widgets::setMemberPasswordPrompt([](const QString &stored, QWidget *parent) {
        members::TF_M_Pass prompt(parent);
        prompt.MemberPassword = stored;
        return ui::execModal(&prompt) == QDialog::Accepted;
    });
    widgets::setPointsWindow([](const widgets::PointsRequest &r, QWidget *parent) {
        // r.add chooses the window that grants points; otherwise the window that takes them back
        // opens.
        return r.add ? points<members::TF_Integral_Add>(r, parent) : points<members::TF_Integral_Dec>(r, parent);
    });
    widgets::setMoneyWindow([](const widgets::MoneyRequest &r, QWidget *parent) -> std::optional<qint64> {
        members::MoneyMember m;
        m.id = r.cardNo;
        m.name = r.name;
        m.cardType = r.cardType;
        m.phone = r.phone;
        m.spent = r.spent;
        m.balance = r.balance;
        m.debt = r.debt;
        m.points = r.points;
        m.birthdayKind = r.birthdayKind;
        m.birthdayText = r.birthdayText;
        switch (r.action) {
        case widgets::MoneyAction::TopUp:
            return run<members::TF_Member_Card_Money>(m, parent);
        case widgets::MoneyAction::CardRefund:
            return run<members::TF_Member_Card_Money_TF>(m, parent);
        case widgets::MoneyAction::PackagePurchase:
            return run<members::TF_Member_Package_Money>(m, parent);
        case widgets::MoneyAction::PackageRefund:
            return run<members::TF_Member_Package_MoneyTF>(m, parent);
        case widgets::MoneyAction::Repayment:
            return run<members::TF_Member_Money_HK>(m, parent);
        }
        // Reached only for an action value outside the five cases.
        return std::nullopt;
    });
    auto *panel = new pos::TF_Consumption;
    w.setFrame(TForm1::F_Consumption1, panel);
    // The card goes into the consumption panel's search edit, so the panel comes to the
    // front; the edit has the focus afterwards, card or none, and a read number stays
    // selected for the next card to replace it.
    w.onReadCard = [&w, panel] {
        // Clicks the first AdvShapeButton4 found under the main window; without one, the card is
        // still read.
        if (auto *nav = w.findChild<QAbstractButton *>(QStringLiteral("AdvShapeButton4")))
            nav->click();
        QLineEdit *edit = panel->searchEdit();
        QString no;
        // With no data module the read counts as failed, and the edit only gets the focus.
        const bool read = data::dm() && data::dm()->Read_IC(&w, no);
        if (read) {
            edit->setText(no);
            // The panel's SpeedButton2 handler runs with the read number already in the edit.
            panel->SpeedButton2Click();
        }
        edit->setFocus(Qt::OtherFocusReason);
        if (read)
            edit->selectAll();
    };
}

} // namespace kv::app
