#pragma once
#include <QDialog>
#include <functional>
#include <memory>

namespace Ui { class TF_S_Print; }

namespace kv::admin {

// "打印设置": which receipts print after each operation and in which layout, the report
// templates, and the pole display's port.
class TF_S_Print : public QDialog {
    Q_OBJECT
public:
    explicit TF_S_Print(QWidget *parent = nullptr);
    ~TF_S_Print() override;

    // How a template file is opened for editing (the desktop's editor); tests replace it.
    using DocumentOpener = std::function<bool(const QString &path)>;
    static void setDocumentOpener(DocumentOpener open);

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
