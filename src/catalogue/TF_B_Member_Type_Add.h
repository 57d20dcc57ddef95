#pragma once
#include "catalogue/CardTypeStore.h"
#include "widgets/EditorDialog.h"
#include <memory>

namespace Ui { class TF_B_Member_Type_Add; }

namespace kv::catalogue {

// "添加会员卡类型" / "修改会员卡类型": one save, then it closes. A caller of the add mode
// reads the saved type back with savedCode() and savedName().
class TF_B_Member_Type_Add : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_B_Member_Type_Add(QWidget *parent = nullptr);
    ~TF_B_Member_Type_Add() override;

    void setModify(const CardTypeRecord &t);
    bool isModify() const { return m_mode == data::SaveMode::Modify; }
    // The next code in add mode; errors throw.
    void load() override;

    QString savedCode() const;
    QString savedName() const;

public slots:
    void save() override; // Button1Click, F5, Enter in the remark

private:
    std::unique_ptr<Ui::TF_B_Member_Type_Add> ui;
    data::SaveMode m_mode = data::SaveMode::Add;
};

} // namespace kv::catalogue
