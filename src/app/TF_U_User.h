#pragma once
#include <QDialog>
#include <QStringList>
#include <memory>

class QTreeWidget;

namespace kv::app {

namespace Ui { class TF_U_User; }

// "增加操作员" / "修改操作员": name, password and the rights tree.
class TF_U_User : public QDialog {
    Q_OBJECT
public:
    explicit TF_U_User(QWidget *parent = nullptr);
    ~TF_U_User() override;

    // Edits an existing operator: its id, name and six rights strings as just read; the
    // save writes only while the row still holds those rights.
    void setModify(const QString &id, const QString &name, const QStringList &rights);
    QTreeWidget *rightsTree() const;
    // The id saved last (a new operator's new id).
    const QString &savedId() const { return m_id; }

public slots:
    void Button1Click(); // 保存
    void CheckBox1Click();

private:
    std::unique_ptr<Ui::TF_U_User> ui;
    QString m_id;
    QStringList m_loadedRights;
};

} // namespace kv::app
