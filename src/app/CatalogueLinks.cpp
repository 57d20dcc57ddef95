#include "app/CatalogueLinks.h"
#include "app/LauncherFrame.h"
#include "catalogue/TF_B_Bed.h"
#include "catalogue/TF_B_Member_Type.h"
#include "catalogue/TF_B_Package.h"
#include "catalogue/TF_B_Product.h"
#include "catalogue/TF_B_Services.h"
#include "catalogue/TF_B_Staff.h"
#include "catalogue/TF_Set_Provide.h"
#include "catalogue/TF_Set_ProvideAdd.h"
#include "util/Dialogs.h"
#include "widgets/SupplierOpeners.h"
#include <QDialog>

namespace kv::app {

void WireCatalogue(TF_Basic_Settings &frame)
{
    // The stock windows reach the supplier windows through these.
    widgets::setSupplierListFactory(
        [](QWidget *parent) -> std::unique_ptr<QDialog> { return std::make_unique<catalogue::TF_Set_Provide>(parent); });
    widgets::setSupplierAdder([](QWidget *parent) -> std::optional<widgets::NewSupplier> {
        catalogue::TF_Set_ProvideAdd dlg(parent);
        dlg.oneOnly();
        if (kv::ui::execModal(&dlg) != QDialog::Accepted)
            return std::nullopt;
        return widgets::NewSupplier{dlg.code(), dlg.name()};
    });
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
}

} // namespace kv::app
