#pragma once
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The catalogue dialogs as the member and sale windows reach them; app wires the
// catalogue's. Unwired, each answers "nothing done".
namespace kv::widgets {

struct NewCatalogueEntry {
    QString code; // trimmed
    QString name;
};

// A new member card type from its dialog in add mode; nothing when the operator left
// without saving.
using CardTypeAdder = std::function<std::optional<NewCatalogueEntry>(QWidget *parent)>;
void setCardTypeAdder(CardTypeAdder add);
std::optional<NewCatalogueEntry> addCardType(QWidget *parent);

// A new staff member from the staff dialog in add mode, saved once.
using StaffAdder = std::function<std::optional<NewCatalogueEntry>(QWidget *parent)>;
void setStaffAdder(StaffAdder add);
std::optional<NewCatalogueEntry> addStaff(QWidget *parent);

// The package line picker on the sale staging (its mode 80): true when a line was
// written. With a line id above 0 that staged line is modified instead.
using PackageLinePicker = std::function<bool(QWidget *parent, int lineId)>;
void setPackageLinePicker(PackageLinePicker pick);
bool pickPackageLine(QWidget *parent, int lineId = 0);

} // namespace kv::widgets
