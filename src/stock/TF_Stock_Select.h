#pragma once
#include "widgets/ListWindow.h"
#include <memory>

namespace kv::stock {

namespace Ui { class TF_Stock_Select; }

// "库存查询": the products with a stock row in the branch, their quantity and average
// cost. 明细 F4 (the product's movements), 打印 F5, 导出 F6, 修改成本价 from the menu.
// Without the right to see costs, cost and stock value are withheld from the grid.
class TF_Stock_Select : public widgets::ListWindow {
    Q_OBJECT
public:
    explicit TF_Stock_Select(QWidget *parent = nullptr);
    ~TF_Stock_Select() override;

public slots:
    void Button1Click();        // 查询
    void editItem() override;   // 明细
    void changeCost();          // 修改成本价
    void exportItems() override;

private:
    std::unique_ptr<Ui::TF_Stock_Select> ui;
};

} // namespace kv::stock
