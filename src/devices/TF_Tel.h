#pragma once
#include <QDialog>
#include <memory>

namespace kv::devices {

namespace Ui { class TF_Tel; }

// "来电记录查询": the recorded calls of a date range, searched by card number, name,
// number or plate.
class TF_Tel : public QDialog {
    Q_OBJECT
public:
    explicit TF_Tel(QWidget *parent = nullptr);
    ~TF_Tel() override;

public slots:
    void Button1Click(); // 查询
    void Button2Click(); // 打印
    void Button3Click(); // 导出

protected:
    void done(int r) override;

private:
    std::unique_ptr<Ui::TF_Tel> ui;
};

} // namespace kv::devices
