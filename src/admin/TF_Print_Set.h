#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_Print_Set; }

namespace kv::admin {

struct Print58Entry;

// "设置打印小票": the receipt printer and the raw 58 mm layout of one receipt kind.
class TF_Print_Set : public QDialog {
    Q_OBJECT
public:
    // kind: the receipt kind 1..6 whose layout is edited.
    explicit TF_Print_Set(int kind, QWidget *parent = nullptr);
    ~TF_Print_Set() override;
    int tag() const { return m_kind; }

public slots:
    void Button1Click(); // 保存
    void Button3Click(); // logo picture
    void Button4Click(); // QR-code picture

private:
    void FormCreate();
    void FormShow();
    void enablePictures();
    Print58Entry entry() const;
    QString browsePicture();

    std::unique_ptr<Ui::TF_Print_Set> ui;
    int m_kind;
};

} // namespace kv::admin
