#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_Send_SMS; }

namespace kv::sms {

// "发送短信": the preview of an automatic SMS. The operator may change the text and the
// number, or switch the preview off for good.
class TF_Send_SMS : public QDialog {
    Q_OBJECT
public:
    explicit TF_Send_SMS(QWidget *parent = nullptr);
    ~TF_Send_SMS() override;

    void setMessage(const QString &cardNo, const QString &name, const QString &phone, const QString &text);
    QString phone() const;
    QString text() const;

public slots:
    void Button1Click(); // 发送(F5)
    void CheckBox1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    std::unique_ptr<Ui::TF_Send_SMS> ui;
};

} // namespace kv::sms
