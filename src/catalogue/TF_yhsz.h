#pragma once
#include "catalogue/PromotionStore.h"
#include "widgets/EditorDialog.h"
#include <memory>

namespace Ui { class TF_yhsz; }

namespace kv::catalogue {

// "优惠设置": one card type's work row of a per-card-type promotion. The opener sets the
// row (its id is the Tag) and ListPrice; the save rewrites that row of the operator's,
// never another operator's.
class TF_yhsz : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_yhsz(QWidget *parent = nullptr);
    ~TF_yhsz() override;

    Money ListPrice;
    // The row's type preselected (its change handler run) and its rate or price.
    void setRow(const PromotionWorkRow &row);
    int Tag() const { return m_tag; }

public slots:
    void save() override; // Button1Click, F5, Enter in the value
    void ComboBox1Change();

private:
    std::unique_ptr<Ui::TF_yhsz> ui;
    int m_tag = 0;
};

} // namespace kv::catalogue
