#pragma once
#include <QString>

// How hard the desk login's password is to guess from the shop's network. The connection
// front checks the password itself and makes a refused login wait for nothing, so the
// password alone must hold: it is judged by its estimated guesses (zxcvbn, which knows
// keyboard rows, repeats, runs, dates and common words), against what a stranger could try
// through the front in years of guessing over every connection it lets him open.
namespace kv::pg {

// Tries a second over one connection to the front: a refused TLS login through PgBouncer,
// one after the other, went 155 a second on a busy 15-core machine (50 connections at once
// got 212 a second in all), rounded up. The bound takes that rate on every connection.
inline constexpr double GuessesPerSecondPerConnection = 200;
inline constexpr double GuessingYears = 10;
// The estimated guesses a password must reach: that rate over every client connection the
// front takes, for that many years.
double deskPasswordGuessBound();
// The estimated guesses an attacker needs for the password.
double estimatedGuesses(const QString &password);
// Why the password is refused for the desk login ("" when it is taken).
QString deskPasswordRefusal(const QString &password);
// A random password that is taken, for the operator to take instead.
QString deskPasswordOffer();

} // namespace kv::pg
