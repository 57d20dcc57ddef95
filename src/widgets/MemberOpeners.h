#pragma once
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

} // namespace kv::widgets
