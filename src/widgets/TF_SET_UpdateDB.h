#pragma once
#include <QDialog>
#include <memory>

namespace kv::data { class TF_Proc; }

namespace kv::widgets {

namespace Ui { class TF_SET_UpdateDB; }
using data::TF_Proc;

// "升级数据库": runs every upgrade step again on the login's script holder, so only the
// scripts this login has not run yet reinstall their functions. No Data_ver row is written.
class TF_SET_UpdateDB : public QDialog {
    Q_OBJECT
public:
    explicit TF_SET_UpdateDB(TF_Proc &proc, QWidget *parent = nullptr);
    ~TF_SET_UpdateDB() override;

public slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TF_SET_UpdateDB> ui;
    TF_Proc &m_proc;
};

// Opens the window modally on the current login's holder (a fresh one when no login ran
// the upgrade in this process).
void openUpdateDb(QWidget *parent = nullptr);

} // namespace kv::widgets
