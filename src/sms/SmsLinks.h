#pragma once
#include "data/ListSql.h"
#include <QString>
#include <QVariantList>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace kv::sms {

// Status panel 4 of the main window; the application installs it.
void setStatusPanel(std::function<void(const QString &)> show);
void showStatus(const QString &text);

// "高级查询": the member query window over the SMS centre's base (conditions " and …"
// over Member's column names, with their parameters): the members it selects, or nothing
// when cancelled. The application installs it; without one the button is disabled.
using MemberQueryBase = std::function<data::ListQuery(const QString &conditions, const QVariantList &params)>;
using MemberQueryOpener = std::function<std::optional<data::ListQuery>(QWidget *parent, const MemberQueryBase &base)>;
void setMemberQueryOpener(MemberQueryOpener opener);
const MemberQueryOpener &memberQueryOpener();

// Opens the SMS centre, with numbers for its custom list (the prospective members).
void OpenSmsCentre(QWidget *parent, const QStringList &numbers = {});

// Makes TF_Send_SMS the preview of every automatic SMS.
void installSmsPreview();

} // namespace kv::sms
