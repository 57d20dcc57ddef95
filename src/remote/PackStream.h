#pragma once
#include <QByteArray>

namespace kv::remote {

// The largest length a peer may declare for anything it sends, packed or not.
inline constexpr qint64 MaxLength = 256LL * 1024 * 1024;

// The relay's packed form, in place: the unpacked length as 8 bytes little-endian, then
// one zlib stream at level 9. Empty stays empty. UnpackStream throws RemoteError when the
// data is not such a stream or its length is not the one declared.
void PackStream(QByteArray &data);
void UnpackStream(QByteArray &data);

} // namespace kv::remote
