/*
 * Builds raw ESC/POS receipt jobs for the 58 mm printer and sends them. ReceiptText gathers
 * GBK-encoded lines and raw bytes. composeReceipt58 wraps a caller's body in the layout from
 * settings, and printReceipt58 reads the printer name, composes the job, hands it to the raw
 * printer and tells the operator about any failure. receiptTime stamps receipts using the real
 * clock or a fixed test clock.
 */
#include "devices/Receipt58.h"
#include "data/TDM.h"
#include "devices/TPosPrintBmp.h"
#include "util/Dialogs.h"
#include "util/Gbk.h"
#include "util/RawPrinter.h"
#include <QWidget>

namespace kv::devices {

namespace {
// The default-constructed time is invalid, so receiptTime uses the real clock until a valid time
// is set.
QDateTime &fixedClock()
{
    static QDateTime t;
    return t;
}

} // namespace

void ReceiptText::line(const QString &text)
{
    m_data += gbk::encode(text);
    m_data += '\n';
}

void ReceiptText::separator() { line(QString(ReceiptColumns, u'-')); }

// The width in GBK bytes, not in characters: "会员" is 4 wide.
int ReceiptText::width(const QString &text) { return int(gbk::encode(text).size()); }

QString ReceiptText::padTo(const QString &text, int column)
{
    // The gap is the column minus the GBK width: "会员" padded to column 10 gets 6.
    return text + data::TDM::Tab(column - width(text));
}

QByteArray composeReceipt58(const settings::Receipt58 &s, const ReceiptBody &body, QString *pictureError)
{
    ReceiptText out;
    // The drawer pulse comes before the copy loop, so it is sent once however many copies print.
    if (s.cashDrawer)
        out.bytes(QByteArray("\x1B\x70\x00\x3C\xFF", 5));
    auto picture = [&](const QString &file) {
        TPosPrintBmp bmp(file);
        const QByteArray data = bmp.GetPrintData();
        // Only the first Size bytes of the print data go into the job.
        out.bytes(data.left(bmp.Size));
    };
    try {
        for (int copy = 0; copy < s.copies; ++copy) {
            if (s.logo)
                picture(s.logoFile);
            if (!s.title1.isEmpty())
                out.line(data::TDM::Tab(data::TDM::Tab58Bt(s.title1)) + s.title1);
            if (!s.title2.isEmpty())
                out.line(s.title2);
            out.separator();
            body(out);
            if (!s.footer1.isEmpty())
                out.line(s.footer1);
            if (!s.footer2.isEmpty())
                out.line(s.footer2);
            if (s.qrCode)
                picture(s.qrFile);
            // A feed of 3 adds 4 line feeds; a negative feed adds none.
            if (s.feedLines >= 0)
                out.bytes(QByteArray(s.feedLines + 1, '\n'));
        }
    } catch (const PictureError &e) {
        if (pictureError)
            *pictureError = e.text();
    }
    return out.data();
}

bool printReceipt58(int kind, const ReceiptBody &body, QWidget *parent)
{
    const QString printer = settings::read(settings::Print58_Printer);
    // With no printer set, nothing is composed and the operator is told.
    if (printer.trimmed().isEmpty()) {
        ui::message(QStringLiteral("没有设置打印机，不能打印小票！"), ui::InfoCaption, ui::Icon::Information, parent);
        return false;
    }
    QString pictureError;
    const QByteArray job = composeReceipt58(settings::readReceipt58(kind), body, &pictureError);
    // A failed write is as bad as a printer that never opened: the operator must know.
    // A queue's job that then does not print is told when that shows, the window going on
    // meanwhile, so the receipt can be printed again once the printer is back.
    const raw::PrintOutcome printed = raw::print(printer, job, QStringLiteral("Member print"),
                                                 ui::laterMessage(parent, ui::InfoCaption, ui::Icon::Warning));
    if (!printed) {
        ui::message(printed.refusal.isEmpty() ? QStringLiteral("打印小票出现问题，请检查打印机是否装好！") : printed.refusal,
                    ui::InfoCaption, ui::Icon::Information, parent);
        return false;
    }
    // This is checked only after a successful print, so a job cut short by a picture is printed
    // partly and still returns false.
    if (!pictureError.isEmpty()) {
        ui::message(pictureError, ui::InfoCaption, ui::Icon::Information, parent);
        return false;
    }
    return true;
}

QString receiptTime()
{
    const QDateTime t = fixedClock().isValid() ? fixedClock() : QDateTime::currentDateTime();
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void setReceiptClock(const QDateTime &fixed) { fixedClock() = fixed; }

} // namespace kv::devices
