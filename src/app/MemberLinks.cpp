/*
 * Builds the member panel and binds three of its four buttons to the windows they open; the second
 * button gets its window from WireMemberMoney instead. The constructor gives LauncherFrame the
 * session's member-rights field and a table of the four button names, each with a number and a
 * flag. WireMembers also installs process-wide openers for the member editor, the reminder
 * settings and prospect conversion.
 */
#include "app/MemberLinks.h"
#include "app/TForm1.h"
#include "members/TF_M_RemindSet.h"
#include "members/TF_Member_Basic.h"
#include "members/TF_Member_Basic_Add.h"
#include "members/TF_Member_Remind.h"
#include "members/TF_Member_Temp.h"
#include "widgets/MemberOpeners.h"
#include "ui_TF_Member.h"

namespace kv::app {

TF_Member::TF_Member(QWidget *parent)
    : LauncherFrame(&data::Session::MemberRights,
                    {
                        {"AdvShapeButton1", 0, true},
                        {"AdvShapeButton2", 8, true},
                        {"AdvShapeButton3", 10, true},
                        {"AdvShapeButton4", 9, true},
                    },
                    parent),
      ui(std::make_unique<Ui::TF_Member>())
{
    ui->setupUi(this);
    // setupUi runs first, so the buttons bindButtons works on come from the designer form.
    bindButtons();
}

TF_Member::~TF_Member() = default;

void WireMembers(TF_Member &frame, TForm1 &)
{
    // Each factory builds a new dialog, parented to the widget it is handed, every time the button
    // is used.
    frame.setForm(QStringLiteral("AdvShapeButton1"), [](QWidget *parent) -> std::unique_ptr<QDialog> {
        return std::make_unique<members::TF_Member_Basic>(parent);
    });
    frame.setForm(QStringLiteral("AdvShapeButton3"), [](QWidget *parent) -> std::unique_ptr<QDialog> {
        return std::make_unique<members::TF_Member_Remind>(parent);
    });
    frame.setForm(QStringLiteral("AdvShapeButton4"), [](QWidget *parent) -> std::unique_ptr<QDialog> {
        return std::make_unique<members::TF_Member_Temp>(parent);
    });
    widgets::setMemberEditorOpener(members::openMemberEditor);
    widgets::setRemindSetOpener(members::openRemindSet);
    members::setProspectConverter(members::convertProspect);
}

} // namespace kv::app
