#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_Send_SMS_QF; }

namespace kv::sms {

// "群发短信": one text to a list of numbers, sent in chunks of at most 100.
class TF_Send_SMS_QF : public QDialog {
    Q_OBJECT
public:
    explicit TF_Send_SMS_QF(QWidget *parent = nullptr);
    ~TF_Send_SMS_QF() override;

    // Numbers and text as the log keeps them: escapes turned back, numbers one per entry.
    void setMessage(const QString &numbers, const QString &text);

public slots:
    void Button1Click(); // 发送(F5)

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    std::unique_ptr<Ui::TF_Send_SMS_QF> ui;
};

} // namespace kv::sms
