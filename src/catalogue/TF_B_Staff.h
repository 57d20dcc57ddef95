#pragma once
#include "widgets/ListWindow.h"
#include <memory>

namespace Ui { class TF_B_Staff; }

namespace kv::catalogue {

// "员工信息": the branch's staff, filtered by category.
class TF_B_Staff : public widgets::ListWindow {
    Q_OBJECT
public:
    explicit TF_B_Staff(QWidget *parent = nullptr);
    ~TF_B_Staff() override;

public slots:
    void search(); // "查询", Enter in the search field, "显示禁用员工", the category filter
    void addItem() override;
    void editItem() override;
    void deleteItem() override;

private:
    QStringList categoryChoices() const;
    std::unique_ptr<Ui::TF_B_Staff> ui;
};

} // namespace kv::catalogue
