#include "widgets/DataGrid.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "util/Money.h"
#include "widgets/RowWindow.h"
#include "widgets/WaitCursor.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionHeaderV2>
#include <QCache>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace kv::widgets {

using namespace kv::data;

namespace {

constexpr char FigureGap[] = "    ";

// The footer's figures on one line while they fit, else wrapped between figures and never
// inside one: a long footer never makes its window wider than the screen. Its text is
// shaped once per text, the whole line and each figure: a new count lays the window out
// again, which asks the footer's sizes at many widths, and each is then only arithmetic.
class FooterLabel : public QLabel {
public:
    using QLabel::QLabel;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return int(lines(width - horizontalRoom()).size()) * fontMetrics().height() + verticalRoom();
    }
    QSize sizeHint() const override
    {
        return QSize(measured().whole + horizontalRoom(), fontMetrics().height() + verticalRoom());
    }
    QSize minimumSizeHint() const override
    {
        return QSize(measured().widest + horizontalRoom(), fontMetrics().height() + verticalRoom());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        const QStringList shown = lines(r.width());
        p.setPen(palette().color(foregroundRole()));
        if (shown.size() == 1 && shown.first() == m_measured.text) {
            // On one line: drawn from the layout that measured it.
            const QSizeF size = m_measured.laid.size();
            p.setFont(font());
            p.setClipRect(r);
            p.drawStaticText(QPointF(r.left(), r.top() + (fontMetrics().height() - size.height()) / 2), m_measured.laid);
            return;
        }
        for (int i = 0; i < shown.size(); ++i)
            p.drawText(QRect(r.left(), r.top() + i * fontMetrics().height(), r.width(), fontMetrics().height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown[i]);
    }
    void changeEvent(QEvent *e) override
    {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
            m_measured = {};
            m_kept.clear();
        }
        QLabel::changeEvent(e);
    }

private:
    struct Measures {
        QString text;
        bool valid = false;
        int whole = 0;  // the text on one line
        int widest = 0; // its widest figure
        QStringList parts; // its figures, and their advances with the gap's
        QList<qreal> advances;
        qreal gap = 0;
        bool onePerGap = false; // the text is its figures joined by one gap each
        int width = -1; // the lines below are for this width
        QStringList lines;
        QStaticText laid; // the text on one line, shaped once: measured and drawn from here
    };
    const Measures &measured() const
    {
        if (m_measured.valid && m_measured.text == text())
            return m_measured;
        // A list's footer comes back to the same few texts ("…" while it counts, then its
        // count): each is shaped once and kept.
        if (m_measured.valid)
            m_kept.insert(m_measured.text, new Measures(m_measured));
        if (const Measures *kept = m_kept.object(text())) {
            m_measured = *kept;
        } else {
            m_measured = {};
            m_measured.text = text();
            m_measured.valid = true;
            // Shaping the text is most of a new count's cost (its Chinese from a fallback
            // font): once for the whole line, and per figure only where there are several.
            m_measured.laid.setTextFormat(Qt::PlainText);
            m_measured.laid.setText(m_measured.text);
            m_measured.laid.prepare(QTransform(), font());
            m_measured.whole = int(std::ceil(m_measured.laid.size().width()));
            m_measured.parts = m_measured.text.split(QLatin1String(FigureGap), Qt::SkipEmptyParts);
            m_measured.onePerGap = m_measured.parts.join(QLatin1String(FigureGap)) == m_measured.text;
            if (m_measured.parts.size() == 1 && m_measured.onePerGap) {
                m_measured.widest = m_measured.whole;
            } else {
                const QFontMetricsF fm(font());
                m_measured.gap = fm.horizontalAdvance(QLatin1String(FigureGap));
                for (const QString &f : std::as_const(m_measured.parts)) {
                    m_measured.advances << fm.horizontalAdvance(f);
                    m_measured.widest = std::max(m_measured.widest, int(std::ceil(m_measured.advances.last())));
                }
            }
        }
        return m_measured;
    }
    int horizontalRoom() const { return contentsMargins().left() + contentsMargins().right(); }
    int verticalRoom() const { return contentsMargins().top() + contentsMargins().bottom(); }
    QStringList lines(int width) const
    {
        const Measures &m = measured();
        if (m.width == width)
            return m.lines;
        QStringList out;
        if (m.whole <= width && m.onePerGap) {
            out << m.text; // all on one line, as the figures joined one by one would be
        } else if (m.parts.size() == 1) {
            out << m.parts.first();
        } else {
            // Greedy, as the joined figures would measure: a figure goes on the line while
            // the line with it still fits.
            qreal used = 0;
            for (qsizetype i = 0; i < m.parts.size(); ++i) {
                const qreal joined = used + m.gap + m.advances[i];
                if (!out.isEmpty() && std::ceil(joined) <= width) {
                    out.last() += QLatin1String(FigureGap) + m.parts[i];
                    used = joined;
                } else {
                    out << m.parts[i];
                    used = m.advances[i];
                }
            }
        }
        if (out.isEmpty())
            out << QString();
        m_measured.width = width;
        m_measured.lines = out;
        return out;
    }
    mutable Measures m_measured;
    mutable QCache<QString, Measures> m_kept{16};
};

