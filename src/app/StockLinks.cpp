/*
 * Binds the stock panel's buttons to the windows they open, each through a factory given to the
 * panel's setForm. Most factories come from form<W>; the supplier list uses its own opener.
 */
#include "app/StockLinks.h"
#include "app/LauncherFrame.h"
#include "stock/TF_Stock_Beginning.h"
#include "stock/TF_Stock_Select.h"
#include "stock/TF_cgjhtj.h"
#include "stock/TFjh.h"
#include "stock/TFspChange.h"
#include "widgets/SupplierOpeners.h"
#include <QDialog>

namespace kv::app {

namespace {
// W must be a QDialog that takes a QWidget* parent. The lambda captures nothing, so each type gets
// one plain factory that builds a W parented to the given widget.
template <class W> LauncherFrame::Factory form()
{
    return [](QWidget *parent) -> std::unique_ptr<QDialog> { return std::make_unique<W>(parent); };
}
} // namespace

void WireStock(TF_Stock &frame)
{
    frame.setForm(QStringLiteral("AdvShapeButton1"), &widgets::makeSupplierList);
    frame.setForm(QStringLiteral("AdvShapeButton2"), form<stock::TF_Stock_Beginning>());
    frame.setForm(QStringLiteral("AdvShapeButton3"), form<stock::TFjh>());
    frame.setForm(QStringLiteral("AdvShapeButton4"), form<stock::TFth>());
    frame.setForm(QStringLiteral("AdvShapeButton5"), form<stock::TFspChange>());
    frame.setForm(QStringLiteral("AdvShapeButton6"), form<stock::TF_Stock_Select>());
    frame.setForm(QStringLiteral("AdvShapeButton9"), form<stock::TF_cgjhtj>());
}

} // namespace kv::app
