#include "app/SmsLinks.h"
#include "app/TForm1.h"
#include "sms/SmsLinks.h"
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace kv::app {

void WireSms(TForm1 &w)
{
    if (auto *b = w.findChild<QToolButton *>(QStringLiteral("AdvShapeButton12"))) {
        b->setEnabled(true);
        QObject::connect(b, &QToolButton::clicked, &w, [&w] { sms::OpenSmsCentre(&w); });
    }
    QPointer<QLabel> panel = w.statusPanel(4);
    sms::setStatusPanel([panel](const QString &text) {
        if (panel)
            panel->setText(text);
    });
    sms::installSmsPreview();
}

} // namespace kv::app