// The cells of a grid, painted as the style paints an item (background, selection, check
// box, focus) with the text laid out once per text and kept: the style lays a cell's text
// out three times at every paint (its size, its elision, its drawing), which made the
// painting of a page cost many times its reading.
class CellPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        const QString text = opt.text;
        if (text.isEmpty() || opt.features.testFlag(QStyleOptionViewItem::HasCheckIndicator)
            || opt.features.testFlag(QStyleOptionViewItem::HasDecoration)) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }
        opt.text.clear();
        if (opt.state & QStyle::State_HasFocus) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget); // with its focus frame
        } else {
            // A text cell with no focus frame is only its background under the text: the
            // item control around it saved, clipped and laid out a check box, an icon and
            // a text it does not have, about a third of a cell's cost.
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        }

        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect r = opt.rect.adjusted(margin, 0, -margin, 0);
        if (r.width() <= 0)
            return;
        const QStaticText &laid = laidOut(text, opt.font, r.width(), opt.textElideMode);
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                                : QPalette::Inactive;
        const QSizeF size = laid.size();
        qreal x = r.left();
        if (opt.displayAlignment & Qt::AlignRight)
            x = r.right() + 1 - size.width();
        else if (opt.displayAlignment & Qt::AlignHCenter)
            x = r.left() + (r.width() - size.width()) / 2;
        const qreal y = r.top() + (r.height() - size.height()) / 2;
        const QPen pen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
        // The painter's state is saved and the text clipped only where it could leave its
        // cell: the two were about a third of a cell's cost.
        const bool spills = !r.contains(QRectF(QPointF(x, y), size).toAlignedRect());
        if (spills) {
            painter->save();
            painter->setClipRect(opt.rect, Qt::IntersectClip);
            painter->setFont(opt.font);
            painter->setPen(pen);
            painter->drawStaticText(QPointF(x, y), laid);
            painter->restore();
            return;
        }
        // The painter mostly has the view's font already, which most cells use.
        const bool ownFont = painter->font() != opt.font;
        const QFont font = ownFont ? painter->font() : QFont();
        const QPen before = painter->pen();
        if (ownFont)
            painter->setFont(opt.font);
        painter->setPen(pen);
        painter->drawStaticText(QPointF(x, y), laid);
        if (ownFont)
            painter->setFont(font);
        painter->setPen(before);
    }

private:
    // The text as shown in that width: whole when it fits, else cut with "…".
    const QStaticText &laidOut(const QString &text, const QFont &font, int width, Qt::TextElideMode mode) const
    {
        if (font != m_font) {
            m_font = font;
            m_texts.clear();
        }
        const TextKey key{text, width};
        if (QStaticText *kept = m_texts.object(key))
            return *kept;
        auto *laid = new QStaticText(text);
        laid->setTextFormat(Qt::PlainText);
        laid->prepare(QTransform(), font);
        if (laid->size().width() > width) {
            laid->setText(QFontMetrics(font).elidedText(text, mode, width));
            laid->prepare(QTransform(), font);
        }
        // The cache deletes a text it cannot hold at once (one dearer than the whole
        // cache): the copy, which shares its layout, is what is shown then.
        m_last = *laid;
        m_texts.insert(key, laid);
        if (const QStaticText *kept = m_texts.object(key))
            return *kept;
        return m_last;
    }
    struct TextKey {
        QString text;
        int width = 0;
        bool operator==(const TextKey &o) const { return width == o.width && text == o.text; }
        friend size_t qHash(const TextKey &k, size_t seed = 0) { return qHashMulti(seed, k.text, k.width); }
    };
    mutable QFont m_font;
    mutable QCache<TextKey, QStaticText> m_texts{4096};
    mutable QStaticText m_last;
};

