#pragma once
#include "pos/PayDialog.h"
#include <memory>

namespace Ui { class TF_sf; }

namespace kv::pos {

// "收费窗口" of the member money windows: cash, credit card, voucher, a discount and a
// remark; arrears are always asked, never tested against a right.
class TF_sf : public PayDialog {
    Q_OBJECT
public:
    explicit TF_sf(QWidget *parent = nullptr);
    ~TF_sf() override;

    // Due and cash are the amount due.
    void fillDue(Money due);
    data::Settlement settlement() const;

public slots:
    void Button1Click();

private:
    Tenders tenders() const;
    void recompute();
    std::unique_ptr<Ui::TF_sf> ui;
    Money m_due;
};

} // namespace kv::pos
