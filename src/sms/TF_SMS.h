#pragma once
#include <QDialog>
#include <memory>

class QPlainTextEdit;
class QLabel;

namespace Ui { class TF_SMS; }

namespace kv::sms {

enum class SmsEvent;

// "短信群发": the SMS centre. The account and its sign-in, the automatic-SMS switches and
// templates, the group send to members or to a list of numbers, and the SMS log.
class TF_SMS : public QDialog {
    Q_OBJECT
public:
    explicit TF_SMS(QWidget *parent = nullptr);
    ~TF_SMS() override;

    // Loads SMS_SYS into the settings tab (writing nothing back); errors throw.
    void FormCreate();
    // Numbers added to the custom list before the window is shown.
    void addNumbers(const QStringList &numbers);

public slots:
    void Button1Click();  // 登录
    void Button2Click();  // 显示余额
    void Button3Click();  // 修改密码
    void CheckBox1Click(); // 软件启动时自动登录
    void Button10Click(); // member search
    void Button11Click(); // 高级查询
    void Button12Click(); // 群发短信
    void Button13Click(); // the selected member
    void Button14Click(); // 导入文本文件
    void Button15Click(); // 导入EXCEL文件
    void Button16Click(); // 检查手机号
    void Button17Click(); // 内容检查
    void Button18Click(); // 发送
    void Button19Click(); // 返回
    void Button20Click(); // log query
    void Button21Click(); // 导出
    void Button22Click(); // 查看
    void Button23Click(); // 清除

private:
    struct Template;
    void switchClicked(SmsEvent e, bool on);
    void saveTemplate(const Template &t);
    void showBalance();
    void openMembers(const QString &text);
    void setNumbers(const QStringList &numbers);
    void openLog();
    std::unique_ptr<Ui::TF_SMS> ui;
    QString m_memberText;
    // The password as loaded, and the stored text's plain reading (null when none).
    QString m_loadedPass, m_plainPass;
};

} // namespace kv::sms
