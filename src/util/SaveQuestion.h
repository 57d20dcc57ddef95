#pragma once
#include "util/Dialogs.h"

namespace kv::ui {

// Unsaved changes: "保存", "不保存" or "取消" (the default and Esc). Through the seam of
// Dialogs.h: recorded as a question, answered by seam::choose.
enum class SaveChoice { Save, Discard, Cancel };
SaveChoice askSave(const QString &text, const QString &caption, QWidget *parent = nullptr);

namespace seam {
void choose(SaveChoice choice); // the next askSave
} // namespace seam

} // namespace kv::ui
