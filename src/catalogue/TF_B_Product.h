#pragma once
#include "widgets/ListWindow.h"
#include <memory>

class QTreeWidgetItem;

namespace Ui { class TF_B_Product; }

namespace kv::catalogue {

// "产品信息设置": the product list with its category tree.
class TF_B_Product : public widgets::ListWindow {
    Q_OBJECT
public:
    explicit TF_B_Product(QWidget *parent = nullptr);
    ~TF_B_Product() override;

public slots:
    void search(); // "查询", Enter in the search field, the disabled-products box
    void addItem() override;
    void editItem() override;
    void deleteItem() override;
    void importItems() override; // F7: the sheet import, then the list again

private:
    void nodeSelected(QTreeWidgetItem *node);
    std::unique_ptr<Ui::TF_B_Product> ui;
};

} // namespace kv::catalogue
