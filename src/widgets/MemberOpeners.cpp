#include "widgets/MemberOpeners.h"

namespace kv::widgets {

namespace {
MemberEditorOpener &opener()
{
    static MemberEditorOpener o;
    return o;
}
} // namespace

void setMemberEditorOpener(MemberEditorOpener open) { opener() = std::move(open); }

bool openMemberEditor(QWidget *parent, MemberEditorMode mode, const QString &memberId, QString *savedId)
{
    return opener() && opener()(parent, mode, memberId, savedId);
}

} // namespace kv::widgets
