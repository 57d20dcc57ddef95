#pragma once
#include "pos/CheckoutStore.h"
#include "widgets/EditorDialog.h"
#include <memory>

namespace Ui { class TF_Consumption_tccp; }

namespace kv::pos {

// "消费套餐产品": how many of a product package's units the sale takes.
class TF_Consumption_tccp : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_Consumption_tccp(QWidget *parent = nullptr);
    ~TF_Consumption_tccp() override;

    int Tag = 0; // the Member_Package row

    void setPackage(int rowId, const QString &code, const QString &name, Money unitPrice, int remaining, int count);
    void save() override;
    const PackagePick &pick() const { return m_pick; }

private:
    std::unique_ptr<Ui::TF_Consumption_tccp> ui;
    PackagePick m_pick;
};

} // namespace kv::pos
