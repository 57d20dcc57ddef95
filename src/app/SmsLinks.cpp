/*
 * Connects the SMS module to the main window. The toolbar button opens the SMS centre, status
 * panel 4 takes the module's status text, the automatic-SMS preview is installed, and the member
 * query dialog chooses the members to send to.
 */
#include "app/SmsLinks.h"
#include "app/TForm1.h"
#include "members/TF_M_Query.h"
#include "sms/SmsLinks.h"
#include "util/Dialogs.h"
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace kv::app {

void WireSms(TForm1 &w)
{
    if (auto *b = w.findChild<QToolButton *>(QStringLiteral("AdvShapeButton12"))) {
        b->setEnabled(true);
        QObject::connect(b, &QToolButton::clicked, &w, [&w] { sms::OpenSmsCentre(&w); });
    }
    // Guarded pointer: once the label is destroyed, later status texts are dropped.
    QPointer<QLabel> panel = w.statusPanel(4);
    sms::setStatusPanel([panel](const QString &text) {
        if (panel)
            panel->setText(text);
    });
    sms::installSmsPreview();
    sms::setMemberQueryOpener([](QWidget *parent, const sms::MemberQueryBase &base) -> std::optional<data::ListQuery> {
        members::TF_M_Query dlg(parent);
        dlg.setBase(base);
        // A selection comes back only when prepare() succeeds and the operator accepts; otherwise
        // nullopt, the same as a cancel.
        if (dlg.prepare() && kv::ui::execModal(&dlg) == QDialog::Accepted)
            return dlg.selection();
        return std::nullopt;
    });
}

} // namespace kv::app
