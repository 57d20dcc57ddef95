#pragma once
#include "widgets/ListWindow.h"
#include <memory>

namespace Ui { class TF_B_Member_Type; }

namespace kv::catalogue {

// "会员卡类型": the member card types.
class TF_B_Member_Type : public widgets::ListWindow {
    Q_OBJECT
public:
    explicit TF_B_Member_Type(QWidget *parent = nullptr);
    ~TF_B_Member_Type() override;

public slots:
    void search(); // "查询", Enter in the search field, "显示禁用类型"
    void addItem() override;
    void editItem() override;
    void deleteItem() override;

private:
    std::unique_ptr<Ui::TF_B_Member_Type> ui;
};

} // namespace kv::catalogue
