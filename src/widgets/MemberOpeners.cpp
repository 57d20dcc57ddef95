#include "widgets/MemberOpeners.h"

namespace kv::widgets {

namespace {
MemberEditorOpener &opener()
{
    static MemberEditorOpener o;
    return o;
}
RemindSetOpener &remindSet()
{
    static RemindSetOpener o;
    return o;
}
} // namespace

void setMemberEditorOpener(MemberEditorOpener open) { opener() = std::move(open); }

bool openMemberEditor(QWidget *parent, MemberEditorMode mode, const QString &memberId, QString *savedId)
{
    return opener() && opener()(parent, mode, memberId, savedId);
}

void setRemindSetOpener(RemindSetOpener open) { remindSet() = std::move(open); }

bool openRemindSet(QWidget *parent, const RemindSetMember &member, int reminderId)
{
    return remindSet() && remindSet()(parent, member, reminderId);
}

} // namespace kv::widgets
