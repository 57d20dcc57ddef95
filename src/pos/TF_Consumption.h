#pragma once
#include "pos/CheckoutStore.h"
#include "pos/VoidStore.h"
#include "widgets/ConsumptionOpeners.h"
#include "widgets/DataGrid.h"
#include "widgets/MemberOpeners.h"
#include "util/Money.h"
#include <QFrame>
#include <QMap>
#include <memory>
#include <optional>

namespace Ui { class TF_Consumption; }

class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace kv::pos {

// The member desk of the till, embedded in the main window: the member search, the
// member's figures and cars, the tabs of orders, packages, payments, points and
// reminders, and the launchers of the member's actions.
class TF_Consumption : public QFrame {
    Q_OBJECT
public:
    explicit TF_Consumption(QWidget *parent = nullptr);
    ~TF_Consumption() override;

    Money MemberSpent;
    qint64 MemberPoints = 0;
    int BirthdayKind = 3;
    QString BirthdayText;
    QString MemberPassword;

    // The card number shown; empty when no member is on the panel.
    QString cardNo() const;
    QLineEdit *searchEdit() const;

    // Fills the panel from the member row of that card number; errors throw.
    void OpenMember(const QString &memberId);
    // The tabs' lists of the member shown, read again; errors throw.
    void Open_hyxf(); // 会员消费: the held bill and the member's bills
    void Open_hytc(); // 套餐消费: the packages with uses left
    void Open_hyqk(); // 会员交费: the payment records
    void Open_hyjf(); // 积分管理: the points log
    void Open_hytx(); // 会员提醒: the reminders due today
    // "清除信息".
    void ClearMember();
    // As a shift starts, once the shop parameters are read: the first tab, the search
    // prompt of the way members are found, both dates today and no member.
    void showStartState();

public slots:
    // "查找会员" or Enter in the search: one match is shown, several are picked from.
    void SpeedButton2Click();
    // "添加会员" and "修改会员": the member editor; the saved member is shown.
    void SpeedButton3Click();
    void SpeedButton4Click();
    // A click on the search prompt: the system parameters.
    void Label43Click();
    void Timer1Timer();
    void SaleClick();
    // Packages tab: pick a use in its editor and save it; save the picks alone.
    void PackageClick();
    void PackageSaveClick();
    // Orders tab.
    void DeleteHeldClick();
    void VoidClick();
    void ReprintClick();
    // Walk-in tab.
    void WalkInSaleClick();
    void WalkInQueryClick();
    void WalkInVoidClick();
    void WalkInReprintClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The steps of building the panel, in this order.
    void buildGrids();
    void wireWalkInTab();
    void wireButtons();
    void wireWindowButtons();
    void wireSearchKeys();
    void buildGridMenus();
    bool memberUsable();
    void showCar();
    void orderChanged();
    void tabChanged(int index);
    void reloadTab(int index);
    void pointsClick(bool add);
    void moneyClick(int action);
    void repayClick(bool fromOrders);
    void openMoney(widgets::MoneyAction action, Money debt);
    widgets::RemindSetMember reminderMember() const;
    // The id of the member's own reminder on the list, after the right; a system one is
    // refused with that text.
    std::optional<int> customReminder(const QString &systemRefusal);
    void addReminder();
    void modifyReminder();
    void deleteReminder();
    void saveRemark();
    void exportPayments();
    void reloadHeld();
    // After a sale or a void: the orders again, and each other list already read.
    void reloadLists();
    // The member's balance, points and total spent, read again after a save.
    void readFigures();
    // The bill on the grid's row when the operator may void it here (the right, a saved
    // bill, this branch's); the refusal is shown.
    std::optional<int> billToVoid(widgets::DataGrid *g);
    // Voids the bill in its own transaction; a refusal is shown and false returned, and a
    // bill voided meanwhile elsewhere has its list read again.
    bool saveVoid(int id, bool walkIn, voids::Reversal &r);
    void walkInChanged();
    QMenu *gridMenu(widgets::DataGrid *grid, const char *name,
                    std::initializer_list<std::pair<const char *, QPushButton *>> items);
    void reprint(bool walkIn);
    QMap<int, PackagePick> m_packagePicks;
    std::unique_ptr<Ui::TF_Consumption> ui;
    QTimer *m_timer;
    int m_memberState = -1; // the shown member's Member_zt; -1 with none shown
};

} // namespace kv::pos
