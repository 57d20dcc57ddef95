/*
 * Connects the catalogue windows to the basic-settings panel and supplies the openers other
 * windows use to add a card type, a staff member or a supplier, or to pick a package line. Each
 * opener builds its dialog on the stack, runs it modally and gives back the new entry's code and
 * name, or nothing when it is not accepted or its setup fails. Database errors raised while
 * setting up a dialog are shown as a warning and turn into an empty result.
 */
#include "app/CatalogueLinks.h"
#include "app/LauncherFrame.h"
#include "catalogue/PackageStore.h"
#include "catalogue/StaffStore.h"
#include "catalogue/TF_B_Bed.h"
#include "catalogue/TF_B_Deduct_Program.h"
#include "catalogue/TF_B_Member_Type.h"
#include "catalogue/TF_B_Member_Type_Add.h"
#include "catalogue/TF_B_Package.h"
#include "catalogue/TF_B_Product.h"
#include "catalogue/TF_B_Promotions.h"
#include "catalogue/TF_B_Services.h"
#include "catalogue/TF_B_Staff.h"
#include "catalogue/TF_B_Staff_Add.h"
#include "catalogue/TF_Set_Provide.h"
#include "catalogue/TF_Set_ProvideAdd.h"
#include "catalogue/TFtcfwAdd.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "widgets/CatalogueOpeners.h"
#include "widgets/SupplierOpeners.h"
#include <QDialog>

namespace kv::app {

namespace {
// The member and sale windows reach the card-type and staff dialogs in add mode and the
// package line picker on the sale staging through these.
void wireCatalogueOpeners()
{
    // prepare() must succeed before the dialog is shown; a false result returns nothing without
    // showing it.
    widgets::setCardTypeAdder([](QWidget *parent) -> std::optional<widgets::NewCatalogueEntry> {
        catalogue::TF_B_Member_Type_Add dlg(parent);
        if (!dlg.prepare() || kv::ui::execModal(&dlg) != QDialog::Accepted)
            return std::nullopt;
        return widgets::NewCatalogueEntry{dlg.savedCode(), dlg.savedName()};
    });
    widgets::setStaffAdder([](QWidget *parent) -> std::optional<widgets::NewCatalogueEntry> {
        catalogue::TF_B_Staff_Add dlg(parent);
        try {
            // The category list is loaded first with the first category selected; a database error
            // here shows a warning and ends with no entry.
            dlg.setCategories(catalogue::staff::categoryNames(), 0);
        } catch (const data::DbError &e) {
            kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, parent);
            return std::nullopt;
        }
        // saveOnce is set before prepare and the modal run.
        dlg.saveOnce();
        if (!dlg.prepare() || kv::ui::execModal(&dlg) != QDialog::Accepted)
            return std::nullopt;
        return widgets::NewCatalogueEntry{dlg.savedCode(), dlg.savedName()};
    });
    // Returns true only when the picker is accepted; the picker always opens in SaleStaging mode.
    widgets::setPackageLinePicker([](QWidget *parent, int lineId) {
        catalogue::TFtcfwAdd picker(parent);
        picker.setMode(catalogue::TFtcfwAdd::SaleStaging);
        // A positive lineId edits that staged line; 0 or less opens the picker for a new line.
        if (lineId > 0) {
            catalogue::PackageLine line;
            try {
                // The staged line is looked up for the current user; when it is not found the
                // picker is never shown.
                if (!catalogue::packages::stagedLine(lineId, data::session().CurrentUser, line))
                    return false;
            } catch (const data::DbError &e) {
                kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, parent);
                return false;
            }
            picker.setModifyLine(line);
        }
        return kv::ui::execModal(&picker) == QDialog::Accepted;
    });
}
} // namespace

void WireCatalogue(TF_Basic_Settings &frame)
{
    // The openers are registered before the panel's buttons are set.
    wireCatalogueOpeners();
    // The stock windows reach the supplier windows through these.
    widgets::setSupplierListFactory(
        [](QWidget *parent) -> std::unique_ptr<QDialog> { return std::make_unique<catalogue::TF_Set_Provide>(parent); });
    widgets::setSupplierAdder([](QWidget *parent) -> std::optional<widgets::NewSupplier> {
        catalogue::TF_Set_ProvideAdd dlg(parent);
        // oneOnly is set before the modal run, and the new supplier's code and name are read after
        // acceptance.
        dlg.oneOnly();
        if (kv::ui::execModal(&dlg) != QDialog::Accepted)
            return std::nullopt;
        return widgets::NewSupplier{dlg.code(), dlg.name()};
    });
    // AdvShapeButton6 of this panel is set by WireOperators; the buttons here map to the catalogue
    // windows.
    frame.setForm(QStringLiteral("AdvShapeButton1"),
                  [](QWidget *parent) -> std::unique_ptr<QDialog> { return std::make_unique<catalogue::TF_B_Product>(parent); });
    frame.setForm(QStringLiteral("AdvShapeButton7"),
                  [](QWidget *parent) -> std::unique_ptr<QDialog> { return std::make_unique<catalogue::TF_B_Bed>(parent); });
    frame.setForm(QStringLiteral("AdvShapeButton2"),
                  [](QWidget *parent) -> std::unique_ptr<QDialog> { return std::make_unique<catalogue::TF_B_Services>(parent); });
    frame.setForm(QStringLiteral("AdvShapeButton3"),
                  [](QWidget *parent) -> std::unique_ptr<QDialog> { return std::make_unique<catalogue::TF_B_Package>(parent); });
    frame.setForm(QStringLiteral("AdvShapeButton4"), [](QWidget *parent) -> std::unique_ptr<QDialog> {
        return std::make_unique<catalogue::TF_B_Member_Type>(parent);
    });
    frame.setForm(QStringLiteral("AdvShapeButton5"),
                  [](QWidget *parent) -> std::unique_ptr<QDialog> { return std::make_unique<catalogue::TF_B_Staff>(parent); });
    frame.setForm(QStringLiteral("AdvShapeButton9"), [](QWidget *parent) -> std::unique_ptr<QDialog> {
        return std::make_unique<catalogue::TF_B_Deduct_Program>(parent);
    });
    frame.setForm(QStringLiteral("AdvShapeButton10"), [](QWidget *parent) -> std::unique_ptr<QDialog> {
        return std::make_unique<catalogue::TF_B_Promotions>(parent);
    });
}

} // namespace kv::app
