#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_S_Print; }

namespace kv::admin {

// "打印设置": which receipts print after each operation and in which layout, the report
// designer over each receipt's template, and the pole display's port.
class TF_S_Print : public QDialog {
    Q_OBJECT
public:
    explicit TF_S_Print(QWidget *parent = nullptr);
    ~TF_S_Print() override;

signals:
    // Saved with the sale printing raw receipts: Home opens the cash drawer.
    void cashDrawerKeyOn();

public slots:
    void AdvComboBox7Change();
    void Button1Click(); // 保存
    void Button3Click(); // 测试
    // "设计报表" beside receipt kind n.
    void LabelClick(int kind);

private:
    void FormCreate();

    std::unique_ptr<Ui::TF_S_Print> ui;
};

} // namespace kv::admin
