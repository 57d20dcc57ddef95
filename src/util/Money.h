#pragma once
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

namespace kv {

// Fixed-point amount with four fraction digits, as the database's numeric(19,4).
// Never converted through double on the way to or from the database.
class Money {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(int64_t units) { Money m; m.m_units = units; return m; }
    static constexpr Money fromInt(int64_t whole) { return fromUnits(whole * Scale); }
    // Parses "12", "-3.5", "0.0001", " 7.25 "; more than four fraction digits round half away from zero.
    static std::optional<Money> parse(const QString &text);
    // Parses or gives zero: for values read back from numeric columns and for empty edits.
    static Money fromText(const QString &text);
    static Money fromVariant(const QVariant &v);

    constexpr int64_t units() const { return m_units; }
    // Full precision, no trailing zeros beyond what is needed: "12.5", "-0.0001", "3".
    QString toString() const;
    // Fixed number of decimals (0..4), rounded half away from zero: display "0.00" is toString(2).
    QString toString(int decimals) const;
    // At least minDecimals, more only where the value has them: an edit shows what is
    // stored ("12.50", "12.3456").
    QString toEditText(int minDecimals = 2) const;
    // Rounded to the given number of decimals (0..4), half away from zero.
    Money rounded(int decimals) const;
    bool isZero() const { return m_units == 0; }

    Money operator-() const { return fromUnits(-m_units); }
    Money operator+(Money o) const { return fromUnits(m_units + o.m_units); }
    Money operator-(Money o) const { return fromUnits(m_units - o.m_units); }
    Money &operator+=(Money o) { m_units += o.m_units; return *this; }
    Money &operator-=(Money o) { m_units -= o.m_units; return *this; }
    // Product and quotient rounded to four decimals, half away from zero.
    Money operator*(Money o) const;
    Money operator/(Money o) const; // division by zero gives zero
    Money operator*(int64_t n) const { return fromUnits(m_units * n); }
    auto operator<=>(const Money &) const = default;

private:
    int64_t m_units = 0;
};

// A count or quantity as a decimal text from the database ("2.0000", "1.5000", "50"), in its
// shortest form ("2", "1.5", "50"): trailing fraction zeros go, no digit is ever rounded
// away. A text that is no plain decimal is returned as it is.
QString decimalText(const QString &stored);

} // namespace kv
