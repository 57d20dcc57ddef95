/*
 * Gives googletest printers for QString, QStringList and QVariant, so failed assertions show
 * readable text instead of raw bytes.
 */
#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

// Readable gtest output for Qt values.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }
inline void PrintTo(const QVariant &v, std::ostream *os) { *os << v.toString().toStdString(); }
