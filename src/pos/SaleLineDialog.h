#pragma once
#include "pos/CommissionGroup.h"
#include "pos/SaleStore.h"
#include "widgets/EditorDialog.h"

class QLabel;
class QLineEdit;

namespace kv::widgets { class MoneyEdit; }

namespace kv::pos {

// What the service and product line editors share: price, rate, count and amount, the
// commission group, and add or modify mode (Tag = the line id, 0 adds).
class SaleLineDialog : public widgets::EditorDialog {
    Q_OBJECT
public:
    Money ListPrice;
    int Tag = 0;

    // Add mode: the item and its price data for the member's card type.
    void setItem(const QString &code, const QString &name, Money listPrice);
    void setPriceData(const sale::ItemPrice &p);
    // Modify mode: the line's price and count; its item's kept commission lines become
    // pending. Errors throw.
    void setModify(int lineId, Money price, Money count, const QString &promotion);
    void load() override;
    void save() override;
    void done(int r) override;

protected:
    struct Fields {
        QLabel *code, *name, *listPrice, *promotion;
        QLineEdit *rate;
        widgets::MoneyEdit *price;
        QLineEdit *count;
        widgets::MoneyEdit *amount;
    };
    SaleLineDialog(QWidget *parent, sale::Kind kind);
    void setUp(const Fields &f, const CommissionGroup::Widgets &g, QAbstractButton *saveButton, QAbstractButton *cancel,
               const QString &modifyTitle, bool mayChangePrice);

private:
    void rateChanged();
    void recompute();
    sale::Kind m_kind;
    Fields f{};
    CommissionGroup *m_group = nullptr;
    QString m_modifyTitle;
};

} // namespace kv::pos
