#pragma once
#include "util/Money.h"
#include <QDialog>
#include <memory>

class QMenu;

namespace kv::stock {

namespace Ui { class TFjhsl; }

// "输入价格及数量": price and quantity of one staged line, beside the product's purchase
// and return history, whose current row sets the price. An operator who may not see
// purchase prices gets neither the history nor the price menu and types the price.
class TFjhsl : public QDialog {
    Q_OBJECT
public:
    struct Product {
        QString code, name, unit, category;
    };
    explicit TFjhsl(QWidget *parent = nullptr);
    ~TFjhsl() override;

    // The product, the caption of the history, the initial price and quantity. Returns
    // relabel the fields; a purchase offers the two reference prices in the price menu.
    void setLine(const Product &p, bool purchase, Money price, Money quantity);
    void addPriceChoice(const QString &caption, Money price);
    // Changing a staged line: it keeps its own price, and a history row sets the price
    // only when the operator clicks it or moves to it with the arrow keys.
    void keepLinePrice() { m_keepPrice = true; }
    // Opens the history; a failure is shown and the dialog must not open.
    bool prepare();

    Money price() const;
    Money quantity() const;

public slots:
    void Button1Click(); // 确定

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    void historyRowChanged();
    void takeHistoryPrice();
    std::unique_ptr<Ui::TFjhsl> ui;
    QMenu *m_menu;
    QString m_code;
    bool m_keepPrice = false;
    bool m_showsCost; // the operator may see purchase prices
};

} // namespace kv::stock
