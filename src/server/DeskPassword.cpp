/*
 * Judges and proposes passwords for the desk database login. It compares a zxcvbn guess estimate
 * with a guessing budget: the rate per connection, times the front's client limit, over
 * GuessingYears. deskPasswordRefusal returns an empty string for an accepted password and a reason
 * otherwise. deskPasswordOffer uses that check to draw random passwords until one passes.
 */
#include "server/DeskPassword.h"
#include "server/Front.h"
#include "server/PgTools.h"
#include <cmath>
#include <zxcvbn.h>

namespace kv::pg {

double deskPasswordGuessBound()
{
    // 365.25 × 24 × 3600 = 31,557,600 seconds in a year.
    return GuessesPerSecondPerConnection * front::ClientLimit * GuessingYears * 365.25 * 24 * 3600;
}

double estimatedGuesses(const QString &password)
{
    // The program's own names count as the first words a stranger tries.
    static const char *const ours[] = {"kelvorin", "fernhop", "desk", "vesksqlserver", "drassel", "car", "beauty",
                                       "msde", "admin", nullptr};
    const QByteArray text = password.toUtf8();
    // ZxcvbnMatch returns an estimate in bits, with the null-terminated list as extra dictionary
    // words, so 2 to that power is the guess count; 20 bits gives about a million.
    const double bits = ZxcvbnMatch(text.constData(), const_cast<const char **>(ours), nullptr);
    return std::pow(2.0, bits);
}

QString deskPasswordRefusal(const QString &password)
{
    if (const QString why = weakPasswordReason(password); !why.isEmpty())
        return why;
    const double guesses = estimatedGuesses(password);
    if (guesses < deskPasswordGuessBound()) {
        // Dividing by the guesses per year gives years. For example, 0.5 years shows ceil(182.6) =
        // 183 days, and anything under 1/365.25 of a year shows "within a day".
        const double years = guesses / (deskPasswordGuessBound() / GuessingYears);
        return years < 1.0 / 365.25
            ? QStringLiteral("a stranger on the network could guess it within a day")
            : years < 1 ? QStringLiteral("a stranger on the network could guess it within %1 days").arg(std::ceil(years * 365.25))
                        : QStringLiteral("a stranger on the network could guess it within %1 years").arg(std::ceil(years));
    }
    return {};
}

QString deskPasswordOffer()
{
    QString offer;
    // Drawn again until accepted, so the offer passes the same check as a typed password.
    do
        offer = randomPassword(16);
    while (!deskPasswordRefusal(offer).isEmpty());
    return offer;
}

} // namespace kv::pg
