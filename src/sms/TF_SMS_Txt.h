#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_SMS_Txt; }

namespace kv::sms {

// "导入手机号" from a text file, split by the chosen separator.
class TF_SMS_Txt : public QDialog {
    Q_OBJECT
public:
    explicit TF_SMS_Txt(QWidget *parent = nullptr);
    ~TF_SMS_Txt() override;
    // The numbers, one per line, as the caller takes them.
    QString numbersText() const;
    // The file's text: UTF-8 when it is valid UTF-8, else GBK.
    static QString readText(const QByteArray &bytes);
    void loadFile(const QString &path);

public slots:
    void Button1Click(); // 选择文件

private:
    void rebuild();
    std::unique_ptr<Ui::TF_SMS_Txt> ui;
    QString m_raw;
};

} // namespace kv::sms
