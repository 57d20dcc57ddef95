/*
 * Turns server or user text into a single log line. Each run of line breaks and tabs becomes one
 * space, and control and format characters are dropped, as are unpaired surrogates. Output stops
 * at max UTF-16 units, and trimmed() may then make it shorter.
 */
#include "upload/LogText.h"

namespace kv::upload {

QString printable(const QString &text, int max)
{
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), max));
    bool space = false; // one space for a run of line breaks
    for (qsizetype i = 0; i < text.size() && out.size() < max; ++i) {
        const QChar ch = text.at(i);
        // For example "a\r\nb" gives "a b": the \r adds the space and sets space, so the \n adds
        // nothing.
        if (ch == u'\r' || ch == u'\n' || ch == u'\t' || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator) {
            if (!space)
                out += u' ';
            space = true;
            continue;
        }
        space = false;
        const QChar::Category c = ch.category();
        if (c == QChar::Other_Control || c == QChar::Other_Format)
            continue;
        if (ch.isHighSurrogate()) {
            // A pair is kept whole or not at all.
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate() && out.size() + 2 <= max) {
                out += ch;
                out += text.at(++i);
            } else if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                break;
            }
            continue;
        }
        if (ch.isLowSurrogate())
            continue;
        out += ch;
    }
    return out.trimmed();
}

} // namespace kv::upload
