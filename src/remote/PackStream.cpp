/*
 * Converts a byte buffer in place to and from the relay's packed form. PackStream writes the
 * original length as an 8-byte little-endian prefix, then a level-9 zlib stream. UnpackStream
 * reads that prefix, checks it against MaxLength and inflates the rest in one call into a buffer
 * of exactly that size. Either throws RemoteError and leaves the input untouched, because data is
 * only replaced at the end.
 */
#include "remote/PackStream.h"
#include "remote/RemoteError.h"
#include <QtEndian>
#include <zlib.h>

namespace kv::remote {

void PackStream(QByteArray &data)
{
    if (data.isEmpty())
        return;
    // compressBound gives the worst-case compressed size, so the buffer holds any result;
    // compress2 writes the real size back into size, which trims the buffer afterwards.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(8 + qsizetype(size), Qt::Uninitialized);
    qToLittleEndian<quint64>(quint64(data.size()), out.data());
    if (compress2(reinterpret_cast<Bytef *>(out.data() + 8), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  uLong(data.size()), 9) != Z_OK)
        throw RemoteError(QStringLiteral("数据压缩失败"));
    out.resize(8 + qsizetype(size));
    data = std::move(out);
}

void UnpackStream(QByteArray &data)
{
    if (data.isEmpty())
        return;
    const QString bad = QStringLiteral("服务器返回的数据已损坏");
    if (data.size() < 8)
        throw RemoteError(bad);
    const quint64 length = qFromLittleEndian<quint64>(data.constData());
    // Zero is refused because empty data is never packed. The cap stops a peer's declared length
    // from sizing the output buffer.
    if (length == 0 || length > quint64(MaxLength))
        throw RemoteError(bad);
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw RemoteError(bad);
    z.next_in = reinterpret_cast<Bytef *>(data.data() + 8);
    z.avail_in = uInt(data.size() - 8);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    // The stream must end, fill exactly the declared length and use up all input, so trailing
    // bytes or a short stream both count as corrupt.
    const bool whole = rc == Z_STREAM_END && z.total_out == length && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole)
        throw RemoteError(bad);
    data = std::move(out);
}

} // namespace kv::remote
