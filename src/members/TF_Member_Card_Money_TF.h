#pragma once
#include "members/MoneyDialog.h"
#include <memory>

namespace Ui { class TF_Member_Card_Money_TF; }

namespace kv::members {

// "会员储值退费": takes money off the member's balance and pays it back.
class TF_Member_Card_Money_TF : public MoneyDialog {
    Q_OBJECT
public:
    explicit TF_Member_Card_Money_TF(QWidget *parent = nullptr);
    ~TF_Member_Card_Money_TF() override;

    void fill(const MoneyMember &m);

    Money CardBalance;
    QString CardTypeName;
    QString PointsText;

public slots:
    void Button1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AdvEdit1Change();
    std::unique_ptr<Ui::TF_Member_Card_Money_TF> ui;
};

} // namespace kv::members
