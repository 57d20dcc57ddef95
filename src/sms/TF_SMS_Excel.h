#pragma once
#include "util/SheetReader.h"
#include <QDialog>
#include <memory>

namespace Ui { class TF_SMS_Excel; }

namespace kv::sms {

// "导入手机号" from one column of the first worksheet of an Excel workbook.
class TF_SMS_Excel : public QDialog {
    Q_OBJECT
public:
    explicit TF_SMS_Excel(QWidget *parent = nullptr);
    ~TF_SMS_Excel() override;
    QString numbersText() const;
    // Opens the workbook and reads the column; false (after the message) when it cannot.
    bool loadFile(const QString &path);

public slots:
    void Button1Click(); // 选择文件

private:
    void readColumn();
    std::unique_ptr<Ui::TF_SMS_Excel> ui;
    SheetReader m_sheet;
    bool m_open = false;
};

} // namespace kv::sms
