#pragma once
#include "util/Money.h"
#include "widgets/EditorDialog.h"
#include <memory>
#include <optional>

namespace kv::stock {

namespace Ui { class TF_PartBeginAdd; }

// "期初库存录入": quantity, cost price and stock value of one product's opening stock.
// The stock value follows quantity × price; a typed stock value sets the price.
class TF_PartBeginAdd : public widgets::EditorDialog {
    Q_OBJECT
public:
    explicit TF_PartBeginAdd(QWidget *parent = nullptr);
    ~TF_PartBeginAdd() override;

    void setEntry(const QString &code, Money quantity, Money price, Money value);
    // Without the right to see costs: price and value start empty, and the price saved is
    // `stored` until the operator types a price or a value.
    void setHiddenEntry(const QString &code, Money quantity, Money stored);

public slots:
    void save() override; // Button1Click, F5

private:
    void AdvEdit1Change(); // quantity or price typed
    void AdvEdit3Exit();   // stock value left
    std::unique_ptr<Ui::TF_PartBeginAdd> ui;
    QString m_code;
    std::optional<Money> m_storedPrice; // set while a withheld price is untouched
};

} // namespace kv::stock
