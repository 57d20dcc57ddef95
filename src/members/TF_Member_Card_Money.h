#pragma once
#include "members/MoneyDialog.h"
#include <memory>

namespace Ui { class TF_Member_Card_Money; }

namespace kv::members {

// "会员储值交费": credits money to the member's stored-value balance.
class TF_Member_Card_Money : public MoneyDialog {
    Q_OBJECT
public:
    explicit TF_Member_Card_Money(QWidget *parent = nullptr);
    ~TF_Member_Card_Money() override;

    // The labels and public fields as the opener fills them.
    void fill(const MoneyMember &m);

    QString CardTypeName;
    QString PointsText;
    Money CardBalance;
    QString MemberPhone;

public slots:
    void Button1Click();

private:
    void AdvEdit1Change();
    std::unique_ptr<Ui::TF_Member_Card_Money> ui;
    MoneyMember m_member;
};

} // namespace kv::members
