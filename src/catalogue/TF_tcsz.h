#pragma once
#include "catalogue/CommissionStore.h"
#include "widgets/EditorDialog.h"
#include <memory>

namespace Ui { class TF_tcsz; }

namespace kv::catalogue {

// "提成设置": one staff category's work row of a per-category commission scheme. The
// opener sets the row (its id is the Tag) and ListPrice; the save rewrites that row of
// the operator's, never another operator's.
class TF_tcsz : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_tcsz(QWidget *parent = nullptr);
    ~TF_tcsz() override;

    Money ListPrice;
    // The row's type preselected (its change handler run) and its value in the field.
    void setRow(const CommissionWorkRow &row);
    int Tag() const { return m_tag; }

public slots:
    void save() override; // Button1Click, F5, Enter in the value
    void ComboBox1Change();

private:
    std::unique_ptr<Ui::TF_tcsz> ui;
    int m_tag = 0;
};

} // namespace kv::catalogue
