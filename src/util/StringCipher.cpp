/*
 * Turns text into a lowercase hex string and back: the GBK bytes are chained, each one added to
 * the previous output byte modulo 255 and XORed with the key byte at its index, behind a random
 * two-digit seed. A stored string may be cipher or plain, so IsEnciphered judges it by shape and
 * by how cleanly it deciphers, and the readers choose a form from that.
 */
#include "util/StringCipher.h"
#include "util/Gbk.h"
#include "util/Settings.h"
#include <QRandomGenerator>

namespace kv {

namespace {
QByteArray effectiveKey(const QString &key)
{
    // The key is never empty, so the modulo by its size below cannot divide by zero.
    QString k = key.isEmpty() ? settings::read(settings::Cipher_FallbackKey) : key;
    if (k.isEmpty())
        k = QStringLiteral("rondax");
    return gbk::encode(k);
}
int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}
QString hex2(int v)
{
    return QString::number(v & 0xff, 16).rightJustified(2, u'0');
}
} // namespace

// Each output byte chains into the next. Example: seed 0x10, byte 65, key byte 3: (16+65)%255 =
// 81, XOR 3 = 82, giving "1052".
QString encipherBytes(const QByteArray &plain, const QByteArray &key, int seed)
{
    QString out = hex2(seed);
    int s = seed & 0xff;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const int b = static_cast<unsigned char>(plain[i]);
        const int k = static_cast<unsigned char>(key[i % key.size()]);
        const int value = ((s + b) % 255) ^ k;
        out += hex2(value);
        s = value;
    }
    return out;
}

// Undoes the chain by XORing off the key byte and subtracting the previous cipher byte modulo 255.
QByteArray decipherBytes(const QString &cipher, const QByteArray &key)
{
    if (cipher.size() < 4)
        return {};
    int seed = hexValue(cipher[0]) * 16 + hexValue(cipher[1]);
    QByteArray out;
    for (qsizetype i = 2, n = 0; i + 1 < cipher.size(); i += 2, ++n) {
        const int v = hexValue(cipher[i]) * 16 + hexValue(cipher[i + 1]);
        const int c = v ^ static_cast<unsigned char>(key[n % key.size()]);
        int b;
        if (c == seed)
            b = 0; // a plain 0 enciphers to the seed itself
        else if (seed < c)
            b = c - seed;
        else
            b = c - seed + 255;
        out.append(static_cast<char>(b));
        seed = v;
    }
    return out;
}

QString EncipherText(const QString &plain, const QString &key)
{
    // A seed of 0 to 255 always fits the two hex digits hex2 writes.
    const int seed = static_cast<int>(QRandomGenerator::global()->bounded(256));
    return encipherBytes(gbk::encode(plain), effectiveKey(key), seed);
}

QString DecipherText(const QString &cipher, const QString &key)
{
    if (cipher.isEmpty())
        return {};
    return gbk::decode(decipherBytes(cipher, effectiveKey(key)));
}

bool IsEnciphered(const QString &text, const QString &key)
{
    // The seed and each byte take exactly two lowercase digits.
    if (text.size() < 2 || text.size() % 2 != 0)
        return false;
    for (QChar c : text)
        if (hexValue(c) < 0 || c.isUpper())
            return false;
    const QByteArray bytes = decipherBytes(text, effectiveKey(key));
    // Control bytes mean plain text that only looked like hex.
    for (char ch : bytes)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
            return false;
    const QString decoded = gbk::decode(bytes);
    return gbk::encode(decoded) == bytes && !decoded.contains(QChar::ReplacementCharacter);
}

QString DecipherOrPlain(const QString &stored, const QString &key)
{
    return IsEnciphered(stored, key) ? DecipherText(stored, key) : stored;
}

QString PlainReading(const QString &stored, const QString &key)
{
    return IsEnciphered(stored, key) ? stored : QString();
}

// The deciphered form wins if hasForm accepts it, then the stored form if that one does; failing
// both, the deciphered text.
QString ReadingOfForm(const QString &stored, const QString &key, bool (*hasForm)(const QString &))
{
    if (IsEnciphered(stored, key)) {
        const QString deciphered = DecipherText(stored, key);
        if (hasForm(deciphered))
            return deciphered;
        if (hasForm(stored))
            return stored;
        return deciphered;
    }
    return stored;
}

} // namespace kv
