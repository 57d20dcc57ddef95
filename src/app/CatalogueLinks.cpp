#include "app/CatalogueLinks.h"
#include "app/LauncherFrame.h"
#include "catalogue/TF_B_Bed.h"
#include "catalogue/TF_B_Product.h"
#include <QDialog>

namespace kv::app {

void WireCatalogue(TF_Basic_Settings &frame)
{
    frame.setForm(QStringLiteral("AdvShapeButton1"),
                  [](QWidget *parent) -> std::unique_ptr<QDialog> { return std::make_unique<catalogue::TF_B_Product>(parent); });
    frame.setForm(QStringLiteral("AdvShapeButton7"),
                  [](QWidget *parent) -> std::unique_ptr<QDialog> { return std::make_unique<catalogue::TF_B_Bed>(parent); });
}

} // namespace kv::app
