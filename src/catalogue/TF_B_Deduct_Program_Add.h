#pragma once
#include "catalogue/CommissionStore.h"
#include "widgets/EditorDialog.h"
#include <memory>

namespace Ui { class TF_B_Deduct_Program_Add; }

namespace kv::catalogue {

// "提成方案设置": the commission scheme of one item, the same for every staff category
// or set per category on the operator's work rows (staged by the opener).
class TF_B_Deduct_Program_Add : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_B_Deduct_Program_Add(QWidget *parent = nullptr);
    ~TF_B_Deduct_Program_Add() override;

    Money ListPrice;
    // The item: its kind's captions, code, name and list price.
    void setItem(const schemes::SchemeItem &item);
    // The uniform page with its type and value, or the per-category page.
    void setUniform(int type, Money value);
    void setPerCategory();
    // Opens the operator's work rows; errors throw.
    void load() override;

public slots:
    void save() override;   // Button1Click, F5, Enter in the value
    void ComboBox1Change(); // the uniform type
    void Button3Click();    // "设置提成", double click on a work row

private:
    void showPage();
    std::unique_ptr<Ui::TF_B_Deduct_Program_Add> ui;
    schemes::SchemeItem m_item;
};

} // namespace kv::catalogue
