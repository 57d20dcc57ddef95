#pragma once
#include "widgets/ListWindow.h"
#include <memory>

namespace Ui { class TF_Stock_Beginning; }

namespace kv::stock {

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

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool windowKey(int key); // F2, F3, F4 here; the other list keys do nothing
    std::unique_ptr<Ui::TF_Stock_Beginning> ui;
};

} // namespace kv::stock
