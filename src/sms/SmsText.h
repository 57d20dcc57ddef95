#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// The text rules of the SMS windows, without widgets.
namespace kv::sms {

// The content rule: the trimmed text must not be empty and must hold none of # % & [ ]
// (tested in that order). The refusal's position is the first occurrence in the text as
// given (-1 for an empty text).
struct ContentRefusal {
    QString text;
    int position = -1;
};
std::optional<ContentRefusal> contentRule(const QString &text);

// "您还可以输入" + (60 − characters of the trimmed text) + "个字"; may go below zero.
QString remainingText(const QString &text);
// "共有" + n + "个电话".
QString phoneCountText(int n);
// Lines of a number list as the memo counts them (an empty memo has none).
int lineCount(const QString &text);

// The members' phones the group button takes: trimmed, 11 characters, starting with "1".
bool isGroupPhone(const QString &phone);
// The number check of the custom list: each trimmed non-empty line must have 11 or 12
// characters and start with "1" or "0". The first line that does not (its index), or -1.
int firstBadNumberLine(const QStringList &lines);

// Spaces become "%20" and line breaks "%0a", as the group send sends and logs its text.
QString escapeText(const QString &text);
// A logged group text as it was typed again.
QString unescapeText(const QString &text);
// A ";"-separated list (line breaks also separate) cut into consecutive chunks of at most
// `size` numbers, each chunk joined by ";".
QStringList chunkNumbers(const QString &list, int size = 100);
// The number of entries of a ";" list (0 for an empty list).
int entryCount(const QString &list);

// The refused word a content check's message holds between "(" and ")", or "".
QString refusedWord(const QString &message);

} // namespace kv::sms
