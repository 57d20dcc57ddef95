#pragma once
#include "widgets/ListWindow.h"
#include <memory>

namespace Ui { class TF_B_Bed; }

namespace kv::catalogue {

// "品牌车型": the list of car brands and models.
class TF_B_Bed : public widgets::ListWindow {
    Q_OBJECT
public:
    explicit TF_B_Bed(QWidget *parent = nullptr);
    ~TF_B_Bed() override;

public slots:
    void addItem() override;
    void editItem() override;
    void deleteItem() override;

private:
    std::unique_ptr<Ui::TF_B_Bed> ui;
};

} // namespace kv::catalogue
