#pragma once
#include <QDialog>

namespace kv::data {

// "提示": the notice shown when the operator's rights deny a function.
class TF_Popedom : public QDialog {
    Q_OBJECT
public:
    explicit TF_Popedom(QWidget *parent = nullptr);
};

} // namespace kv::data
