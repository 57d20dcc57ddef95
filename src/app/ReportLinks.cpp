#include "app/ReportLinks.h"
#include "app/LauncherFrame.h"
#include "app/TForm1.h"
#include "reports/TF_R_Zhtj.h"
#include "reports/TF_jb.h"
#include "util/Dialogs.h"
#include <QToolButton>

namespace kv::app {

void WireReports(TF_Report &frame, TForm1 &main)
{
    frame.setForm(QStringLiteral("AdvShapeButton6"), formOf<reports::TF_R_Zhtj>());
    // The shift button tests no right.
    if (auto *b = main.findChild<QToolButton *>(QStringLiteral("AdvShapeButton2"))) {
        b->setEnabled(true);
        QObject::connect(b, &QToolButton::clicked, &main, [&main] {
            reports::TF_jb dlg(&main);
            ui::execModal(&dlg);
        });
    }
}

} // namespace kv::app
