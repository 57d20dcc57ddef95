#pragma once
#include "widgets/ListWindow.h"
#include <memory>

namespace kv::stock {

namespace Ui { class TFspChange; }

// "产品变动查询": the stock movements of a date range, newest first, by category, product
// text and (高级查询) movement kind. 打印 F5, 导出 F6.
class TFspChange : public widgets::ListWindow {
    Q_OBJECT
public:
    explicit TFspChange(QWidget *parent = nullptr);
    ~TFspChange() override;

    // What a caller puts in the search field before it runs 查询.
    void setSearchText(const QString &text);

public slots:
    void Button1Click(); // 查询
    void Button2Click(); // 确定 of the type panel
    void Label5Click();  // 高级查询
    void printItems() override;
    void exportItems() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(const QList<int> &kinds);
    std::unique_ptr<Ui::TFspChange> ui;
};

} // namespace kv::stock
