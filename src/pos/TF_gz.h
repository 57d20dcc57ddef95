#pragma once
#include "pos/PayDialog.h"
#include <memory>

namespace Ui { class TF_gz; }

namespace kv::pos {

// "会员挂帐": the bill goes on account, whole or after a part paid now.
class TF_gz : public PayDialog {
    Q_OBJECT
public:
    explicit TF_gz(QWidget *parent = nullptr);
    ~TF_gz() override;

    Money AmountDue;
    Money CardBalance;

    // Checkout: the total goes on account, against the member's balance.
    void fill(Money total, Money balance);
    data::Settlement settlement() const;

public slots:
    void Button1Click();

private:
    OnAccount onAccount() const;
    void modeChanged();
    std::unique_ptr<Ui::TF_gz> ui;
};

} // namespace kv::pos
