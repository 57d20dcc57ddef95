/*
 * Packs a file into a 4-byte little-endian length followed by one zlib stream, and unpacks it
 * back, reading and writing in 256 KiB chunks. Both directions write through QSaveFile, so the
 * output replaces its target only on commit and any path that returns or throws before commit
 * leaves no partial file. ZipxPack reports failure by returning the input name; ZipxUnpack throws
 * std::runtime_error through fail.
 */
#include "admin/Zipx.h"
#include <QFile>
#include <QSaveFile>
#include <stdexcept>
#include <zlib.h>

namespace kv::admin {

namespace {
constexpr qint64 Chunk = 256 * 1024;

[[noreturn]] void fail(const QString &why)
{
    throw std::runtime_error(why.toStdString());
}

QString unpackedName(const QString &fileName)
{
    // "a.bak.zipx" becomes "a.bak"; a name without the ".zipx" ending gets ".Dat" appended
    // instead.
    return fileName.endsWith(QStringLiteral(".zipx"), Qt::CaseInsensitive) ? fileName.chopped(5)
                                                                           : fileName + QStringLiteral(".Dat");
}
} // namespace

QString ZipxPack(const QString &fileName)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return fileName;
    const qint64 size = in.size();
    if (size < 0 || size > qint64(0xFFFFFFFFu)) // the length field holds below 4 GiB
        return fileName;
    const QString outName = fileName + QStringLiteral(".zipx");
    QSaveFile out(outName);
    if (!out.open(QIODevice::WriteOnly))
        return fileName;
    const quint32 len = static_cast<quint32>(size);
    // Little-endian length, e.g. 300 bytes (0x12C) is written as 2C 01 00 00.
    const char head[4] = {char(len & 0xFF), char((len >> 8) & 0xFF), char((len >> 16) & 0xFF), char((len >> 24) & 0xFF)};
    if (out.write(head, 4) != 4)
        return fileName;

    // Any return from here on skips commit, so QSaveFile discards what was written.
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK)
        return fileName;
    QByteArray inBuf(Chunk, Qt::Uninitialized);
    QByteArray outBuf(Chunk, Qt::Uninitialized);
    bool ok = true;
    qint64 total = 0;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 n = in.read(inBuf.data(), Chunk);
        if (n < 0) {
            ok = false;
            break;
        }
        total += n;
        // The last chunk is flagged Z_FINISH; an empty file reads 0 bytes at once and produces a
        // finished empty stream.
        flush = in.atEnd() || n == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef *>(inBuf.data());
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = reinterpret_cast<Bytef *>(outBuf.data());
            z.avail_out = static_cast<uInt>(Chunk);
            const int rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            const qint64 have = Chunk - z.avail_out;
            if (out.write(outBuf.constData(), have) != have) {
                ok = false;
                break;
            }
        } while (z.avail_out == 0);
    } while (ok && flush != Z_FINISH);
    deflateEnd(&z);
    // A file that grew while it was read would not match its length field.
    if (!ok || total != size || !out.commit())
        return fileName;
    return outName;
}

QString ZipxUnpack(const QString &fileName)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法打开文件：") + fileName);
    char head[4];
    if (in.read(head, 4) != 4)
        fail(QStringLiteral("压缩文件不完整"));
    // The 4 bytes are reassembled in the same little-endian order ZipxPack wrote them.
    const quint32 len = quint32(quint8(head[0])) | quint32(quint8(head[1])) << 8 | quint32(quint8(head[2])) << 16
                        | quint32(quint8(head[3])) << 24;
    const QString outName = unpackedName(fileName);
    QSaveFile out(outName);
    if (!out.open(QIODevice::WriteOnly))
        fail(QStringLiteral("无法写入文件：") + outName);

    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        fail(QStringLiteral("解压失败"));
    QByteArray inBuf(Chunk, Qt::Uninitialized);
    QByteArray outBuf(Chunk, Qt::Uninitialized);
    qint64 total = 0;
    int rc = Z_OK;
    QString error;
    // Each break of the inner loop sets error, which also stops this outer loop.
    while (rc != Z_STREAM_END && error.isEmpty()) {
        const qint64 n = in.read(inBuf.data(), Chunk);
        // Running out of input before the stream's end means the file is truncated.
        if (n <= 0) {
            error = QStringLiteral("压缩文件不完整");
            break;
        }
        z.next_in = reinterpret_cast<Bytef *>(inBuf.data());
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = reinterpret_cast<Bytef *>(outBuf.data());
            z.avail_out = static_cast<uInt>(Chunk);
            rc = inflate(&z, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress was possible with the buffers as given, so it is
            // not treated as damage.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                error = QStringLiteral("压缩文件已损坏");
                break;
            }
            const qint64 have = Chunk - z.avail_out;
            total += have;
            // Output beyond the stated length stops at once rather than writing it all out.
            if (total > qint64(len)) {
                error = QStringLiteral("压缩文件长度不符");
                break;
            }
            if (out.write(outBuf.constData(), have) != have) {
                error = QStringLiteral("无法写入文件：") + outName;
                break;
            }
        } while (z.avail_out == 0 && rc != Z_STREAM_END);
    }
    inflateEnd(&z);
    // After the stream's end, the byte count must equal the header and no input may remain, so
    // trailing bytes are rejected.
    if (error.isEmpty() && (total != qint64(len) || !in.atEnd() || z.avail_in != 0))
        error = QStringLiteral("压缩文件长度不符");
    if (!error.isEmpty()) {
        // The partial output is discarded before the throw, so an existing file keeps its old
        // content.
        out.cancelWriting();
        fail(error);
    }
    if (!out.commit())
        fail(QStringLiteral("无法写入文件：") + outName);
    return outName;
}

} // namespace kv::admin
