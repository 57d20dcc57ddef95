/*
 * Turns the print windows' entries into settings writes. savePrint58 checks an entry, resolves
 * copies and feed lines, and writes the printer and that kind's layout. readPrintChoices and
 * savePrintChoices move the six receipt switches, their layouts and the pole-display port. Keys
 * are numbered 1..6, while the arrays use 0..5.
 */
#include "admin/PrintSettings.h"
#include "util/Captions.h"
#include "data/SavePattern.h"

namespace kv::admin {

namespace {
// Empty, 0 or unreadable gives the default.
int countOr(const QString &text, int def)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Negative counts fall back too: for example, "-2" gives def and " 3 " gives 3.
    return ok && n > 0 ? n : def;
}
} // namespace

QString printerName(const QString &entry)
{
    const qsizetype on = entry.indexOf(QLatin1String(" on "));
    // For example, "Receipt on LPT1" gives "LPT1"; the +4 skips the separator's four characters.
    return on >= 0 ? entry.mid(on + 4) : entry;
}

void savePrint58(int kind, const Print58Entry &e)
{
    using data::SaveRefused;
    if (e.printer.trimmed().isEmpty())
        throw SaveRefused(QStringLiteral("请选择打印机！"), ui::HintCaption, print58Field::Printer);
    if (e.layout.logo && e.layout.logoFile.trimmed().isEmpty())
        throw SaveRefused(QStringLiteral("请选择要打印的图片！"), ui::InfoCaption, print58Field::Logo);
    if (e.layout.qrCode && e.layout.qrFile.trimmed().isEmpty())
        throw SaveRefused(QStringLiteral("请选择要打印的二维码图片！"), ui::InfoCaption, print58Field::QrCode);
    // Copies and feed are resolved on a copy of the layout, so the entry itself stays as typed.
    settings::Receipt58 r = e.layout;
    r.copies = countOr(e.copies, 1);
    r.feedLines = countOr(e.feed, 10);
    // Stores only the part after " on ", not the whole entry.
    settings::write(settings::Print58_Printer, printerName(e.printer.trimmed()));
    settings::writeReceipt58(kind, r);
}

PrintChoices readPrintChoices()
{
    PrintChoices c;
    for (int n = 1; n <= 6; ++n) {
        c.print[n - 1] = settings::read(settings::printAfter(n));
        c.layout[n - 1] = settings::read(settings::printLayout(n));
    }
    c.poleDisplay = settings::read(settings::KX_COM_KX);
    return c;
}

void savePrintChoices(const PrintChoices &c)
{
    for (int n = 1; n <= 6; ++n) {
        settings::write(settings::printAfter(n), c.print[n - 1]);
        settings::write(settings::printLayout(n), c.layout[n - 1]);
    }
    settings::write(settings::KX_COM_KX, c.poleDisplay);
}

// True only when the sixth receipt switch (key 6) is on and its layout is 3.
bool cashDrawerKey(const PrintChoices &c) { return c.print[5] && c.layout[5] == 3; }

} // namespace kv::admin
