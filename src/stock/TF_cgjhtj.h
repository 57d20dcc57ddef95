#pragma once
#include <QDialog>
#include <memory>

namespace kv::widgets { class DataGrid; }

namespace kv::stock {

namespace Ui { class TF_cgjhtj; }

// "采购进货统计": purchases net of returns per supplier, and their lines, in a date range.
// 打印 F5 and 导出 F6 take the tab in front.
class TF_cgjhtj : public QDialog {
    Q_OBJECT
public:
    explicit TF_cgjhtj(QWidget *parent = nullptr);
    ~TF_cgjhtj() override;

public slots:
    void Button1Click(); // 查询
    void Button2Click(); // 打印
    void Button3Click(); // 导出

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    widgets::DataGrid *activeGrid() const;
    void summaryActivated();
    std::unique_ptr<Ui::TF_cgjhtj> ui;
};

} // namespace kv::stock
