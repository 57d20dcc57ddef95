/*
 * Chooses how a receipt prints, as a report template or as raw 58 mm text, going by the per-kind
 * [Print] setting. Template errors are shown to the operator and give false.
 */
#include "devices/ReceiptChoice.h"
#include "util/Dialogs.h"
#include "widgets/Report.h"

namespace kv::devices {

QString receiptTemplateBase(int kind)
{
    static const char *const names[] = {"Member", "Card", "Package", "Card_T", "Package_T", "Consumption"};
    Q_ASSERT(kind >= 1 && kind <= 6);
    // Kind 1 is the first name, so the index is kind - 1. The assert is the only bounds check.
    return QString::fromLatin1(names[kind - 1]);
}

bool printReceiptTemplate(const ReceiptWriter &w, int layout, QWidget *parent)
{
    try {
        widgets::Report report;
        // The base name and layout are joined: kind 2 with layout 1 loads report/Card1.rmf.
        report.load(QStringLiteral("report/%1%2.rmf").arg(receiptTemplateBase(w.kind)).arg(layout));
        if (w.fill)
            w.fill(report);
        if (w.preview)
            report.preview(parent);
        else
            report.print(parent);
        return true;
    } catch (const widgets::ReportError &e) {
        ui::message(e.text(), ui::InfoCaption, ui::Icon::Information, parent);
        return false;
    }
}

bool printReceipt(const ReceiptWriter &w, QWidget *parent)
{
    const int layout = settings::read(settings::printLayout(w.kind));
    if (layout >= 0 && layout <= 2)
        return printReceiptTemplate(w, layout, parent);
    if (layout == 3)
        return printReceipt58(w.kind, w.body58, parent);
    // Any layout outside 0..3 prints nothing and gives false without a message.
    return false;
}

} // namespace kv::devices
