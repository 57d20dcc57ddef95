#pragma once
#include <QDate>
#include <QDialog>
#include <memory>

namespace Ui { class TF_Everyday; }

namespace kv::members {

// "每日提醒": what the desk follows up today, read only. "系统运行时显示每日提醒" is written
// to the settings as soon as it changes.
class TF_Everyday : public QDialog {
    Q_OBJECT
public:
    // ticked: opened at start, which ticks the box first (and so writes it).
    explicit TF_Everyday(bool ticked = false, QWidget *parent = nullptr, const QDate &today = QDate::currentDate());
    ~TF_Everyday() override;

public slots:
    void CheckBox2Click();

protected:
    void done(int r) override;

private:
    std::unique_ptr<Ui::TF_Everyday> ui;
};

} // namespace kv::members
