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

// Byte-level forms, with a given seed, for the stored format itself.
QString encipherBytes(const QByteArray &plain, const QByteArray &key, int seed);
QByteArray decipherBytes(const QString &cipher, const QByteArray &key);

} // namespace kv
