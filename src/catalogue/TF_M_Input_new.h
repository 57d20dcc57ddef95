#pragma once
#include "widgets/SheetImport.h"
#include <memory>

namespace Ui { class TF_M_Input_new; }

namespace kv::catalogue {

// "导入产品信息": products and their opening stock from the first worksheet of a workbook,
// each row in a transaction of its own.
class TF_M_Input_new : public widgets::SheetImportWindow {
    Q_OBJECT
public:
    explicit TF_M_Input_new(QWidget *parent = nullptr);
    ~TF_M_Input_new() override;

public slots:
    void SpeedButton2Click(); // 导入

private:
    std::unique_ptr<Ui::TF_M_Input_new> ui;
};

} // namespace kv::catalogue
