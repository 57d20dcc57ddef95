#pragma once
#include "members/MoneyDialog.h"
#include <QDialog>
#include <memory>

class QComboBox;
class QMenu;

namespace Ui { class TF_Member_Money; }
namespace kv::widgets { class DataGrid; }

namespace kv::members {

// "会员交费": the debtors with their repayment, the active members with their top-up,
// refunds and packages, and the history of payment records. As the payment report it
// has the history tab alone.
class TF_Member_Money : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Full, HistoryOnly };
    explicit TF_Member_Money(Mode mode = Mode::Full, QWidget *parent = nullptr);
    ~TF_Member_Money() override;

public slots:
    void BitBtn1Click(); // debtors
    void BitBtn2Click(); // payment members
    void BitBtn3Click(); // history
    void SpeedButton3Click(); // 还款
    void topUp();
    void cardRefund();
    void buyPackage();
    void refundPackage();
    void showPaymentsOf(); // 查看交费记录

protected:
    void done(int r) override;

private:
    bool full() const { return m_mode == Mode::Full; }
    // The steps of building the window, in this order.
    void buildGrids();
    void fillFilters();
    void wireQueries();
    void wireDebtorTab();
    void wirePayTab();
    void wireHistoryTab();
    void wireQuitButtons();
    void showTabs();
    void firstQueries();
    MoneyMember debtorRow() const;
    MoneyMember payRow() const;
    void debtorChanged();
    void payMemberChanged();
    void toggleDebtRecords();
    void showDebtRecords(bool on);
    void datePreset(int preset);
    void afterPayment(bool saved, widgets::DataGrid *grid, const QString &id);
    bool query(widgets::DataGrid *grid, const data::ListQuery &q);
    void menu(widgets::DataGrid *grid, const QList<QPair<QString, std::function<void()>>> &entries);
    std::unique_ptr<Ui::TF_Member_Money> ui;
    Mode m_mode;
    QAction *m_debtAction = nullptr;
};

} // namespace kv::members