// The column titles' height, measured from their captions once and kept while they stand:
// the header measures every caption again after each new list, which a search paid for.
// Each title is also kept as the style drew it, in its state (selection, order arrow,
// hover, size): a new list repaints the whole header, and the style lays every caption
// out again and draws it anew, which cost a search as much as its rows.
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        // As the view's own header is made.
        setSectionsClickable(true);
        setHighlightSections(true);
        connect(this, &QHeaderView::sortIndicatorChanged, this, [this] { m_hint = {}; });
        connect(this, &QHeaderView::sectionCountChanged, this, [this](int, int now) {
            if (now != m_count)
                m_hint = {};
        });
    }
    QSize sizeHint() const override
    {
        if (count() == 0)
            return QHeaderView::sizeHint();
        if (!m_hint.isValid() || m_count != count()) {
            m_hint = QHeaderView::sizeHint();
            m_count = count();
        }
        return m_hint;
    }
    void forget() { m_hint = {}; }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            m_hint = {};
        return QHeaderView::event(e);
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeaderV2 opt;
        initStyleOption(&opt);
        const QBrush button = opt.palette.brush(QPalette::Button);
        const QBrush window = opt.palette.brush(QPalette::Window);
        initStyleOptionForIndex(&opt, logicalIndex);
        const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
        // Drawn as the base draws it where a kept picture could differ: a title of its own
        // colours or icon, or a background the picture would not carry.
        if (!opt.icon.isNull() || opt.palette.brush(QPalette::Button) != button
            || opt.palette.brush(QPalette::Window) != window || !viewport()->autoFillBackground()
            || background.style() != Qt::SolidPattern) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : devicePixelRatioF();
        const SectionKey key{opt.text,
                             rect.size(),
                             opt.state.toInt(),
                             int(opt.position),
                             int(opt.selectedPosition),
                             int(opt.sortIndicator),
                             opt.textAlignment.toInt(),
                             int(opt.textElideMode),
                             opt.isSectionDragTarget,
                             int(opt.direction),
                             opt.palette.cacheKey(),
                             painter->font(),
                             background.color().rgba(),
                             ratio};
        if (style() != m_style) {
            m_style = style();
            m_sections.clear();
        }
        QPixmap *kept = m_sections.object(key);
        if (!kept) {
            // On the viewport's own background, as the title is drawn on the header: the
            // picture is opaque and its text smoothed as on the header itself.
            auto *pm = new QPixmap(rect.size() * ratio);
            pm->setDevicePixelRatio(ratio);
            pm->fill(background.color());
            {
                QPainter p(pm);
                p.setFont(painter->font());
                opt.rect = QRect(QPoint(0, 0), rect.size());
                style()->drawControl(QStyle::CE_Header, &opt, &p, this);
            }
            const int bytes = int(pm->width()) * int(pm->height()) * 4;
            kept = pm;
            if (!m_sections.insert(key, pm, bytes))
                kept = nullptr; // larger than the whole store: drawn below and dropped
            if (!kept) {
                opt.rect = rect;
                style()->drawControl(QStyle::CE_Header, &opt, painter, this);
                return;
            }
        }
        painter->drawPixmap(rect.topLeft(), *kept);
    }

