/*
 * Reads, rounds and formats Money, held as a 64-bit count of ten-thousandths, without floating
 * point. Text is read digit by digit into 128-bit integers, and every rounding goes through
 * divRound, half away from zero. Products and quotients widen to 128 bits before rescaling by
 * Scale.
 */
#include "util/Money.h"

namespace kv {

namespace {
// Rounds the magnitudes and puts the sign back, which is what makes ties go away from zero: -15/10
// gives q 1 and r 5, and 10 >= 10, so the result is -2. A zero den gives 0.
int64_t divRound(__int128 num, __int128 den)
{
    if (den == 0)
        return 0;
    bool neg = (num < 0) != (den < 0);
    if (num < 0) num = -num;
    if (den < 0) den = -den;
    __int128 q = num / den, r = num % den;
    if (r * 2 >= den)
        ++q;
    return static_cast<int64_t>(neg ? -q : q);
}
constexpr int64_t pow10(int n) { int64_t p = 1; while (n-- > 0) p *= 10; return p; }
} // namespace

std::optional<Money> Money::parse(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    int i = 0;
    bool neg = false;
    if (text[0] == u'-' || text[0] == u'+') {
        neg = text[0] == u'-';
        ++i;
    }
    __int128 whole = 0;
    int digits = 0;
    for (; i < text.size() && text[i].isDigit(); ++i, ++digits) {
        whole = whole * 10 + (text[i].unicode() - '0');
        // Checked after each digit so that whole * Scale fits: 922337203685478 is past INT64_MAX /
        // Scale and fails.
        if (whole > INT64_MAX / Scale)
            return std::nullopt;
    }
    __int128 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        for (; i < text.size() && text[i].isDigit(); ++i, ++digits) {
            int d = text[i].unicode() - '0';
            // Only four fraction digits are kept; a fifth decides the rounding and later ones are
            // ignored. For example, "0.00015" gives 1 plus 1, so 2 units.
            if (fracDigits < 4) {
                frac = frac * 10 + d;
                ++fracDigits;
            } else if (fracDigits == 4) {
                roundUp = d >= 5;
                ++fracDigits;
            }
        }
    }
    // Trailing text fails, and so does a text without any digit, such as "-" or "."; "5." and ".5"
    // pass.
    if (i != text.size() || digits == 0)
        return std::nullopt;
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    __int128 units = whole * Scale + frac + (roundUp ? 1 : 0);
    return fromUnits(static_cast<int64_t>(neg ? -units : units));
}

Money Money::fromText(const QString &text)
{
    return parse(text).value_or(Money());
}

Money Money::fromVariant(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromInt(v.toLongLong());
    default:
        return fromText(v.toString());
    }
}

Money Money::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    // For two decimals the step is 100: 123450 units (12.345) give 1234.5, which rounds to 1235,
    // so the result is 12.35.
    const int64_t step = pow10(4 - decimals);
    return fromUnits(divRound(m_units, step) * step);
}

QString Money::toString(int decimals) const
{
    if (decimals > 4) decimals = 4;
    if (decimals < 0) decimals = 0;
    const int64_t u = rounded(decimals).m_units;
    const int64_t a = u < 0 ? -u : u;
    QString s = QString::number(a / Scale);
    if (decimals > 0) {
        const int64_t frac = (a % Scale) / pow10(4 - decimals);
        s += u'.' + QString::number(frac).rightJustified(decimals, u'0');
    }
    return u < 0 ? u'-' + s : s;
}

QString Money::toEditText(int minDecimals) const
{
    // Takes the fewest decimals, from minDecimals up, that lose nothing: 12.5 gives "12.50", and
    // 12.3456 falls through to four.
    for (int d = minDecimals; d < 4; ++d)
        if (rounded(d) == *this)
            return toString(d);
    return toString(4);
}

QString Money::toString() const
{
    QString s = toString(4);
    while (s.endsWith(u'0') && s.contains(u'.'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

QString decimalText(const QString &stored)
{
    QString s = stored.trimmed();
    bool point = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c == u'.' && !point)
            point = true;
        else if (!(c >= u'0' && c <= u'9') && !(i == 0 && c == u'-'))
            return stored; // an exponent or anything else: as stored
    }
    if (point) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
        if (s.isEmpty() || s == u"-")
            return QStringLiteral("0");
    }
    return s == u"-0" ? QStringLiteral("0") : s;
}

Money Money::operator*(Money o) const
{
    // The raw product has eight fraction digits: 1.5 * 2.25 is 15000 * 22500 = 337500000, which
    // divided by Scale is 33750, that is 3.375.
    return fromUnits(divRound(static_cast<__int128>(m_units) * o.m_units, Scale));
}

Money Money::operator/(Money o) const
{
    return fromUnits(divRound(static_cast<__int128>(m_units) * Scale, o.m_units));
}

} // namespace kv
