#pragma once
#include "catalogue/PackageStore.h"
#include "widgets/EditorDialog.h"
#include <functional>
#include <memory>

namespace Ui { class TF_B_Package_Add; }

namespace kv::catalogue {

// "添加套餐" / "修改套餐信息": a package and its line grid. Lines are written by the line
// picker as they are chosen; the save adopts them, and closing the dialog, saved or not,
// drops the operator's lines no save took.
class TF_B_Package_Add : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_B_Package_Add(QWidget *parent = nullptr);
    ~TF_B_Package_Add() override;

    void setModify(const PackageRecord &p);
    bool isModify() const { return m_mode == data::SaveMode::Modify; }
    int savedCount() const { return m_saved; }
    QString savedCode() const { return m_savedCode; }
    // The next code in add mode and the lines; errors throw.
    void load() override;

    std::function<void(const QString &code)> onSavedAndContinued;

public slots:
    void save() override;  // Button1Click, F5, Enter in the remark
    void Button3Click();   // line 添加
    void Button4Click();   // line 修改, double click
    void Button5Click();   // line 删除

protected:
    void done(int r) override;

private:
    LineOwner owner() const;
    void reloadLines();
    std::unique_ptr<Ui::TF_B_Package_Add> ui;
    data::SaveMode m_mode = data::SaveMode::Add;
    int m_saved = 0;
    QString m_savedCode;
    bool m_discarded = false;
};

} // namespace kv::catalogue
