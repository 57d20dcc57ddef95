#pragma once
#include "data/ListSql.h"
#include <QDate>
#include <QString>

namespace kv::members {

// The lead days of each kind of daily reminder (SystemParams).
struct EverydayDays {
    int birthday = 0;    // MemberBirthday_Remind
    int maturity = 0;    // MemberMaturity_Remind
    int insurance = 0;   // MemberReturn_Remind
    int inspection = 0;  // MemberNursing_Remind
    int visit = 0;       // hf_Remind
    int maintenance = 0; // by_Remind
};

namespace everyday {

// What the desk follows up on `today`, in one list: birthdays (solar, then lunar),
// memberships ending, insurance and annual inspections of the branch's cars, return
// visits and maintenance after the branch's services, and the members' own reminders
// of the day, in that order. Identical rows of a kind are listed once. The rows carry
// Member_ID, Member_Name, Member_Tel, lx, Remind_bz and Remind_Content, plus `src`
// (the kind's place) and the row number `n` that keys and orders them.
data::ListQuery listQuery(const QDate &today, const EverydayDays &days, const QString &chainId);

} // namespace everyday
} // namespace kv::members
