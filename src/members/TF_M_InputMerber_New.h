#pragma once
#include "widgets/SheetImport.h"
#include <memory>

namespace Ui { class TF_M_InputMerber_New; }

namespace kv::members {

// "导入会员信息": members with their car, opening balance and points from the first
// worksheet of a workbook, each row in a transaction of its own.
class TF_M_InputMerber_New : public widgets::SheetImportWindow {
    Q_OBJECT
public:
    explicit TF_M_InputMerber_New(QWidget *parent = nullptr);
    ~TF_M_InputMerber_New() override;

    // The member list's F7: the import right (MemberRights 6), then the window; true when
    // an import ran.
    static bool openFromList(QWidget *parent);

public slots:
    void SpeedButton2Click(); // 导入

private:
    std::unique_ptr<Ui::TF_M_InputMerber_New> ui;
};

} // namespace kv::members
