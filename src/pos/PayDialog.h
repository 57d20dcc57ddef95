#pragma once
#include "data/Settlement.h"
#include "pos/TenderSplit.h"
#include <QDialog>
#include <QHash>
#include <functional>

namespace kv::widgets { class MoneyEdit; }

namespace kv::pos {

// What the payment windows share: their keys, the read-only fields that hand the focus
// back to an input, and how a main button's verdict reaches the operator.
class PayDialog : public QDialog {
    Q_OBJECT
public:
    explicit PayDialog(QWidget *parent = nullptr);

protected:
    // A key of the window (also when an edit has the focus) runs this.
    void onKey(int key, std::function<void()> run);
    // These edits pass the window's printable keys ("=") to it.
    void windowKeysIn(const QList<QWidget *> &edits);
    // Entering any of these fields puts the focus into target.
    void redirectFocus(const QList<QWidget *> &from, QWidget *target);
    // Shows a refusal (focus to its field) or asks the arrears question; true when the
    // window may close with mrOk.
    bool settle(const Verdict &v);
    // Every amount the operator types is written back as 0 when left empty.
    static void normalise(const QList<widgets::MoneyEdit *> &edits);
    // The discount stays read-only without the discount right.
    static void guardDiscount(widgets::MoneyEdit *discount);

    // The summary of a combined window: change, received, discount shown, arrears.
    struct Summary {
        widgets::MoneyEdit *change, *received, *discount, *arrears;
    };
    static void showSplit(const Tenders &t, const Summary &to);

    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<int, std::function<void()>> m_keys;
    QHash<QObject *, QWidget *> m_redirect;
};

} // namespace kv::pos
