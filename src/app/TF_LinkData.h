#pragma once
#include <QDialog>
#include <memory>

namespace kv::data { class TDM; }

namespace kv::app {

namespace Ui { class TF_LinkData; }

// "连接数据库": reopens the shared connection, starting the private server when it is down.
class TF_LinkData : public QDialog {
    Q_OBJECT
public:
    explicit TF_LinkData(data::TDM *dm, QWidget *parent = nullptr);
    ~TF_LinkData() override;

public slots:
    void Button1Click(); // 连接

private:
    std::unique_ptr<Ui::TF_LinkData> ui;
    data::TDM *m_dm;
};

} // namespace kv::app
