#pragma once
#include "members/MemberTempStore.h"
#include "widgets/EditorDialog.h"
#include <memory>

namespace Ui { class TF_Member_Temp_Add; }

namespace kv::members {

// "意向会员添加" / "修改意向会员": one prospect; accepted after a save.
class TF_Member_Temp_Add : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_Member_Temp_Add(QWidget *parent = nullptr);
    ~TF_Member_Temp_Add() override;

    void setModify(const MemberTempRecord &r);
    int prospectId() const { return m_id; }
    void load() override; // the advisers

public slots:
    void save() override; // Button1Click, F5

private:
    std::unique_ptr<Ui::TF_Member_Temp_Add> ui;
    int m_id = 0;
    QString m_adviser; // the stored adviser of the prospect being changed
};

} // namespace kv::members
