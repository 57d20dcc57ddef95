#pragma once
#include "catalogue/PromotionStore.h"
#include "widgets/EditorDialog.h"
#include <memory>

namespace Ui { class TF_B_Promotions_Add; }

namespace kv::catalogue {

// "促销方案设置": the promotion of one item, the same for every card type or set per card
// type on the operator's work rows (staged by the opener), with its scope ("保存方式：")
// and optional validity.
class TF_B_Promotions_Add : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_B_Promotions_Add(QWidget *parent = nullptr);
    ~TF_B_Promotions_Add() override;

    Money ListPrice;
    // The item: its kind's captions and scope choices, code, name and list price.
    void setItem(const schemes::SchemeItem &item, const QString &categoryName);
    // The validity box ticked with both dates, or unticked with today.
    void setValidity(const QString &begin, const QString &end);
    // The uniform page with its type and value, or the per-card-type page.
    void setUniform(int type, Money value);
    void setPerCardType();
    // Opens the operator's work rows; errors throw.
    void load() override;

public slots:
    void save() override;   // Button1Click, F5, Enter in the value
    void ComboBox1Change(); // the uniform type
    void Button3Click();    // "方案设置", double click on a work row

private:
    void showPage();
    Validity validity() const;
    std::unique_ptr<Ui::TF_B_Promotions_Add> ui;
    schemes::SchemeItem m_item;
};

} // namespace kv::catalogue
