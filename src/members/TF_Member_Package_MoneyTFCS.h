#pragma once
#include "members/MoneyDialog.h"
#include <memory>

namespace Ui { class TF_Member_Package_MoneyTFCS; }

namespace kv::members {

// "输入退回次数": the count of one package line to give back.
class TF_Member_Package_MoneyTFCS : public MoneyDialog {
    Q_OBJECT
public:
    explicit TF_Member_Package_MoneyTFCS(QWidget *parent = nullptr);
    ~TF_Member_Package_MoneyTFCS() override;

    // The line's figures; a product line takes the quantity captions.
    void setLine(const PackageLine &line);

    int AvailableCount = 0;
    QString LineId;
    int Count = 0; // after mrOk: the count marked

public slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TF_Member_Package_MoneyTFCS> ui;
};

} // namespace kv::members
