#pragma once
#include "data/SavePattern.h"
#include "widgets/EditorDialog.h"
#include <memory>

namespace Ui { class TF_B_Bed_Add; }

namespace kv::catalogue {

struct BedRecord;

// "添加品牌车型" / "修改品牌车型": one save, then it closes.
class TF_B_Bed_Add : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_B_Bed_Add(QWidget *parent = nullptr);
    ~TF_B_Bed_Add() override;

    // Modify mode on this row; its text is the old key.
    void setModify(const BedRecord &b);
    // The model text as saved (trimmed).
    QString savedText() const { return m_saved; }

public slots:
    void save() override; // Button1Click, F5, Enter in the remark

private:
    std::unique_ptr<Ui::TF_B_Bed_Add> ui;
    data::SaveMode m_mode = data::SaveMode::Add;
    QString m_oldKey;
    QString m_saved;
};

} // namespace kv::catalogue
