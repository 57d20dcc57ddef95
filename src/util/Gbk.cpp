#include "util/Gbk.h"
#include <QList>
#include <iconv.h>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace kv::gbk {

namespace {
// One conversion with iconv; unconvertible input is replaced and skipped.
QByteArray convert(const char *to, const char *from, const QByteArray &in, int unitSize,
                   const QByteArray &replacement, bool *lossless)
{
    if (lossless)
        *lossless = true;
    iconv_t cd = iconv_open(to, from);
    if (reinterpret_cast<std::intptr_t>(cd) == -1) // iconv_open's failure, (iconv_t)-1
        return {};
    QByteArray out;
    std::vector<char> buf(4096);
    char *inPtr = const_cast<char *>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    while (inLeft > 0) {
        char *outPtr = buf.data();
        size_t outLeft = buf.size();
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buf.data(), static_cast<qsizetype>(buf.size() - outLeft));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            if (lossless)
                *lossless = false;
            // EILSEQ or EINVAL: replace one unit and go on.
            out.append(replacement);
            size_t skip = std::min<size_t>(static_cast<size_t>(unitSize), inLeft);
            inPtr += skip;
            inLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

QByteArray utf32(const QString &text)
{
    QByteArray raw;
    const auto ucs4 = text.toUcs4();
    raw.reserve(ucs4.size() * 4);
    for (char32_t c : ucs4) {
        raw.append(static_cast<char>(c & 0xff));
        raw.append(static_cast<char>((c >> 8) & 0xff));
        raw.append(static_cast<char>((c >> 16) & 0xff));
        raw.append(static_cast<char>((c >> 24) & 0xff));
    }
    return raw;
}
} // namespace

QByteArray encode(const QString &text)
{
    return convert("GBK", "UTF-32LE", utf32(text), 4, "?", nullptr);
}

bool representable(const QString &text)
{
    bool ok = true;
    convert("GBK", "UTF-32LE", utf32(text), 4, "?", &ok);
    return ok;
}

QString decode(const QByteArray &bytes)
{
    // GBK lead bytes take a trail byte, so a bad pair is skipped one byte at a time.
    const QByteArray u8 = convert("UTF-8", "GBK", bytes, 1, "?", nullptr);
    return QString::fromUtf8(u8);
}

} // namespace kv::gbk
