#pragma once
#include <QDialog>
#include <QList>
#include <QPointer>

class QAbstractButton;

namespace kv::widgets {

// The base of every add/modify dialog: Enter moves to the next field in a fixed order
// (from the last field to the save button, where Enter saves), F5 saves, Esc closes
// without saving. The save itself is the window's: typically runSave() around its
// duplicate tests and the insert or update, inside one transaction.
class EditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit EditorDialog(QWidget *parent = nullptr);

    // The fields in Enter order and the button that saves.
    void setFieldOrder(const QList<QWidget *> &fields, QAbstractButton *saveButton);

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
};

} // namespace kv::widgets
