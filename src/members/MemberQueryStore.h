#pragma once
#include "data/ListSql.h"
#include "util/Money.h"
#include <QDate>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

// The advanced member query: the ticked criteria over the member list's base select.
namespace kv::members::query {

// The comparison operators offered, by index: "=", ">", "<", ">=", "<=", "<>".
QStringList comparisons();

struct Compare {
    int op = 0; // index into comparisons()
    Money value;
};
struct Range {
    QDate from, to;
};

// Each criterion set takes part; the others are left out.
struct Criteria {
    std::optional<QString> cardNo, name, cardType, tel;
    std::optional<Compare> money, spent, points;
    std::optional<int> state; // index of the choice; -1 (no choice) matches nobody
    // "mm-dd" ends, both included; an end before the start runs over the year's end.
    std::optional<std::pair<QString, QString>> birthday;
    std::optional<Range> endDate, joinDate;
    std::optional<QString> adviser, branch, remark;
};

// The select the criteria narrow: conditions (each " and …", over Member's own column
// names, Member_ID as Member.Member_ID) and their parameters give the list's query.
using Base = std::function<data::ListQuery(const QString &conditions, const QVariantList &params)>;

// Over the member list's base select unless another base is given. Throws
// std::invalid_argument for an operator index outside the six.
data::ListQuery build(const Criteria &c, const Base &base = {});

} // namespace kv::members::query
