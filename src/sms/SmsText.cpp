/*
 * Pure text helpers for the SMS windows: content and number-list checks, counter captions, and the
 * escaping the group send uses. Splitting number lists and unescaping are handed to SmsGateway, so
 * chunkNumbers and entryCount count entries exactly as the gateway splits them.
 */
#include "sms/SmsText.h"
#include "devices/SmsGateway.h"

namespace kv::sms {

std::optional<ContentRefusal> contentRule(const QString &text)
{
    // Emptiness is judged on the trimmed text, but the positions found below come from the text as
    // given, so they match the editor.
    if (text.trimmed().isEmpty())
        return ContentRefusal{QStringLiteral("短信内容不能为空,请重新输入！"), -1};
    // The characters are tested in this fixed order, so "a]#" reports '#' at 2 rather than ']' at
    // 1.
    for (QChar c : {u'#', u'%', u'&', u'[', u']'}) {
        const int at = int(text.indexOf(c));
        if (at >= 0)
            return ContentRefusal{QStringLiteral("短信内容中存在非法字符“") + c + QStringLiteral("”，请修改后再保存！"), at};
    }
    return std::nullopt;
}

QString remainingText(const QString &text)
{
    // Example: "  hello " trims to 5 characters, which gives 55; text longer than 60 gives a
    // negative count.
    return QStringLiteral("您还可以输入") + QString::number(60 - text.trimmed().size()) + QStringLiteral("个字");
}

QString phoneCountText(int n) { return QStringLiteral("共有") + QString::number(n) + QStringLiteral("个电话"); }

int lineCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A final line break adds no line, so "a\nb\n" counts 2, while a blank middle line counts:
    // "a\n\nb" gives 3.
    if (t.endsWith(u'\n'))
        t.chop(1);
    return int(t.count(u'\n')) + 1;
}

bool isGroupPhone(const QString &phone)
{
    const QString p = phone.trimmed();
    return p.size() == 11 && p.startsWith(u'1');
}

int firstBadNumberLine(const QStringList &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString n = lines.at(i).trimmed();
        if (n.isEmpty())
            continue;
        // An 11-character "1…" number and a 12-character "0…" number both pass. Blank lines are
        // skipped but still counted, so the returned index matches the position in the given list.
        if ((n.size() != 11 && n.size() != 12) || !(n.startsWith(u'1') || n.startsWith(u'0')))
            return i;
    }
    return -1;
}

QString escapeText(const QString &text)
{
    QString t = text;
    // CRLF is folded first, so each line break becomes exactly one "%0a".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u' ', QStringLiteral("%20"));
    t.replace(u'\n', QStringLiteral("%0a"));
    return t;
}

QString unescapeText(const QString &text) { return devices::SmsGateway::unescapeText(text); }

QStringList chunkNumbers(const QString &list, int size)
{
    const QStringList all = devices::SmsGateway::splitNumbers(list);
    QStringList out;
    // Example: 250 entries with a size of 100 give chunks of 100, 100 and 50.
    for (int i = 0; i < all.size(); i += size)
        out.append(all.mid(i, size).join(u';'));
    return out;
}

int entryCount(const QString &list) { return int(devices::SmsGateway::splitNumbers(list).size()); }

QString refusedWord(const QString &message)
{
    const int open = int(message.indexOf(u'('));
    // The search for ")" starts after "(", so "a(b)c" yields "b".
    const int close = int(message.indexOf(u')', open + 1));
    if (open < 0 || close < 0)
        return {};
    return message.mid(open + 1, close - open - 1);
}

} // namespace kv::sms
