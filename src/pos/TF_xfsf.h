#pragma once
#include "pos/PayDialog.h"
#include <memory>

namespace Ui { class TF_xfsf; }

namespace kv::pos {

// "收费窗口" with every tender: cash, stored-value card, credit card, voucher, a discount
// and arrears (which need the on-account right).
class TF_xfsf : public PayDialog {
    Q_OBJECT
public:
    explicit TF_xfsf(QWidget *parent = nullptr);
    ~TF_xfsf() override;

    // The member's stored-value balance.
    Money CardBalance;
    // Opened for a walk-in customer (card "无"): no arrears.
    bool WalkIn = false;

    // Checkout: the card takes what the balance covers, cash the rest.
    void fillSale(Money total, Money balance);
    // Package purchase and repayment: due and cash are the amount due.
    void fillDue(Money due, Money balance);

    data::Settlement settlement() const;

public slots:
    void Button1Click();

private:
    Tenders tenders() const;
    void recompute();
    std::unique_ptr<Ui::TF_xfsf> ui;
    Money m_due;
};

} // namespace kv::pos
