#pragma once
#include "pos/SaleLineDialog.h"
#include <memory>

namespace Ui { class TF_Consumption_xfcp; }

namespace kv::pos {

// The product line of the bill with its staff commission.
class TF_Consumption_xfcp : public SaleLineDialog {
    Q_OBJECT
public:
    explicit TF_Consumption_xfcp(QWidget *parent = nullptr);
    ~TF_Consumption_xfcp() override;

private:
    std::unique_ptr<Ui::TF_Consumption_xfcp> ui;
};

} // namespace kv::pos
