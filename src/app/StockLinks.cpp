#include "app/StockLinks.h"
#include "app/LauncherFrame.h"
#include "stock/TF_Stock_Beginning.h"
#include <QDialog>

namespace kv::app {

void WireStock(TF_Stock &frame)
{
    frame.setForm(QStringLiteral("AdvShapeButton2"), [](QWidget *parent) -> std::unique_ptr<QDialog> {
        return std::make_unique<stock::TF_Stock_Beginning>(parent);
    });
}

} // namespace kv::app
