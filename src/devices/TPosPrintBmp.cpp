/*
 * Turns a picture file into an ESC/POS bit-image stream. GetPrintData loads the file,
 * LoadMonoImage turns each pixel black or white, and WriteBitImage packs the result into 24-dot
 * bands. A stream larger than BufferSize is rejected.
 */
#include "devices/TPosPrintBmp.h"
#include <QFileInfo>

namespace kv::devices {

int TPosPrintBmp::luma(int r, int g, int b)
{
    // The weights sum to 100. A remainder of 50 rounds to the even quotient, e.g. v 550 gives 6
    // and v 450 gives 4.
    const int v = 30 * r + 59 * g + 11 * b;
    int q = v / 100;
    const int rest = v % 100;
    if (rest > 50 || (rest == 50 && q % 2 == 1))
        ++q;
    return q;
}

TData TPosPrintBmp::LoadMonoImage(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    TData d;
    d.Width = rgb.width();
    d.Height = rgb.height();
    d.pixels.resize(qsizetype(d.Width) * d.Height);
    for (int y = 0; y < d.Height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < d.Width; ++x)
            d.pixels[y * d.Width + x] = luma(qRed(row[x]), qGreen(row[x]), qBlue(row[x])) < 127;
    }
    return d;
}

QByteArray TPosPrintBmp::WriteBitImage(const TData &d)
{
    QByteArray out;
    out += "\x1B\x40";         // ESC @
    out += "\x0A\x1B\x33\x18"; // LF, ESC 3 24
    // Each band covers 24 rows. black() answers false past the last row, so a partial final band
    // is padded with white.
    for (int band = 0; band < d.Height; band += 24) {
        // ESC * 33 selects 24-dot double density; the width follows, low byte first.
        out += "\x1B\x2A\x21";
        out += char(d.Width & 0xFF);
        out += char((d.Width >> 8) & 0xFF);
        for (int x = 0; x < d.Width; ++x)
            for (int k = 0; k < 3; ++k) {
                unsigned char byte = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (d.black(x, band + 8 * k + bit))
                        byte |= 0x80 >> bit;
                out += char(byte);
            }
        // With line spacing at 24 dots the bands touch; no feed follows the last band.
        if (band + 24 < d.Height)
            out += '\x0A';
    }
    out += "\x1B\x33\x1E"; // ESC 3 30
    out += '\x0A';
    return out;
}

QByteArray TPosPrintBmp::GetPrintData()
{
    Size = 0;
    // Only a .jpg name, in any case, loads as JPEG; every other name is read as BMP.
    const bool jpeg = QFileInfo(FileName).fileName().toUpper().endsWith(QLatin1String(".JPG"));
    QImage image;
    if (!image.load(FileName, jpeg ? "JPEG" : "BMP") || image.isNull())
        throw PictureError(QStringLiteral("图片文件不能读取：") + FileName);
    const QByteArray stream = WriteBitImage(LoadMonoImage(image));
    // Size stays 0 when this throws.
    if (stream.size() > BufferSize)
        throw PictureError(QStringLiteral("图片太大：") + FileName + QStringLiteral("\n图片像素不能超过500*500。"));
    Size = int(stream.size());
    return stream;
}

} // namespace kv::devices
