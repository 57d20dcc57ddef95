/*
 * Holds the SMS module's installable hooks, a status-panel callback and a member-query opener,
 * each in a function-local static, and opens the SMS windows modally: the centre once its setup
 * succeeds, and a send preview registered with the device layer.
 */
#include "sms/SmsLinks.h"
#include "devices/SmsSend.h"
#include "sms/SmsStore.h"
#include "sms/TF_SMS.h"
#include "sms/TF_Send_SMS.h"
#include "util/Dialogs.h"
#include "util/OpenerSlot.h"

namespace kv::sms {

namespace {
std::function<void(const QString &)> &statusPanel()
{
    static OpenerSlot<std::function<void(const QString &)>> f;
    return f.fn;
}
MemberQueryOpener &queryOpener()
{
    static OpenerSlot<MemberQueryOpener> f;
    return f.fn;
}
} // namespace

void setStatusPanel(std::function<void(const QString &)> show) { statusPanel() = std::move(show); }

void showStatus(const QString &text)
{
    // With no panel installed the text is dropped.
    if (statusPanel())
        statusPanel()(text);
}

void setMemberQueryOpener(MemberQueryOpener opener) { queryOpener() = std::move(opener); }
const MemberQueryOpener &memberQueryOpener() { return queryOpener(); }

void OpenSmsCentre(QWidget *parent, const QStringList &numbers)
{
    TF_SMS w(parent);
    try {
        // A throw from setup is shown as a critical message and the window never opens.
        w.FormCreate();
    } catch (const std::exception &e) {
        ui::message(QString::fromUtf8(e.what()), ui::InfoCaption, ui::Icon::Critical, parent);
        return;
    }
    w.addNumbers(numbers);
    ui::execModal(&w);
}

void installSmsPreview()
{
    devices::setSmsPreview([](devices::SmsPreview &p, QWidget *parent) {
        TF_Send_SMS w(parent);
        w.setMessage(p.cardNo, p.name, p.phone, p.text);
        // On cancel p stays unchanged and false is returned; on accept the edited phone and text
        // are copied back.
        if (ui::execModal(&w) != QDialog::Accepted)
            return false;
        p.phone = w.phone();
        p.text = w.text();
        return true;
    });
}

} // namespace kv::sms
