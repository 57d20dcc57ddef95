#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;

namespace kv::data {

class TDM;

// "选择服务器": the last resort when no server answers; only the password (and the
// private instance's port) can be changed.
class TF_SelectSQL : public QDialog {
    Q_OBJECT
public:
    TF_SelectSQL(bool isDefault, const QString &port, TDM *dm, QWidget *parent = nullptr);
    QString server() const;
    QString password() const;

public slots:
    void Button1Click(); // 保存

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TDM *m_dm;
    QComboBox *m_server;
    QLineEdit *m_port;
    QLineEdit *m_password;
};

} // namespace kv::data
