/*
 * Builds the figure panel once. Each figure gets a caption and a right-aligned value label inside
 * the group box of its group, with boxes created as groups first appear. display later rewrites
 * only the value texts and keeps the figures it was given.
 */
#include "reports/FigureBoard.h"
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QVBoxLayout>

namespace kv::reports {

FigureBoard::FigureBoard(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    // Maps each group name to the form inside its box, so figures of one group share a box.
    QMap<QString, QFormLayout *> groups;
    int place = 0;
    for (int i = 0; i < FigureCount; ++i) {
        const FigureInfo &info = figureInfo(Figure(i));
        const QString group = QString::fromUtf8(info.group);
        QFormLayout *form = groups.value(group);
        if (!form) {
            auto *box = new QGroupBox(group, this);
            form = new QFormLayout(box);
            // Boxes fill four to a row in order of first appearance, so the fifth group lands at
            // row 1, column 0.
            grid->addWidget(box, place / 4, place % 4);
            ++place;
            groups.insert(group, form);
        }
        auto *caption = new QLabel(QString::fromUtf8(info.caption), this);
        auto *value = new QLabel(this);
        // Lets a value label be found by its report variable name.
        value->setObjectName(QString::fromUtf8(info.variable));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form->addRow(caption, value);
        // Figures that are not printed keep their place in the form but are hidden.
        caption->setVisible(info.printed);
        value->setVisible(info.printed);
        m_captions[i] = caption;
        m_values[i] = value;
    }
    outer->addWidget(new QLabel(QStringLiteral("实收=储值卡交费+套餐交费=现金+信用卡+代金券"), this));
    outer->addWidget(
        new QLabel(QStringLiteral("营业总额=新增会员实收+会员交费实收-会员退费实退+会员消费实收金额+会员还款合计"), this));
    // Starts from a default Figures so every label holds a text before any data arrives.
    display(Figures());
}

void FigureBoard::display(const Figures &figures)
{
    m_figures = figures;
    // Every value label is rewritten, not only the changed ones.
    for (int i = 0; i < FigureCount; ++i)
        m_values[i]->setText(figures.text(Figure(i)));
}

void FigureBoard::setServiceCaption(const QString &caption) { m_captions[SaleService]->setText(caption); }

} // namespace kv::reports
