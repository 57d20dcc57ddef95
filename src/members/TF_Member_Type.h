#pragma once
#include "members/MemberCardStore.h"
#include <QDialog>
#include <memory>

namespace Ui { class TF_Member_Type; }

namespace kv::members {

// "修改会员卡类型": changes only the member's card type.
class TF_Member_Type : public QDialog {
    Q_OBJECT
public:
    explicit TF_Member_Type(QWidget *parent = nullptr);
    ~TF_Member_Type() override;

    // Lists the enabled card types; false (shown) when they cannot be read.
    bool prepare();
    // The member's figures; its type is preselected when it is enabled.
    void fill(const cards::MemberFigures &m);

public slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TF_Member_Type> ui;
    QString m_id;
    QString m_oldType;
};

} // namespace kv::members
