#include "app/AdminLinks.h"
#include "admin/TF_S_Print.h"
#include "app/LauncherFrame.h"
#include "app/TForm1.h"
#include <QLabel>

namespace kv::app {

void WireAdmin(TF_System &frame, TForm1 &main)
{
    frame.setForm(QStringLiteral("AdvShapeButton6"), [&main](QWidget *parent) -> std::unique_ptr<QDialog> {
        auto w = std::make_unique<admin::TF_S_Print>(parent);
        QObject::connect(w.get(), &admin::TF_S_Print::cashDrawerKeyOn, &main,
                         [&main] { main.statusPanel(3)->setText(QStringLiteral("按Home键打开钱箱")); });
        return w;
    });
}

} // namespace kv::app
