#pragma once
#include "widgets/ListWindow.h"
#include <memory>

class QTreeWidgetItem;

namespace Ui { class TF_B_Services; }

namespace kv::catalogue {

// "服务项目设置": the service list with its category tree.
class TF_B_Services : public widgets::ListWindow {
    Q_OBJECT
public:
    explicit TF_B_Services(QWidget *parent = nullptr);
    ~TF_B_Services() override;

public slots:
    void search(); // "查询", Enter in the search field, "显示禁用项目"
    void addItem() override;
    void editItem() override;
    void deleteItem() override;

private:
    void nodeSelected(QTreeWidgetItem *node);
    std::unique_ptr<Ui::TF_B_Services> ui;
};

} // namespace kv::catalogue
