#pragma once
#include <QDate>
#include <QString>
#include <QVariantList>

// Small SQL helpers every list and editor shares.
namespace kv::data {

class TMyADOQuery;

// What a list window shows: a select without its order, and the two output columns
// that page it. The list is read a page at a time in (order, key) order, so `key` must
// tell every row apart and never be null, and `order` (the key when empty) must never
// be null either; with an index on them the first page costs what the bare query does.
// Output column names must be unique and plain (they are used unquoted).
struct ListQuery {
    QString sql;         // select … from … [where …], no order by
    QVariantList params; // :v0, :v1… in text order
    QString key;
    QString order;
    // The list's own order runs from the largest (order, then key): an index on both
    // descending serves its first page without sorting the rows it selects.
    bool descending = false;
    bool isEmpty() const { return sql.isEmpty(); }
};

// The pattern of a "contains" search: the operator's text between two % wildcards with
// its own %, _ and \ escaped, so "50%" matches only names holding "50%". Bind it as a
// parameter and compare with ILIKE (backslash is PostgreSQL's default escape).
QString containsPattern(const QString &text);

// A "contains" test of a phone column. A shop's numbers share their first digits (the
// carrier's prefix, the area code): their trigrams stand in nearly every row, and the
// trigram index reads all of those rows to find a whole number. A number of nine
// characters or more is looked up by what follows its first three (`lookup`, bound to
// the placeholder lookupRef), and the whole text (fullRef, its containsPattern) is
// tested on the rows found, in a form the index does not take, so it stays a filter.
// lookup is empty when the whole text goes to the index: then the test is the plain
// ILIKE on fullRef and lookupRef is not used.
struct PhoneSearch {
    QString full;   // containsPattern of the text
    QString lookup; // containsPattern of the part looked up, or empty
    QString test(const QString &column, const QString &fullRef, const QString &lookupRef) const;
};
PhoneSearch phoneSearch(const QString &text);

// The next code of a catalogue: the largest numeric code plus one, at least `width`
// digits ("00001", "01000", "100000"). Codes that are blank or not a whole number are
// left out; an empty table gives 1. Table and column are fixed names of the caller.
// A failed query throws DbError: an editor proposes nothing rather than a code that may
// already be taken.
QString nextCode(const char *table, const char *column, int width = 5);
// The same from a query's single value (the largest code, or null): for tests and
// callers that already hold it.
QString formatNextCode(const QVariant &largest, int width = 5);

// The date presets of the query windows.
enum class DatePreset { Today, Yesterday, ThisWeek, ThisMonth, ThisYear, All };
struct DateRange {
    QDate from;
    QDate to;
};
// 今天, 昨天, 本周 (from Monday), 本月 (from the 1st), 本年 (from 1 January), 所有 (from
// 2000-01-01); every range but 昨天 ends today.
DateRange presetRange(DatePreset preset, const QDate &today = QDate::currentDate());
QString presetCaption(DatePreset preset);

} // namespace kv::data
