#pragma once
#include "members/PointsStore.h"
#include <QDialog>
#include <memory>

namespace Ui { class TF_Integral; }

namespace kv::members {

// The twin windows that add or deduct a member's points by hand, each with its own
// remark presets.
class TF_Integral : public QDialog {
    Q_OBJECT
public:
    ~TF_Integral() override;

    // The member's points as the opener shows them.
    qint64 CurrentPoints = 0;

    // Filled by the opener: card number, name, total spent text, points text, and the
    // current points.
    void fill(const QString &memberId, const QString &name, const QString &spentText, const QString &pointsText,
              qint64 points);
    // Reads the presets; false (shown) when they cannot be read.
    bool prepare();
    // The points typed (whole, from 0).
    qint64 entry() const;

public slots:
    void Button1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();

protected:
    TF_Integral(points::Direction direction, QWidget *parent);
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void entryChanged();
    void setPresets(const QStringList &items);
    std::unique_ptr<Ui::TF_Integral> ui;
    points::Direction m_direction;
    QStringList m_presets;
};

// "会员积分增加"
class TF_Integral_Add : public TF_Integral {
    Q_OBJECT
public:
    explicit TF_Integral_Add(QWidget *parent = nullptr) : TF_Integral(points::Direction::Add, parent) {}
};

// "会员积分减少"
class TF_Integral_Dec : public TF_Integral {
    Q_OBJECT
public:
    explicit TF_Integral_Dec(QWidget *parent = nullptr) : TF_Integral(points::Direction::Deduct, parent) {}
};

} // namespace kv::members
