#pragma once
#include "catalogue/ServiceStore.h"
#include "widgets/EditorDialog.h"
#include <functional>
#include <memory>

class QTreeWidget;

namespace Ui { class TF_B_Services_Add; }

namespace kv::catalogue {

// "服务项目添加" / "修改服务项目": the service dialog. Add mode proposes the next code and,
// with "保存后继续添加" ticked, stays open after each save.
class TF_B_Services_Add : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_B_Services_Add(QWidget *parent = nullptr);
    ~TF_B_Services_Add() override;

    void copyTree(const QTreeWidget *tree);
    void setModify(const ServiceRecord &s, const QString &categoryText);
    bool isModify() const { return m_mode == data::SaveMode::Modify; }
    int savedCount() const { return m_saved; }
    void load() override;
    ServiceRecord record() const;

    std::function<void(const QString &code)> onSavedAndContinued;

public slots:
    void save() override; // Button1Click, F5

private:
    void followBoxes();
    void clearForNext();
    std::unique_ptr<Ui::TF_B_Services_Add> ui;
    data::SaveMode m_mode = data::SaveMode::Add;
    int m_saved = 0;
};

} // namespace kv::catalogue
