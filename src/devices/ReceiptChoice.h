#pragma once
#include "devices/Receipt58.h"
#include <QString>
#include <functional>

class QWidget;
namespace kv::widgets { class Report; }

namespace kv::devices {

// The template base name of receipt kind 1..6: Member, Card, Package, Card_T, Package_T,
// Consumption.
QString receiptTemplateBase(int kind);

// One receipt in both of its forms: the variables and datasets of the template and the
// body of the raw 58 mm text.
struct ReceiptWriter {
    int kind = 0;
    // Sets the variables and datasets of the loaded template.
    std::function<void(widgets::Report &)> fill;
    ReceiptBody body58;
    bool preview = false; // the template opens the print preview instead of printing
};

// Prints the receipt in the layout [Print] AdvComboBox<kind> chooses: 0..2 the template
// report/<Base><layout>.rmf, 3 the raw 58 mm text, anything else nothing. Errors are
// shown to the operator; false when nothing or not all of it was printed.
bool printReceipt(const ReceiptWriter &writer, QWidget *parent = nullptr);

// The template part alone, for one layout number (0..2).
bool printReceiptTemplate(const ReceiptWriter &writer, int layout, QWidget *parent = nullptr);

} // namespace kv::devices
