#pragma once
#include "data/SavePattern.h"
#include "widgets/EditorDialog.h"
#include <functional>
#include <memory>

class QTreeWidget;

namespace Ui { class TF_B_Product_Add; }

namespace kv::catalogue {

struct ProductRecord;

// "添加产品信息" / "修改产品信息": the product dialog. Add mode proposes the next code and,
// with "保存后继续添加" ticked, stays open after each save; modify mode never changes the
// code. The opener sets it up (copyTree, setModify), then prepare() reads the pick lists
// and the next code.
class TF_B_Product_Add : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_B_Product_Add(QWidget *parent = nullptr);
    ~TF_B_Product_Add() override;

    // The list's tree for the category picker.
    void copyTree(const QTreeWidget *tree);
    // Modify mode, filled from the product and its category name.
    void setModify(const ProductRecord &p, const QString &categoryText);
    bool isModify() const { return m_mode == data::SaveMode::Modify; }
    // Products saved since the dialog opened (continued adds count each).
    int savedCount() const { return m_saved; }

    // The unit and size drop-downs and, in add mode, the next code; errors throw.
    void load() override;

    // Called after each continued add, so the list can show the new row.
    std::function<void(const QString &code)> onSavedAndContinued;

public slots:
    void save() override; // Button1Click, F5

private:
    ProductRecord record() const;
    void clearForNext();
    std::unique_ptr<Ui::TF_B_Product_Add> ui;
    data::SaveMode m_mode = data::SaveMode::Add;
    bool m_withholdCost = false; // no right to see costs: the purchase price is not shown
    int m_saved = 0;
};

} // namespace kv::catalogue
