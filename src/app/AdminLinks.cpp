/*
 * Connects the administration, device and operator windows to the launcher panels and the main
 * window. form<W>() makes a factory that builds a W on the given parent. WireAdmin maps the system
 * panel's named buttons to those factories, with the print settings window also routing its
 * cash-drawer signal to the main window's status bar, and hands the exit sequence a backup step.
 * WireDevices installs the card readers and caller ID, then enables two menu entries that each
 * build a fresh dialog and run it modally.
 */
#include "app/AdminLinks.h"
#include "admin/TF_AutoBf.h"
#include "admin/TF_Bf.h"
#include "admin/TF_ChangePassword.h"
#include "admin/TF_Log.h"
#include "admin/TF_Restore.h"
#include "admin/TF_S_Parameter.h"
#include "admin/TF_S_Print.h"
#include "admin/TF_Set_Initialization.h"
#include "admin/TF_jfsz.h"
#include "app/LauncherFrame.h"
#include "devices/CallerId.h"
#include "devices/CardReaders.h"
#include "devices/TF_Tel.h"
#include "devices/TF_ic.h"
#include "app/TF_User.h"
#include "app/TForm1.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/Openers.h"
#include <QAction>
#include <QLabel>

namespace kv::app {

namespace {
template <class W>
LauncherFrame::Factory form()
{
    return [](QWidget *parent) -> std::unique_ptr<QDialog> { return std::make_unique<W>(parent); };
}
} // namespace

void WireAdmin(TF_System &frame, TForm1 &main)
{
    frame.setForm(QStringLiteral("AdvShapeButton1"), form<admin::TF_Bf>());
    frame.setForm(QStringLiteral("AdvShapeButton2"), form<admin::TF_Restore>());
    frame.setForm(QStringLiteral("AdvShapeButton3"), form<admin::TF_ChangePassword>());
    // This factory connects each new print dialog's signal to the main window, so the status panel
    // hint appears once a save calls for it.
    frame.setForm(QStringLiteral("AdvShapeButton6"), [&main](QWidget *parent) -> std::unique_ptr<QDialog> {
        auto w = std::make_unique<admin::TF_S_Print>(parent);
        QObject::connect(w.get(), &admin::TF_S_Print::cashDrawerKeyOn, &main,
                         [&main] { main.statusPanel(3)->setText(QStringLiteral("按Home键打开钱箱")); });
        return w;
    });
    frame.setForm(QStringLiteral("AdvShapeButton4"), form<admin::TF_jfsz>());
    frame.setForm(QStringLiteral("AdvShapeButton5"), form<admin::TF_S_Parameter>());
    // The consumption panel's search prompt opens it too.
    widgets::setSystemParametersWindow([](QWidget *parent) {
        admin::TF_S_Parameter dlg(parent);
        ui::execModal(&dlg);
    });
    frame.setForm(QStringLiteral("AdvShapeButton7"), form<admin::TF_Log>());
    frame.setForm(QStringLiteral("AdvShapeButton8"), form<admin::TF_Set_Initialization>());
    main.onExitBackup = [&main] {
        // The backup dialog runs on exit only when the F_Bf_OnExit setting is on.
        if (!settings::read(settings::F_Bf_OnExit))
            return;
        admin::TF_AutoBf dlg(&main);
        ui::execModal(&dlg);
    };
}

void WireDevices(TForm1 &main)
{
    devices::installCardReaders();
    devices::installCallerId();
    const auto wire = [&main](const QString &entry, const LauncherFrame::Factory &make) {
        QAction *a = main.menuAction(entry);
        // A menu entry not found is skipped and left as it was.
        if (!a)
            return;
        a->setEnabled(true);
        // make is copied into the lambda because it refers to a factory that only lives for this
        // call of wire.
        QObject::connect(a, &QAction::triggered, &main, [&main, make] {
            std::unique_ptr<QDialog> dlg = make(&main);
            ui::execModal(dlg.get());
        });
    };
    // Each desk sets up its own reader: no right is tested.
    wire(QStringLiteral("会员IC卡设置"), form<devices::TF_ic>());
    wire(QStringLiteral("会员来电记录"), form<devices::TF_Tel>());
}

void WireOperators(TF_Basic_Settings &frame)
{
    frame.setForm(QStringLiteral("AdvShapeButton6"), form<TF_User>());
}

} // namespace kv::app
