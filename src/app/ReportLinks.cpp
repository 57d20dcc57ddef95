/*
 * Binds five reports-panel buttons to the windows they open, each through a factory passed to the
 * panel's setForm. It also enables the main window's shift button and connects it to a modal
 * dialog.
 */
#include "app/ReportLinks.h"
#include "app/LauncherFrame.h"
#include "app/TForm1.h"
#include "reports/TF_R_Hyxffx.h"
#include "reports/TF_R_Hyxftj.h"
#include "reports/TF_R_Ygtc.h"
#include "reports/TF_R_Zhtj.h"
#include "reports/TF_jb.h"
#include "reports/TF_jbjl.h"
#include "util/Dialogs.h"
#include <QToolButton>

namespace kv::app {

void WireReports(TF_Report &frame, TForm1 &main)
{
    // Button 2, the payments hub, belongs to the member money windows.
    frame.setForm(QStringLiteral("AdvShapeButton1"), formOf<reports::TF_R_Hyxftj>());
    frame.setForm(QStringLiteral("AdvShapeButton3"), formOf<reports::TF_R_Hyxffx>());
    frame.setForm(QStringLiteral("AdvShapeButton4"), formOf<reports::TF_R_Ygtc>());
    frame.setForm(QStringLiteral("AdvShapeButton5"), formOf<reports::TF_jbjl>());
    frame.setForm(QStringLiteral("AdvShapeButton6"), formOf<reports::TF_R_Zhtj>());
    // The shift button tests no right.
    if (auto *b = main.findChild<QToolButton *>(QStringLiteral("AdvShapeButton2"))) {
        b->setEnabled(true);
        QObject::connect(b, &QToolButton::clicked, &main, [&main] {
            // A new dialog is built for each click and lives only for its modal run.
            reports::TF_jb dlg(&main);
            ui::execModal(&dlg);
        });
    }
}

} // namespace kv::app
