#pragma once
#include "pos/CommissionGroup.h"
#include "pos/SaleStore.h"
#include "widgets/EditorDialog.h"
#include <memory>

namespace Ui { class TF_Consumption_xftc; }

namespace kv::pos {

// "添加套餐消费": uses of a service out of one of the member's packages, with the staff
// commission of that package row.
class TF_Consumption_xftc : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_Consumption_xftc(QWidget *parent = nullptr);
    ~TF_Consumption_xftc() override;

    Money RemainingCount;
    int Tag = 0; // the Member_Package row

    // The row's service and what is left of it; count is 1 on a tick, the picked count
    // when a ticked row is opened again (`reopen`), which lists its kept commission.
    void setPackage(int rowId, const QString &code, const QString &name, Money unitPrice, int remaining, int count,
                    bool reopen = false);
    void load() override;
    void save() override;
    void done(int r) override;
    // After mrOk: the pick of the row.
    const PackagePick &pick() const { return m_pick; }

private:
    void countChanged();
    std::unique_ptr<Ui::TF_Consumption_xftc> ui;
    CommissionGroup *m_group;
    PackagePick m_pick;
    bool m_reopen = false;
};

} // namespace kv::pos
