/*
 * Keeps the member-editor and reminder-setting openers that the app installs, each in a
 * function-local static slot reached through an accessor, and passes calls on to them. A setter
 * replaces the stored function; an open call answers false when none is installed.
 */
#include "widgets/MemberOpeners.h"
#include "util/OpenerSlot.h"

namespace kv::widgets {

namespace {
MemberEditorOpener &opener()
{
    static OpenerSlot<MemberEditorOpener> o;
    return o.fn;
}
RemindSetOpener &remindSet()
{
    static OpenerSlot<RemindSetOpener> o;
    return o.fn;
}
} // namespace

void setMemberEditorOpener(MemberEditorOpener open) { opener() = std::move(open); }

bool openMemberEditor(QWidget *parent, MemberEditorMode mode, const QString &memberId, QString *savedId)
{
    // The emptiness test comes first, so an unwired slot is never called and counts as "nothing
    // saved".
    return opener() && opener()(parent, mode, memberId, savedId);
}

void setRemindSetOpener(RemindSetOpener open) { remindSet() = std::move(open); }

bool openRemindSet(QWidget *parent, const RemindSetMember &member, int reminderId)
{
    return remindSet() && remindSet()(parent, member, reminderId);
}

} // namespace kv::widgets
