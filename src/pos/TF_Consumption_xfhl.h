#pragma once
#include "pos/SaleLineDialog.h"
#include <memory>

namespace Ui { class TF_Consumption_xfhl; }

namespace kv::pos {

// The service line of the bill with its staff commission.
class TF_Consumption_xfhl : public SaleLineDialog {
    Q_OBJECT
public:
    explicit TF_Consumption_xfhl(QWidget *parent = nullptr);
    ~TF_Consumption_xfhl() override;

private:
    std::unique_ptr<Ui::TF_Consumption_xfhl> ui;
};

} // namespace kv::pos
