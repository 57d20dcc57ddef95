#pragma once
#include "members/MoneyDialog.h"
#include <QSet>
#include <memory>

namespace Ui { class TF_Member_Money_HK; }

namespace kv::members {

// "会员还款": repays ticked ledger rows of a member that still carry a debt.
class TF_Member_Money_HK : public MoneyDialog {
    Q_OBJECT
public:
    explicit TF_Member_Money_HK(QWidget *parent = nullptr);
    ~TF_Member_Money_HK() override;

    // The labels and balance; the window's ticks start cleared and the rows open.
    // False when the rows cannot be read (said to the operator).
    bool fill(const MoneyMember &m);

    Money PickedTotal;
    Money CardBalance;

public slots:
    void Button1Click();
    void SelectHkje();

private:
    void tick(int row, bool on);
    void tickAll(bool on);
    std::unique_ptr<Ui::TF_Member_Money_HK> ui;
    QString m_id;
    // The rows this window's operator ticked: this window's alone, shown in the grid and
    // repaid by the save.
    QSet<int> m_rows;
};

} // namespace kv::members
