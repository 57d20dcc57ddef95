#pragma once
#include <QDialog>

namespace kv::data {

class TDM;

// "连接数据库": reopens the shared connection.
class TF_LinkData : public QDialog {
    Q_OBJECT
public:
    explicit TF_LinkData(TDM *dm, QWidget *parent = nullptr);

public slots:
    void Button1Click(); // 连接

private:
    TDM *m_dm;
};

} // namespace kv::data
