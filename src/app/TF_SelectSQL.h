#pragma once
#include "widgets/WaitCursor.h"
#include <QDialog>
#include <memory>
#include <optional>

namespace kv::data { class ConnectProbe; class TDM; struct ProbeResult; }

namespace kv::app {

namespace Ui { class TF_SelectSQL; }

// "选择服务器": the last resort when no server answers: the password, the private
// instance's port, or another desk's shared server typed as "IP,PORT" (which needs that
// desk's share.crt in this folder's MSDE folder). The connection is tried on a thread of its
// own, so the window never hangs on an address that does not answer.
class TF_SelectSQL : public QDialog {
    Q_OBJECT
public:
    TF_SelectSQL(bool isDefault, const QString &port, data::TDM *dm, QWidget *parent = nullptr);
    ~TF_SelectSQL() override;
    QString server() const;
    QString password() const;
    // True while a connection attempt is under way.
    bool connecting() const;

public slots:
    void Button1Click(); // 保存

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void probed(const data::ProbeResult &r);
    void failed(const QString &text, bool refused);
    std::unique_ptr<Ui::TF_SelectSQL> ui;
    data::TDM *m_dm;
    data::ConnectProbe *m_probe;
    std::optional<widgets::WaitCursor> m_wait; // from the click until the attempt answers
};

} // namespace kv::app
