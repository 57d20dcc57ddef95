#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_Log; }

namespace kv::admin {

// "查看日志": the operation log by date range and operator; it can be cleared.
class TF_Log : public QDialog {
    Q_OBJECT
public:
    explicit TF_Log(QWidget *parent = nullptr);
    ~TF_Log() override;

public slots:
    void SpeedButton1Click(); // 查询
    void SpeedButton2Click(); // 删除日志

protected:
    void done(int r) override;

private:
    void FormCreate();
    std::unique_ptr<Ui::TF_Log> ui;
};

} // namespace kv::admin
