#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QWidget;

// The supplier windows as the stock windows reach them; app wires the catalogue's.
namespace kv::widgets {

struct NewSupplier {
    QString code; // trimmed
    QString name;
};

// One new supplier from the supplier dialog, its keep-adding box hidden; nothing when
// the operator left without saving or nothing is wired.
using SupplierAdder = std::function<std::optional<NewSupplier>(QWidget *parent)>;
void setSupplierAdder(SupplierAdder add);
std::optional<NewSupplier> addSupplier(QWidget *parent);

// The supplier list for the stock panel; null when nothing is wired.
using SupplierListFactory = std::function<std::unique_ptr<QDialog>(QWidget *parent)>;
void setSupplierListFactory(SupplierListFactory make);
std::unique_ptr<QDialog> makeSupplierList(QWidget *parent);

} // namespace kv::widgets
