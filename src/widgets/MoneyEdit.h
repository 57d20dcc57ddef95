#pragma once
#include "util/Money.h"
#include <QLineEdit>

namespace kv::widgets {

// The edit of every amount the operator types: two decimals, never negative; empty
// reads as 0 and is written back as "0.00" by normalise(). Read-only, it shows a
// computed amount with its sign ("-50.00").
class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget *parent = nullptr);

    Money value() const;
    void setValue(Money m);
    // Empty text becomes "0.00" (the main buttons call it before they read).
    void normalise();
};

} // namespace kv::widgets
