#pragma once
#include "widgets/ListWindow.h"
#include <memory>

namespace Ui { class TF_Set_Provide; }

namespace kv::catalogue {

// "供货商设置": the supplier list. F5 exports and F6 prints, unlike the other lists.
class TF_Set_Provide : public widgets::ListWindow {
    Q_OBJECT
public:
    explicit TF_Set_Provide(QWidget *parent = nullptr);
    ~TF_Set_Provide() override;

public slots:
    void search(); // the disabled-suppliers box
    void addItem() override;
    void editItem() override;
    void deleteItem() override;
    void printItems() override; // no title line, also an empty list

private:
    std::unique_ptr<Ui::TF_Set_Provide> ui;
};

} // namespace kv::catalogue
