#pragma once
#include <QDialog>
#include <memory>

namespace kv::widgets {

namespace Ui { class TF_Popedom; }

// "提示": the notice shown when the operator's rights deny a function.
class TF_Popedom : public QDialog {
    Q_OBJECT
public:
    explicit TF_Popedom(QWidget *parent = nullptr);
    ~TF_Popedom() override;

private:
    std::unique_ptr<Ui::TF_Popedom> ui;
};

// The test every guarded button and menu action runs before it opens anything: a
// denied right (anything but a '1', see data::RightAllowed) shows the notice and
// answers false.
bool CheckRight(const QString &rights, int position, QWidget *parent = nullptr);

} // namespace kv::widgets