private:
    // What the style's drawing of a title depends on.
    struct SectionKey {
        QString text;
        QSize size;
        uint state;
        int position, selectedPosition, sortIndicator;
        uint alignment;
        int elide;
        bool dragTarget;
        int direction;
        qint64 palette;
        QFont font;
        QRgb background;
        qreal ratio;
        bool operator==(const SectionKey &o) const
        {
            return text == o.text && size == o.size && state == o.state && position == o.position
                   && selectedPosition == o.selectedPosition && sortIndicator == o.sortIndicator
                   && alignment == o.alignment && elide == o.elide && dragTarget == o.dragTarget
                   && direction == o.direction && palette == o.palette && background == o.background
                   && ratio == o.ratio && font == o.font;
        }
        friend size_t qHash(const SectionKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.text, k.size.width(), k.size.height(), k.state, k.position, k.selectedPosition,
                              k.sortIndicator, k.palette);
        }
    };
    mutable QSize m_hint;
    mutable int m_count = 0;
    mutable const QStyle *m_style = nullptr;
    mutable QCache<SectionKey, QPixmap> m_sections{4 << 20}; // bytes
};

} // namespace

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("view"));
    m_model = new CursorModel(this);
    m_window = new RowWindow(m_model, this);
    m_view->setHorizontalHeader(new GridHeader(m_view));
    m_view->setModel(m_window);
    m_view->setItemDelegate(new CellPainter(m_view));
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem); // the bars count rows
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSortingEnabled(true);
    m_view->setAlternatingRowColors(true);
    // Rows of one fixed height and no row titles.
    m_view->verticalHeader()->setDefaultSectionSize(22);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->installEventFilter(this);
    connect(m_model, &CursorModel::totalsChanged, this, &DataGrid::updateFooter);
    connect(m_model, &CursorModel::modelReset, this, [this] {
        if (!isEmpty())
            selectRow(0); // a new order starts at its top
    });
    // The end read before the count moves to its counted place when the count comes;
    // the row the operator is on stays in sight.
    connect(m_model, &CursorModel::endMoved, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_view->currentIndex().isValid())
                m_view->scrollTo(m_view->currentIndex());
        });
    });
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.column() != m_clickableCheck)
            emit rowActivated(rowOf(i));
    });
    connect(m_view, &QTableView::clicked, this, &DataGrid::clickCheck);

    // The grid's bar stands for the view's own always, so that a list growing past the
    // window (its count arriving) does not lay the view out again to trade bars. The
    // view's bar, hidden, still moves with the wheel and the keys inside the window.
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setObjectName(QStringLiteral("rowsBar"));
    // Its place stays when it hides: a search that leaves a few rows of a long list does
    // not lay the window out again and paint it whole.
    QSizePolicy barPolicy = m_bar->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    m_bar->setSizePolicy(barPolicy);
    m_bar->hide();
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar *inner = m_view->verticalScrollBar();
    connect(inner, &QScrollBar::valueChanged, this, [this] {
        syncBar();
        keepWindowAhead();
    });
    connect(inner, &QScrollBar::rangeChanged, this, &DataGrid::syncBar);
    connect(m_bar, &QScrollBar::valueChanged, this, &DataGrid::barMoved);
    connect(m_window, &RowWindow::modelReset, this, &DataGrid::syncBar);
    connect(m_window, &RowWindow::rowsInserted, this, &DataGrid::syncBar);
    connect(m_window, &RowWindow::rowsRemoved, this, &DataGrid::syncBar);
    connect(m_window, &RowWindow::layoutChanged, this, [this] {
        syncBar();
        showHeldRow();
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &now) {
        if (now.isValid())
            m_window->hold(rowOf(now));
    });

    m_footer = new FooterLabel(this);
    m_footer->setObjectName(QStringLiteral("footer"));
    auto *rows = new QHBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(m_view);
    rows->addWidget(m_bar);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addLayout(rows);
    lay->addWidget(m_footer);
    updateFooter();
}

void DataGrid::setColumns(const QVector<GridColumn> &columns)
{
    static_cast<GridHeader *>(m_view->horizontalHeader())->forget();
    m_model->setColumns(columns);
    m_withheld.clear();
    if (!m_clickableField.isEmpty())
        m_clickableCheck = m_model->columnOf(m_clickableField);
    for (int c = 0; c < columns.size(); ++c) {
        m_view->setColumnWidth(c, columns[c].width);
        m_view->setColumnHidden(c, !columns[c].visible);
    }
}

void DataGrid::setClickableCheck(const QString &field)
{
    m_clickableField = field;
    m_clickableCheck = m_model->columnOf(field);
}

void DataGrid::clickCheck(const QModelIndex &index)
{
    if (!index.isValid() || m_clickableCheck < 0 || index.column() != m_clickableCheck)
        return;
    const int row = rowOf(index);
    emit checkClicked(row, !m_model->isChecked(row, index.column()));
}

int DataGrid::rowOf(const QModelIndex &viewIndex) const
{
    return viewIndex.isValid() ? m_window->toList(viewIndex.row()) : -1;
}

int DataGrid::rowsOnScreen() const
{
    return std::max(1, m_view->viewport()->height() / std::max(1, m_view->verticalHeader()->defaultSectionSize()) + 1);
}

