#pragma once
#include "data/SavePattern.h"
#include "widgets/EditorDialog.h"
#include <functional>
#include <memory>

namespace Ui { class TF_Set_ProvideAdd; }

namespace kv::catalogue {

struct SupplierRecord;

// "添加供货商" / "修改供货商". In add mode "保存后继续添加" starts as the operator last
// set it; a caller that wants one supplier hides it with oneOnly() and reads code() and
// name() after mrOk.
class TF_Set_ProvideAdd : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_Set_ProvideAdd(QWidget *parent = nullptr);
    ~TF_Set_ProvideAdd() override;

    void setModify(const SupplierRecord &s);
    // Closes after the first save; the stored keep-adding choice stays as it is.
    void oneOnly();

    QString code() const;
    QString name() const;
    int savedCount() const { return m_saved; }

    // Called after each continued add with the saved code.
    std::function<void(const QString &code)> onSavedAndContinued;

public slots:
    void save() override; // Button1Click, F5, Enter in the remark

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TF_Set_ProvideAdd> ui;
    data::SaveMode m_mode = data::SaveMode::Add;
    int m_saved = 0;
};

} // namespace kv::catalogue
