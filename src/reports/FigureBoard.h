#pragma once
#include "reports/Statistics.h"
#include <QWidget>

class QLabel;

namespace kv::reports {

// The figures in their screen groups, each value in a label named after its report
// variable ("营业总额"), with the two rules beneath. Shared by the shift and the overall
// statistics.
class FigureBoard : public QWidget {
    Q_OBJECT
public:
    explicit FigureBoard(QWidget *parent = nullptr);

    void display(const Figures &figures);
    const Figures &figures() const { return m_figures; }
    // The caption of the service figure ("单次项目：", "单次服务：").
    void setServiceCaption(const QString &caption);
    QLabel *valueLabel(Figure f) const { return m_values[f]; }

private:
    Figures m_figures;
    QLabel *m_values[FigureCount] = {};
    QLabel *m_captions[FigureCount] = {};
};

} // namespace kv::reports
