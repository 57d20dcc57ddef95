/*
 * Keeps a brand text in a file as a 64-byte marker slot followed by the text, both XORed by
 * scramble. WriteBrandFile pads the marker with spaces to fill the slot and writes both parts.
 * ReadBrandText unscrambles the slot, accepts the file only when the slot starts with Marker, and
 * then unscrambles the rest with the offset carried on from SlotSize.
 */
#include "util/ReadOEM.h"
#include "util/AppPaths.h"
#include <QFile>

namespace kv {

namespace {
// The file: 64 scrambled bytes of marker slot, then the scrambled UTF-8 brand text.
constexpr char Marker[] = "7D3A91C4E05B62F8";
constexpr int SlotSize = 64;

// XOR undoes itself, so one call both hides and restores; offset is the byte's place in the file,
// so the text part must be given SlotSize on both sides.
QByteArray scramble(QByteArray data, int offset)
{
    static const unsigned char pad[] = {0x5A, 0xC3, 0x17, 0x8E, 0x61, 0x2F, 0xB4, 0x09, 0xD2, 0x7B, 0x46, 0xE8};
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(data[i] ^ pad[(i + offset) % sizeof pad] ^ static_cast<unsigned char>((i + offset) * 31));
    return data;
}
} // namespace

QString ReadBrandText()
{
    return ReadBrandText(paths::programFile(QStringLiteral("API_USB.DLL")));
}

QString ReadBrandText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 4096 bytes of text are read; a longer brand is cut off.
    const QByteArray raw = f.read(SlotSize + 4096);
    if (raw.size() < SlotSize)
        return {};
    const QByteArray marker = scramble(raw.left(SlotSize), 0);
    if (!marker.startsWith(Marker))
        return {};
    QString text = QString::fromUtf8(scramble(raw.mid(SlotSize), SlotSize));
    // Strips trailing whitespace from the text.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

bool WriteBrandFile(const QString &path, const QString &brand)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray slot(Marker);
    slot.append(QByteArray(SlotSize - slot.size(), ' '));
    f.write(scramble(slot, 0));
    f.write(scramble(brand.toUtf8(), SlotSize));
    return f.error() == QFile::NoError;
}

} // namespace kv
