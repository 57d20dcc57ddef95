#pragma once
#include "data/ListSql.h"
#include "members/MemberQueryStore.h"
#include <QDialog>
#include <memory>

class QCheckBox;

namespace Ui { class TF_M_Query; }

namespace kv::members {

// "高级查询": up to fourteen ticked criteria over the member list's select.
class TF_M_Query : public QDialog {
    Q_OBJECT
public:
    explicit TF_M_Query(QWidget *parent = nullptr);
    ~TF_M_Query() override;

    // Fills the card type, adviser and branch lists; false (shown) when that fails.
    bool prepare();
    // The select the criteria narrow (the member list's when none is set).
    void setBase(query::Base base) { m_base = std::move(base); }
    // After mrOk: the members to show.
    const data::ListQuery &selection() const { return m_result; }

public slots:
    void Button1Click();

private:
    void ticked(QCheckBox *box, bool on);
    std::unique_ptr<Ui::TF_M_Query> ui;
    data::ListQuery m_result;
    query::Base m_base;
};

} // namespace kv::members
