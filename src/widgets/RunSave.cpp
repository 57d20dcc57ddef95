/*
 * Runs a save body in a transaction and turns its outcome into what the operator sees: nothing on
 * success, a message otherwise, and for a refusal the focus moved to the named field.
 */
#include "widgets/RunSave.h"
#include "data/TRmoHelper.h"
#include "util/Dialogs.h"
#include "widgets/EditorDialog.h"
#include "widgets/WaitCursor.h"
#include <QApplication>

namespace kv::widgets {

bool runSave(const data::SaveBody &body, QWidget *parent)
{
    Q_ASSERT(data::TRmoHelper::global());
    return runSave(*data::TRmoHelper::global(), body, parent);
}

bool runSave(data::TRmoHelper &helper, const data::SaveBody &body, QWidget *parent)
{
    WaitCursor wait; // also when a save inside a save throws on: the outer one reports
    const data::SaveOutcome outcome = data::saveInTransaction(helper, body);
    // The cursor is restored before any message, so the dialog does not appear under the wait
    // cursor.
    wait.restore();
    return showOutcome(outcome, parent);
}

bool showOutcome(const data::SaveOutcome &outcome, QWidget *parent)
{
    switch (outcome.status) {
    case data::SaveOutcome::Saved:
        return true;
    case data::SaveOutcome::Refused:
        ui::message(outcome.text, outcome.caption,
                    outcome.icon == data::SaveRefused::Information ? ui::Icon::Information : ui::Icon::Warning, parent);
        // The focus moves only when there is a window to search and the refusal names a field.
        if (parent && !outcome.field.isEmpty())
            focusField(parent, outcome.field);
        return false;
    case data::SaveOutcome::Failed:
        if (!outcome.lead.isEmpty())
            ui::message(outcome.lead, outcome.text, outcome.caption, ui::Icon::Information, parent);
        else
            ui::message(outcome.text, outcome.caption, ui::Icon::Information, parent);
        return false;
    }
    // A status outside the three cases counts as not saved.
    return false;
}

} // namespace kv::widgets
