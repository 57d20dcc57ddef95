#pragma once
#include <QString>

namespace kv {

// The brand text kept in API_USB.DLL beside the program (a data file); empty when the
// file is missing or not valid.
QString ReadBrandText();
QString ReadBrandText(const QString &path);
// Writes a brand file that ReadBrandText accepts.
bool WriteBrandFile(const QString &path, const QString &brand);

} // namespace kv
