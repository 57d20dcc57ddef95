#pragma once
#include "widgets/ListWindow.h"
#include <memory>

namespace kv::stock {

namespace Ui { class TF_Stock_Beginning; }

// "期初建账": the active products with their stock; 建账 (F2, a double click) opens the
// opening entry of a product without other movements, 打印 F3, 导出 F4.
class TF_Stock_Beginning : public widgets::ListWindow {
    Q_OBJECT
public:
    explicit TF_Stock_Beginning(QWidget *parent = nullptr);
    ~TF_Stock_Beginning() override;

public slots:
    void search();            // "查询", a category change, Enter in the search field
    void editItem() override; // 建账
    void printItems() override;

private:
    std::unique_ptr<Ui::TF_Stock_Beginning> ui;
};

} // namespace kv::stock
