#pragma once
#include "util/Money.h"
#include <QString>
#include <functional>

class QWidget;

// The member editor as the consumption panel reaches it; app wires the members module's.
// Unwired it answers "nothing saved".
namespace kv::widgets {

enum class MemberEditorMode { Add, Modify };

// Opens the editor: a new member (the consumption panel's add, which always closes
// after its save), or the member with that card number. True when a member was saved;
// savedId then holds its card number.
using MemberEditorOpener = std::function<bool(QWidget *parent, MemberEditorMode mode, const QString &memberId,
                                              QString *savedId)>;
void setMemberEditorOpener(MemberEditorOpener open);
bool openMemberEditor(QWidget *parent, MemberEditorMode mode, const QString &memberId = QString(),
                      QString *savedId = nullptr);

// The member a custom reminder is set for, as the header of "提醒设置" shows it.
struct RemindSetMember {
    QString cardNo;
    QString name;
    qint64 points = 0;
    Money balance;
};

// "提醒设置" for that member: reminderId 0 adds a reminder, any other changes that one.
// True when the reminder was saved. Unwired it answers false.
using RemindSetOpener = std::function<bool(QWidget *parent, const RemindSetMember &member, int reminderId)>;
void setRemindSetOpener(RemindSetOpener open);
bool openRemindSet(QWidget *parent, const RemindSetMember &member, int reminderId = 0);

} // namespace kv::widgets
