#include "app/CatalogueLinks.h"
#include "app/LauncherFrame.h"
#include "catalogue/TF_B_Bed.h"
#include "catalogue/TF_B_Member_Type.h"
#include "catalogue/TF_B_Package.h"
#include "catalogue/TF_B_Product.h"
#include "catalogue/TF_B_Services.h"
#include "catalogue/TF_B_Staff.h"
#include <QDialog>

namespace kv::app {

void WireCatalogue(TF_Basic_Settings &frame)
{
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
