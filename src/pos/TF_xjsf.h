#pragma once
#include "pos/PayDialog.h"
#include <memory>

namespace Ui { class TF_xjsf; }

namespace kv::pos {

// "现金收费窗口": cash with a discount.
class TF_xjsf : public PayDialog {
    Q_OBJECT
public:
    explicit TF_xjsf(QWidget *parent = nullptr);
    ~TF_xjsf() override;

    // Due and received are the bill total.
    void fillDue(Money total);
    // The typed amount is the cash tender; received is the due less the discount.
    data::Settlement settlement() const;

public slots:
    void Button1Click();

private:
    CashTender tender() const;
    void recompute();
    std::unique_ptr<Ui::TF_xjsf> ui;
    Money m_due;
};

} // namespace kv::pos
