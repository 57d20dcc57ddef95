#pragma once
#include <QDialog>
#include "data/ListSql.h"
#include <memory>

namespace Ui { class TF_Select_Member; }
namespace kv::widgets { class DataGrid; }

namespace kv::members {

// The member picker of the consumption panel's search: the opener's matches, searched
// again by card number, name or name code as the operator types.
class TF_Select_Member : public QDialog {
    Q_OBJECT
public:
    explicit TF_Select_Member(QWidget *parent = nullptr);
    ~TF_Select_Member() override;

    // The select list the panel reads of a member, from Member, for the opener's own
    // search (key Member_ID).
    static QString memberColumns();
    // Shows the opener's matches (memberColumns() plus its conditions); errors throw.
    void load(const data::ListQuery &query);
    // Members whose card number, name or name code contains the text; all when empty.
    void search(const QString &text);

    widgets::DataGrid *grid() const;
    // After mrOk: the chosen row's field (Member_ID, Member_Pass, ...).
    QString current(const QString &field) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void choose();
    std::unique_ptr<Ui::TF_Select_Member> ui;
};

} // namespace kv::members
