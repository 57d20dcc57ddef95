#pragma once
#include "catalogue/StaffStore.h"
#include "widgets/EditorDialog.h"
#include <functional>
#include <memory>

namespace Ui { class TF_B_Staff_Add; }

namespace kv::catalogue {

// "添加员工信息" / "修改员工信息". The opener fills the category choices and selects one;
// the dialog proposes the next code. With "保存后继续添加" ticked it stays open after each
// save; a caller of the add mode reads the saved member back with savedCode()/savedName().
class TF_B_Staff_Add : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_B_Staff_Add(QWidget *parent = nullptr);
    ~TF_B_Staff_Add() override;

    void setCategories(const QStringList &names, int current = 0);
    void setModify(const StaffRecord &s);
    // Unticks and hides "保存后继续添加".
    void saveOnce();
    bool isModify() const { return m_mode == data::SaveMode::Modify; }
    int savedCount() const { return m_saved; }
    void load() override;

    QString savedCode() const { return m_savedCode; }
    QString savedName() const { return m_savedName; }

    std::function<void(const QString &code)> onSavedAndContinued;

public slots:
    void save() override;  // Button1Click, F5, Enter in the remark
    void SpeedButton1Click(); // "设置员工类别"

private:
    std::unique_ptr<Ui::TF_B_Staff_Add> ui;
    data::SaveMode m_mode = data::SaveMode::Add;
    int m_saved = 0;
    QString m_savedCode;
    QString m_savedName;
};

} // namespace kv::catalogue