void DataGrid::syncBar()
{
    if (m_syncing)
        return;
    const QScrollBar *inner = m_view->verticalScrollBar();
    const int end = inner->maximum() + m_model->rowCount() - m_window->rowCount();
    {
        const QSignalBlocker block(m_bar);
        m_bar->setRange(0, end);
        m_bar->setPageStep(inner->pageStep());
        m_bar->setSingleStep(inner->singleStep());
        m_bar->setValue(m_window->base() + inner->value());
    }
    // Shown as the view's own would be: when the rows go past the screen.
    if (m_bar->isHidden() != (end <= 0))
        m_bar->setVisible(end > 0);
}

void DataGrid::barMoved(int top)
{
    QScrollBar *inner = m_view->verticalScrollBar();
    m_syncing = true;
    if (top < m_window->base() || top - m_window->base() > inner->maximum())
        m_window->bring(top, rowsOnScreen());
    inner->setValue(top - m_window->base());
    m_syncing = false;
}

void DataGrid::keepWindowAhead()
{
    // Moved later, not inside the view's own step: the view is still using the
    // indexes of the window as it stands.
    if (m_window->holdsAll() || m_aheadQueued)
        return;
    m_aheadQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_aheadQueued = false;
        QScrollBar *inner = m_view->verticalScrollBar();
        const int top = m_window->base() + inner->value();
        const int margin = m_window->limit() / 4;
        m_syncing = true;
        m_window->bring(top - margin, rowsOnScreen() + 2 * margin);
        inner->setValue(top - m_window->base());
        m_syncing = false;
        syncBar();
    });
}

// The model's reset has selected the first row and its totalsChanged has written the
// footer (see the constructor).
void DataGrid::open(const data::ListQuery &query)
{
    m_model->open(query);
}

void DataGrid::reopen()
{
    m_model->reopen();
}

void DataGrid::close()
{
    m_model->close();
}

void DataGrid::updateFooter()
{
    // While the count runs the footer shows "…" in place of the figures.
    const bool known = m_model->totalsKnown() || !m_model->isOpen();
    const bool sums = m_model->sumsKnown() || !m_model->isOpen();
    QString text = QStringLiteral("记录数：") + (known ? QString::number(m_model->totalCount()) : QStringLiteral("…"));
    const QVector<GridColumn> &columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i)
        if (const GridColumn &c = columns[i]; c.sum && c.sumShown && !isColumnWithheld(i))
            text += QStringLiteral("    %1：%2").arg(
                c.caption, sums ? data::columnText(c.kind, Money::fromText(m_model->totalOf(c.field)).toString())
                                : QStringLiteral("…"));
    m_footer->setText(text);
}

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    if (i.isValid())
        return rowOf(i);
    // Scrolled away from it: the view's window no longer holds the operator's row.
    if (const int held = m_window->held(); held >= 0 && held < m_model->rowCount())
        return held;
    return isEmpty() ? -1 : 0;
}

void DataGrid::showHeldRow()
{
    const int held = m_window->held();
    const int at = m_window->toWindow(held);
    if (at < 0 || m_view->currentIndex().isValid())
        return;
    // Back in the window: marked again, with no word to the owner (the row is the same).
    const QModelIndex i = m_window->index(at, firstVisibleColumn());
    {
        const QSignalBlocker block(m_view->selectionModel());
        m_view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_view->viewport()->update();
}

QString DataGrid::currentText(const QString &field) const
{
    return m_model->text(currentRow(), field);
}

void DataGrid::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int col = firstVisibleColumn();
    const int margin = m_window->limit() / 4;
    m_window->bring(row - margin, 2 * margin + 1);
    const QModelIndex at = m_window->index(m_window->toWindow(row), col);
    m_window->hold(row); // also when the owner has the view's signals blocked
    m_view->setCurrentIndex(at);
    m_view->selectRow(at.row());
    m_view->scrollTo(at);
}

bool DataGrid::locate(const QString &field, const QString &value)
{
    const int r = m_model->findRow(field, value);
    if (r < 0)
        return false;
    selectRow(r);
    return true;
}

void DataGrid::selectLast()
{
    selectRow(m_model->readLast());
}

bool DataGrid::step(int delta)
{
    const int row = currentRow() + delta;
    if (row < 0 || row >= m_model->rowCount())
        return false;
    selectRow(row);
    return true;
}

