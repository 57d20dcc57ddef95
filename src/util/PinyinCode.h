#pragma once
#include <QByteArray>
#include <QString>

namespace kv {

// Pinyin initials of a name, stored beside every searchable name so that an operator
// can find it by typing the initials.
enum NameCodeFlag {
    NameCodeWholeSyllable = 1, // the whole syllable instead of its initial
    NameCodeMarkUnknown = 2,   // "?" for a double-byte character without a reading
    NameCodeKeepOthers = 4,    // keep characters that are not letters or digits
};

// On GBK bytes up to the first NUL; the result is GBK as well, at most maxLen bytes.
QByteArray GetNameCode(const char *text, int flags, int maxLen);
// The same for a string of the program, converted to GBK first.
QString GetNameCodeStr(const QString &text, int flags = 0, int maxLen = 50);

} // namespace kv
