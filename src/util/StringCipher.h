#pragma once
#include <QString>

namespace kv {

// The keyed hex cipher in which the card password, the database password and the other
// stored secrets are kept: a random seed byte, then one byte per byte of the GBK text.
// An empty key falls back to the fallback key of the settings.
QString EncipherText(const QString &plain, const QString &key);
QString DecipherText(const QString &cipher, const QString &key);
// True when the text has the form the cipher writes (lower-case hex pairs) and deciphers
// to printable text; a secret stored in plain text by an older installation does not.
bool IsEnciphered(const QString &text, const QString &key);
// The stored value as the caller needs it: deciphered when enciphered, else as it stands.
QString DecipherOrPlain(const QString &stored, const QString &key);
// A value that has the cipher's form may still be a plain value an older installation
// wrote ("888888" is both): that plain reading, when the stored text has the form, else a
// null text. A caller whose peer refused the deciphered reading tries this one once.
QString PlainReading(const QString &stored, const QString &key);
// The one reading whose text passes the test (deciphered first), for a secret that
// must not be tried twice; when neither passes, the reading of DecipherOrPlain.
QString ReadingOfForm(const QString &stored, const QString &key, bool (*hasForm)(const QString &));

// Byte-level forms, with a given seed, for the stored format itself.
QString encipherBytes(const QByteArray &plain, const QByteArray &key, int seed);
QByteArray decipherBytes(const QString &cipher, const QByteArray &key);

} // namespace kv