int DataGrid::firstVisibleColumn() const
{
    const QList<int> vis = visibleColumns();
    return vis.isEmpty() ? 0 : vis.first();
}

QList<int> DataGrid::visibleColumns() const
{
    QList<int> out;
    const QHeaderView *h = m_view->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            out << logical;
    }
    return out;
}

QString DataGrid::columnCaption(int column) const
{
    return m_model->headerData(column, Qt::Horizontal).toString();
}

bool DataGrid::isColumnVisible(int column) const
{
    return !m_view->isColumnHidden(column);
}

void DataGrid::withholdColumns(const QStringList &fields)
{
    for (const QString &f : fields) {
        const int c = m_model->columnOf(f);
        if (c < 0 || isColumnWithheld(c))
            continue;
        const bool shown = !m_view->isColumnHidden(c);
        m_withheld.insert(c, {shown, shown ? m_view->columnWidth(c) : m_model->columns()[c].width});
        m_view->setColumnHidden(c, true);
    }
    updateFooter();
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    if (isColumnWithheld(column))
        return;
    m_view->setColumnHidden(column, !visible);
    if (visible && m_view->columnWidth(column) == 0)
        m_view->setColumnWidth(column, m_model->columns().value(column).width);
}

QString DataGrid::layoutText() const
{
    QStringList parts;
    const QHeaderView *h = m_view->horizontalHeader();
    const auto &cols = m_model->columns();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (const auto w = m_withheld.constFind(c); w != m_withheld.constEnd()) {
            parts << QStringLiteral("%1:%2:%3").arg(cols[c].field).arg(w->width).arg(w->shown ? 1 : 0);
            continue;
        }
        const int width = h->isSectionHidden(c) ? cols[c].width : h->sectionSize(c);
        parts << QStringLiteral("%1:%2:%3").arg(cols[c].field).arg(width).arg(h->isSectionHidden(c) ? 0 : 1);
    }
    return parts.join(u';');
}

void DataGrid::applyLayout(const QString &text)
{
    QHeaderView *h = m_view->horizontalHeader();
    int place = 0;
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList f = part.split(u':');
        if (f.size() != 3)
            continue;
        const int c = m_model->columnOf(f[0]);
        if (c < 0)
            continue; // a column this version no longer has
        bool ok = false;
        const int width = f[1].toInt(&ok);
        const bool fits = ok && width > 0 && width < 4000;
        h->moveSection(h->visualIndex(c), place++);
        if (const auto w = m_withheld.find(c); w != m_withheld.end()) {
            w->shown = f[2].trimmed() != u"0";
            if (fits)
                w->width = width;
            continue; // stays hidden
        }
        m_view->setColumnHidden(c, f[2].trimmed() == u"0");
        if (fits)
            m_view->setColumnWidth(c, width);
    }
}

void DataGrid::saveLayout(IniFile &ini, const QString &section) const
{
    ini.writeString(section, objectName(), layoutText());
}

void DataGrid::restoreLayout(const IniFile &ini, const QString &section)
{
    applyLayout(ini.readString(section, objectName()));
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !isEmpty()) {
            emit rowActivated(currentRow());
            return true;
        }
        if (k->key() == Qt::Key_Space && m_clickableCheck >= 0 && !isEmpty()) {
            clickCheck(m_window->index(m_window->toWindow(currentRow()), m_clickableCheck));
            return true;
        }
        // A key that moves from the operator's row, scrolled out of the window: from
        // that row, as the view would have had it.
        switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (!m_view->currentIndex().isValid() && m_window->held() >= 0 && m_window->held() < m_model->rowCount())
                selectRow(m_window->held());
            break;
        default:
            break;
        }
        // The view's own Ctrl+End and Ctrl+Home stop at the window's ends.
        if (!m_window->holdsAll() && (k->modifiers() & Qt::ControlModifier)
            && (k->key() == Qt::Key_End || k->key() == Qt::Key_Home)) {
            if (k->key() == Qt::Key_End)
                selectLast();
            else
                selectRow(0);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool showList(DataGrid &grid, const data::ListQuery &query, QWidget *parent)
{
    try {
        WaitCursor wait;
        grid.open(query);
    } catch (const data::DbError &e) {
        ui::message(e.message(), ui::InfoCaption, ui::Icon::Warning, parent);
        return false;
    }
    return true;
}

} // namespace kv::widgets
