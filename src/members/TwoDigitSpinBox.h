#pragma once
#include <QSpinBox>

namespace kv::members {

// A day or month field: always two digits, and a field left empty becomes "01"; its range
// keeps it to real dates, so nothing typed has to be refused.
class TwoDigitSpinBox : public QSpinBox {
public:
    explicit TwoDigitSpinBox(QWidget *parent = nullptr);

protected:
    QString textFromValue(int value) const override;
    void fixup(QString &input) const override;
};

} // namespace kv::members
