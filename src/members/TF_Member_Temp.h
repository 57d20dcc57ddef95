#pragma once
#include "widgets/ListWindow.h"
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui { class TF_Member_Temp; }

namespace kv::members {

// The SMS centre with numbers for its list; app installs it.
using SmsCentreOpener = std::function<void(QWidget *parent, const QStringList &numbers)>;
void setSmsCentreOpener(SmsCentreOpener opener);

// The member editor in add mode with the prospect's name, phone and address; true when
// the member was saved. app installs it; without one "转正" stays disabled.
struct ProspectDetails {
    QString name;
    QString tel;
    QString address;
};
using ProspectConverter = std::function<bool(QWidget *parent, const ProspectDetails &prospect)>;
void setProspectConverter(ProspectConverter converter);

// "意向会员管理": the prospects added in a date range.
class TF_Member_Temp : public widgets::ListWindow {
    Q_OBJECT
public:
    explicit TF_Member_Temp(QWidget *parent = nullptr);
    ~TF_Member_Temp() override;

public slots:
    void Button1Click(); // 查询, Enter in the search edit
    void Button2Click(); // 转正
    void Button3Click(); // 发短信
    void addItem() override;
    void editItem() override;
    void deleteItem() override;

private:
    std::unique_ptr<Ui::TF_Member_Temp> ui;
    data::ListQuery m_list; // the rows shown
};

} // namespace kv::members
