#pragma once
#include <QDialog>
#include <QList>
#include <QPair>
#include <QPointer>

class QAbstractButton;

namespace kv::widgets {

// A window's table from its stores' field keys (a refusal's field) to its own widgets, so
// a store never names a widget.
using FieldKeys = QList<QPair<QString, QWidget *>>;
// Sets the table of this widget (the window, or a panel of it), replacing an earlier one.
void setFieldKeys(QWidget *widget, const FieldKeys &keys);
// The widget the field key maps to in the table of this widget or of the nearest widget
// around it up to its window; else the window's widget of that object name (a window's
// own check names its widget); else none.
QWidget *fieldWidget(const QWidget *from, const QString &key);

// Puts the focus on fieldWidget(from, key), its text selected; false when there is none.
bool focusField(QWidget *from, const QString &key);

// The base of every add/modify dialog: Enter moves to the next field in a fixed order
// (from the last field to the save button, where Enter saves), F5 saves, Esc closes
// without saving. The save itself is the window's: runSave() around its store's save,
// which refuses with the field to focus.
class EditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit EditorDialog(QWidget *parent = nullptr);

    // The fields in Enter order and the button that saves. With LastSaves, Enter in the
    // last field (a remark) saves instead of moving to the button.
    enum class LastField { MovesToSave, LastSaves };
    void setFieldOrder(const QList<QWidget *> &fields, QAbstractButton *saveButton,
                       LastField last = LastField::MovesToSave);
    bool focusField(const QString &name) { return widgets::focusField(this, name); }

    // Reads what the dialog offers (pick lists, the next code) after the opener has set
    // it up, before it is shown; database errors throw.
    virtual void load() {}
    // load() for the opener: a failure is shown and the dialog must not open.
    bool prepare();

public slots:
    virtual void save() = 0;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Moves the focus to the field after this one (enabled and visible ones only).
    void focusNext(QWidget *from);

private:
    QList<QPointer<QWidget>> m_fields;
    QPointer<QAbstractButton> m_save;
    LastField m_last = LastField::MovesToSave;
};

} // namespace kv::widgets
