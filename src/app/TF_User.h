#pragma once
#include <QDialog>
#include <memory>


namespace kv::app {

namespace Ui { class TF_User; }

// "操作员设置": the operators of the branch; "admin" is neither changed nor deleted.
class TF_User : public QDialog {
    Q_OBJECT
public:
    explicit TF_User(QWidget *parent = nullptr);
    ~TF_User() override;

public slots:
    void SpeedButton1Click(); // 增加
    void SpeedButton2Click(); // 修改
    void SpeedButton3Click(); // 删除

protected:
    void done(int r) override;

private:
    void reload(const QString &locateId = {});
    std::unique_ptr<Ui::TF_User> ui;
};

} // namespace kv::app
