#pragma once
#include <QString>

// The mailed form of a backup: the file's length as 4 bytes little-endian, then the
// whole file as one zlib stream at level 9. Both directions stream, so a large backup
// never sits in memory.
namespace kv::admin {

// Writes FileName + ".zipx" and gives that name; on any failure (a file of 4 GiB or more
// included) it gives FileName itself and leaves no partial .zipx behind.
QString ZipxPack(const QString &fileName);
// Writes the unpacked data to the name without ".zipx" and gives that name. The length
// and the stream's end are checked and the output replaces an existing file only when
// both hold; failures throw std::runtime_error with the reason (Chinese, for the screen).
QString ZipxUnpack(const QString &fileName);

} // namespace kv::admin
