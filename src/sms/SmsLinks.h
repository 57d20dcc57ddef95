#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace kv::sms {

struct BirthdayWindow;

// Status panel 4 of the main window; the application installs it.
void setStatusPanel(std::function<void(const QString &)> show);
void showStatus(const QString &text);

// The member selection of "高级查询": a birthday window, or nothing when cancelled. The
// application installs the member query window; without one the button is disabled.
using MemberQueryOpener = std::function<std::optional<BirthdayWindow>(QWidget *parent)>;
void setMemberQueryOpener(MemberQueryOpener opener);
const MemberQueryOpener &memberQueryOpener();

// Opens the SMS centre, with numbers for its custom list (the prospective members).
void OpenSmsCentre(QWidget *parent, const QStringList &numbers = {});

// Makes TF_Send_SMS the preview of every automatic SMS.
void installSmsPreview();

} // namespace kv::sms
