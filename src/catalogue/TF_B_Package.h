#pragma once
#include "widgets/ListWindow.h"
#include <memory>

namespace Ui { class TF_B_Package; }

namespace kv::catalogue {

// "套餐信息": the packages.
class TF_B_Package : public widgets::ListWindow {
    Q_OBJECT
public:
    explicit TF_B_Package(QWidget *parent = nullptr);
    ~TF_B_Package() override;

public slots:
    void search(); // "查询", Enter in the search field, "显示禁用套餐"
    void addItem() override;
    void editItem() override;
    void deleteItem() override;

private:
    std::unique_ptr<Ui::TF_B_Package> ui;
};

} // namespace kv::catalogue
