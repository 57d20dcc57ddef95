#pragma once
#include <QByteArray>
#include <QString>

namespace kv::gbk {

// Text as the Windows program stored and printed it (code page 936), converted with
// iconv so the machine's locale never matters. Characters GBK lacks become '?'.
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
// True when every character of the text has a GBK form.
bool representable(const QString &text);

} // namespace kv::gbk
