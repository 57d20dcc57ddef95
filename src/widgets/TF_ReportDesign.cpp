/*
 * Lets the operator edit a report template (paper size, margins, printer, bands and their text,
 * line and box elements) on a millimetre-scaled graphics page, with a list of elements and
 * property fields beside it. The window holds one ReportTemplate in m_t; every edit goes through
 * change(), which copies the template, applies the edit, and pushes a before/after snapshot onto
 * the undo stack, whose redo and undo call setModel(). setModel() then runs refresh(), which
 * rebuilds the scene, the element list and the fields from m_t. Graphics items and field handlers
 * never change m_t directly; drags are posted back as queued calls because the rebuild deletes the
 * items. m_filling marks the times the window fills its own widgets, so their signals are not
 * taken as edits.
 */
#include "widgets/TF_ReportDesign.h"
#include "ui_TF_ReportDesign.h"
#include "util/Dialogs.h"
#include "util/SaveQuestion.h"
#include "widgets/ReportCatalogue.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QUndoStack>
#include <cmath>
#include <optional>

namespace kv::widgets {

namespace {

// Each arrow key press moves an element by this many millimetres, or resizes it with Shift held;
// see eventFilter and nudge.
constexpr double Step = 0.5; // mm an arrow key moves or sizes by

double snap(double v) { return std::round(v * 100) / 100; }

// Gives the caption of band b. Title and Summary have names of their own. Any other band counts in
// threes from 1, one group per dataset: b = 5 gives (5-1)/3+1 = 2 for the dataset and (5-1)%3 = 1
// for the second part name.
QString bandName(int b)
{
    if (b == ReportTemplate::Title)
        return QStringLiteral("标题");
    if (b == ReportTemplate::Summary)
        return QStringLiteral("汇总");
    static const char *const parts[] = {"表头", "明细", "表尾"};
    return QStringLiteral("数据集%1%2").arg((b - 1) / 3 + 1).arg(QString::fromUtf8(parts[(b - 1) % 3]));
}

// Builds the element list's line: the band's name in brackets, then the element's kind, with the
// text itself for a text element.
QString elementLabel(int band, const ReportElement &e)
{
    QString what;
    switch (e.kind) {
    case ReportElement::Text:
        what = QStringLiteral("文字 ") + e.text;
        break;
    case ReportElement::Line:
        what = QStringLiteral("直线");
        break;
    case ReportElement::Box:
        what = QStringLiteral("方框");
        break;
    }
    return QStringLiteral("[%1] %2").arg(bandName(band), what);
}

// Turns an element's stored size into the font used to draw it on the millimetre scene, scaled by
// the device's vertical logical dpi; 96 is used when there is no device. At 96 dpi a size of 9
// gives 9 * 25.4 / 96, about 2.38, and no size falls below 0.1. An empty family gets a fixed
// default CJK family, and hinting is turned off so glyphs scale evenly at every zoom.
QFont screenFont(const ReportElement &e, const QPaintDevice *device)
{
    QFont f(e.family.isEmpty() ? QStringLiteral("Noto Sans CJK SC") : e.family);
    // The scene is in millimetres: a point is 25.4 / 72 of them.
    const double dpi = device ? device->logicalDpiY() : 96;
    f.setPointSizeF(std::max(0.1, e.size * 25.4 / dpi));
    f.setBold(e.bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// One element on the page; a drag changes only the item until the mouse is let go, then the
// designer takes the new place as one change.
class ElementItem : public QGraphicsItem {
public:
    // origin is the scene position of the band's top left, page margin included. The element's
    // coordinates are relative to it, so all drawing and hit-testing add it.
    ElementItem(TF_ReportDesign *d, int band, int index, const ReportElement &e, QPointF origin)
        : m_d(d), m_band(band), m_index(index), m_e(e), m_origin(origin)
    {
        setAcceptedMouseButtons(Qt::LeftButton);
        setCursor(Qt::SizeAllCursor);
    }
    enum { Type = UserType + 1 };
    int type() const override { return Type; }
    int band() const { return m_band; }
    int index() const { return m_index; }
    // The chosen element is stacked above the others (z 2 against 1), so its handle can be grabbed
    // where elements overlap.
    void setChosen(bool on)
    {
        m_chosen = on;
        setZValue(on ? 2 : 1);
        update();
    }

    // For a line this is the normalized box spanned by its two ends, so a line drawn up or left
    // still has a positive width and height.
    QRectF shapeRect() const
    {
        if (m_e.kind == ReportElement::Line)
            return QRectF(m_origin + QPointF(m_e.x, m_e.y), m_origin + QPointF(m_e.x2, m_e.y2)).normalized();
        return QRectF(m_origin + QPointF(m_e.x, m_e.y), QSizeF(m_e.w, m_e.h));
    }
    // The resize grip: a line's end point, or the bottom right corner of a box or text.
    QPointF handle() const
    {
        if (m_e.kind == ReportElement::Line)
            return m_origin + QPointF(m_e.x2, m_e.y2);
        return shapeRect().bottomRight();
    }
    // Widened by 1 mm on every side so the 2 mm grip and the selection marks around it are inside
    // what the scene repaints.
    QRectF boundingRect() const override { return shapeRect().united(QRectF(handle(), QSizeF())).adjusted(-1, -1, 1, 1); }
    // What the mouse grabs: the box, or a thin strip along a line, and the corner handle.
    QPainterPath shape() const override
    {
        QPainterPath path;
        if (m_e.kind == ReportElement::Line) {
            QPainterPath line(m_origin + QPointF(m_e.x, m_e.y));
            line.lineTo(handle());
            QPainterPathStroker stroke;
            stroke.setWidth(1.2);
            path = stroke.createStroke(line);
        } else
            path.addRect(shapeRect());
        // United, not added: overlapping rectangles under the odd-even rule leave a hole.
        QPainterPath grip;
        grip.addRect(QRectF(handle() - QPointF(1, 1), QSizeF(2, 2)));
        return path.united(grip);
    }

    // Pen widths are in millimetres (0.2); width 0 is Qt's cosmetic one-pixel pen, used for the
    // marks that are not part of the report.
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF r = shapeRect();
        p->setPen(QPen(Qt::black, 0.2));
        switch (m_e.kind) {
        case ReportElement::Text: {
            const QRectF inner = r.adjusted(0.5, 0, -0.5, 0);
            // Wrapped text is kept at the top with only its horizontal alignment; unwrapped text
            // keeps its full alignment on one line.
            const int flags = m_e.wrap ? (m_e.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextWordWrap
                                       : m_e.align | Qt::TextSingleLine;
            p->save();
            p->setClipRect(inner);
            // Drawn ten times larger and scaled down: fonts of a fraction of a point render poorly.
            constexpr double Up = 10;
            p->scale(1 / Up, 1 / Up);
            ReportElement big = m_e;
            big.size *= Up;
            p->setFont(screenFont(big, p->device()));
            p->drawText(QRectF(inner.topLeft() * Up, inner.size() * Up), flags, m_e.text);
            p->restore();
            // A pale dotted frame shows a text element's box on screen only, since text itself
            // draws no border.
            p->setPen(QPen(QColor(180, 180, 220), 0, Qt::DotLine));
            p->drawRect(r);
            break;
        }
        case ReportElement::Line:
            p->drawLine(m_origin + QPointF(m_e.x, m_e.y), m_origin + QPointF(m_e.x2, m_e.y2));
            break;
        case ReportElement::Box:
            p->drawRect(r);
            break;
        }
        // Selection marks: a dashed frame 0.3 mm outside the element and a filled 1.4 mm square on
        // its handle.
        if (m_chosen) {
            p->setPen(QPen(Qt::blue, 0, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r.adjusted(-0.3, -0.3, 0.3, 0.3));
            p->setBrush(Qt::blue);
            p->drawRect(QRectF(handle() - QPointF(0.7, 0.7), QSizeF(1.4, 1.4)));
        }
    }

protected:
    // Selects the element in the window first, then keeps the element and press point that every
    // move is measured from. A press within 1 mm of the handle on both axes, matching the 2 mm
    // grip in shape(), starts a resize instead of a move.
    void mousePressEvent(QGraphicsSceneMouseEvent *ev) override
    {
        m_d->select(m_band, m_index);
        m_start = m_e;
        m_press = ev->scenePos();
        const QPointF off = ev->scenePos() - handle();
        m_resize = std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
        ev->accept();
    }
    // Each move starts again from the element as pressed, so rounding in snap() does not add up
    // over many small moves. Resizing keeps boxes and text at least 1 mm wide and tall, and a
    // line's end at no less than 0.
    void mouseMoveEvent(QGraphicsSceneMouseEvent *ev) override
    {
        const QPointF d = ev->scenePos() - m_press;
        ReportElement e = m_start;
        if (m_resize) {
            if (e.kind == ReportElement::Line) {
                e.x2 = std::max(0.0, snap(e.x2 + d.x()));
                e.y2 = std::max(0.0, snap(e.y2 + d.y()));
            } else {
                e.w = std::max(1.0, snap(e.w + d.x()));
                e.h = std::max(1.0, snap(e.h + d.y()));
            }
        } else {
            // The move is clamped so the leftmost point never goes past the band's left edge: with
            // x = 2 and x2 = 30 on a line, a drag of -5 gives dx = max(-2, -5) = -2. For a box or
            // text the min() compares x with itself, so x alone bounds the move.
            const double dx = std::max(-std::min(e.x, e.kind == ReportElement::Line ? e.x2 : e.x), snap(d.x()));
            const double dy = std::max(-std::min(e.y, e.kind == ReportElement::Line ? e.y2 : e.y), snap(d.y()));
            e.x = snap(e.x + dx);
            e.y = snap(e.y + dy);
            if (e.kind == ReportElement::Line) {
                e.x2 = snap(e.x2 + dx);
                e.y2 = snap(e.y2 + dy);
            }
        }
        // The bounding rect follows m_e, so the scene must be told before m_e changes.
        prepareGeometryChange();
        m_e = e;
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *) override
    {
        // A click that moved nothing adds no undo step.
        if (m_e == m_start)
            return;
        // The designer rebuilds the page, this item with it: not while it is handling the mouse.
        QMetaObject::invokeMethod(
            m_d, [d = m_d, b = m_band, i = m_index, e = m_e] { d->moveElement(b, i, e); }, Qt::QueuedConnection);
    }

private:
    TF_ReportDesign *m_d;
    int m_band, m_index;
    ReportElement m_e, m_start;
    QPointF m_origin, m_press;
    bool m_chosen = false, m_resize = false;
};

// The bottom edge of a band: dragged up or down it sets the band's height.
class BandEdge : public QGraphicsRectItem {
public:
    // height is the band's height at the time the scene was built; a drag is measured against it.
    BandEdge(TF_ReportDesign *d, int band, double height, const QRectF &r) : QGraphicsRectItem(r), m_d(d), m_band(band), m_height(height)
    {
        setPen(Qt::NoPen);
        setBrush(QColor(0, 0, 255, 30));
        setCursor(Qt::SizeVerCursor);
        setZValue(0.5);
    }
    enum { Type = UserType + 2 };
    int type() const override { return Type; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *ev) override
    {
        m_press = ev->scenePos().y();
        ev->accept();
    }
    // The strip moves with the mouse, but never higher than the band's top, so the resulting
    // height is never negative.
    void mouseMoveEvent(QGraphicsSceneMouseEvent *ev) override
    {
        const double dy = std::max(-m_height, ev->scenePos().y() - m_press);
        setPos(0, dy);
    }
    // The new height is the old one plus the strip's offset, rounded. The change is posted as a
    // queued call because setBandHeight rebuilds the scene and deletes this strip.
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *) override
    {
        const double h = snap(std::max(0.0, m_height + pos().y()));
        if (h == m_height)
            return;
        QMetaObject::invokeMethod(m_d, [d = m_d, b = m_band, h] { d->setBandHeight(b, h); }, Qt::QueuedConnection);
    }

private:
    TF_ReportDesign *m_d;
    int m_band;
    double m_height, m_press = 0;
};

// A field's value that was not edited keeps the model's exact number (a field shows it rounded).
double edited(const QDoubleSpinBox *spin, double old)
{
    // The value as the spin box would show it, rounded to its decimals. With 1 decimal, old 12.345
    // shows as 12.3: a spin box still at 12.3 keeps 12.345, while 12.5 is taken as typed.
    const double shown = std::round(old * std::pow(10, spin->decimals())) / std::pow(10, spin->decimals());
    return std::abs(spin->value() - shown) < 1e-9 ? old : spin->value();
}

// The signal blocker keeps filling a field from the model from calling it an edit.
void setSpin(QDoubleSpinBox *spin, double v)
{
    const QSignalBlocker b(spin);
    spin->setValue(v);
}

} // namespace

// One change of the template: the whole template before and after (templates are small).
class DesignSnapshot : public QUndoCommand {
public:
    // QUndoStack::push calls redo() at once, so pushing this command is also what puts the new
    // template into the window.
    DesignSnapshot(TF_ReportDesign *d, const QString &what, ReportTemplate before, ReportTemplate after)
        : QUndoCommand(what), m_d(d), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    void undo() override { m_d->setModel(m_before); }
    void redo() override { m_d->setModel(m_after); }

private:
    TF_ReportDesign *m_d;
    ReportTemplate m_before, m_after;
};

TF_ReportDesign::TF_ReportDesign(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_ReportDesign>())
{
    ui->setupUi(this);
    // The page is drawn at a chosen number of pixels per millimetre, so a larger window shows more
    // of it.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_scene = new QGraphicsScene(this);
    m_scene->setBackgroundBrush(QColor(200, 200, 200));
    ui->PageView->setScene(m_scene);
    ui->PageView->setRenderHint(QPainter::Antialiasing);
    // The event filter gives the page and the list their keys (Delete, arrows, shortcuts) and
    // refits the page when the view is resized.
    ui->PageView->installEventFilter(this);
    ui->ElementList->installEventFilter(this);
    ui->MainLayout->setStretch(2, 1);
    ui->Splitter->setStretchFactor(0, 3);
    ui->Splitter->setStretchFactor(1, 2);
    m_undo = new QUndoStack(this);

    // Each template's file path is stored as item data; OpenButtonClick reads it back to open that
    // template.
    for (const ReportTemplateEntry &e : reportTemplates())
        ui->TemplateCombo->addItem(e.caption, e.file);
    ui->TemplateCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (int b = 0; b < ReportTemplate::BandCount; ++b)
        ui->BandCombo->addItem(bandName(b), b);
    // The default-font entry carries an empty family, which screenFont replaces with its own
    // default.
    ui->FontCombo->addItem(QStringLiteral("默认字体"), QString());
    for (const QString &f : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        ui->FontCombo->addItem(f, f);
    // An empty first entry stands for the default printer, which the placeholder text names in the
    // edit line.
    ui->PrinterCombo->addItem(QString());
    ui->PrinterCombo->addItems(QPrinterInfo::availablePrinterNames());
    ui->PrinterCombo->lineEdit()->setPlaceholderText(QStringLiteral("默认打印机"));
    // Enter in a field ends that edit; it never presses a button of the window.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    ui->UndoButton->setShortcut(QKeySequence::Undo);
    // Ctrl+Y as the shop knows it, and Ctrl+Shift+Z as the desktop has it.
    auto *redo = new QAction(this);
    redo->setObjectName(QStringLiteral("RedoAction"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    addAction(redo);
    connect(redo, &QAction::triggered, ui->RedoButton, &QPushButton::click);
    // Ties extra key sequences to a button, so the shortcut and the click take the same path.
    const auto keys = [this](QPushButton *button, QList<QKeySequence> sequences) {
        auto *a = new QAction(this);
        a->setShortcuts(sequences);
        addAction(a);
        connect(a, &QAction::triggered, button, &QPushButton::click);
    };
    // Ctrl+= is also accepted because on many keyboards the plus needs Shift.
    keys(ui->ZoomInButton, {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    keys(ui->ZoomOutButton, {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    keys(ui->FitWidthButton, {QKeySequence(Qt::CTRL | Qt::Key_0)});
    connect(ui->ZoomInButton, &QPushButton::clicked, this, [this] { setZoom(zoom() * 1.25); });
    connect(ui->ZoomOutButton, &QPushButton::clicked, this, [this] { setZoom(zoom() / 1.25); });
    // Zoom 0 means fit to width, recomputed whenever the view is resized; see eventFilter and
    // applyZoom.
    connect(ui->FitWidthButton, &QPushButton::clicked, this, [this] { setZoom(0); });
    ui->UndoButton->setEnabled(false);
    ui->RedoButton->setEnabled(false);

    // The buttons follow the stack, so undo is greyed out after opening a template and after every
    // clear().
    connect(m_undo, &QUndoStack::canUndoChanged, ui->UndoButton, &QWidget::setEnabled);
    connect(m_undo, &QUndoStack::canRedoChanged, ui->RedoButton, &QWidget::setEnabled);
    connect(ui->UndoButton, &QPushButton::clicked, m_undo, &QUndoStack::undo);
    connect(ui->RedoButton, &QPushButton::clicked, m_undo, &QUndoStack::redo);
    connect(ui->OpenButton, &QPushButton::clicked, this, &TF_ReportDesign::OpenButtonClick);
    connect(ui->SaveButton, &QPushButton::clicked, this, &TF_ReportDesign::SaveButtonClick);
    connect(ui->PreviewButton, &QPushButton::clicked, this, &TF_ReportDesign::PreviewButtonClick);
    connect(ui->PrintButton, &QPushButton::clicked, this, &TF_ReportDesign::PrintButtonClick);
    connect(ui->CloseButton, &QPushButton::clicked, this, &TF_ReportDesign::reject);
    connect(ui->NewTextButton, &QPushButton::clicked, this, &TF_ReportDesign::NewTextButtonClick);
    connect(ui->NewLineButton, &QPushButton::clicked, this, &TF_ReportDesign::NewLineButtonClick);
    connect(ui->NewBoxButton, &QPushButton::clicked, this, &TF_ReportDesign::NewBoxButtonClick);
    connect(ui->DeleteButton, &QPushButton::clicked, this, &TF_ReportDesign::DeleteButtonClick);
    connect(ui->AddFieldButton, &QPushButton::clicked, this, &TF_ReportDesign::AddFieldButtonClick);
    // A new field choice changes which aggregates are offered.
    connect(ui->FieldCombo, &QComboBox::currentIndexChanged, this, &TF_ReportDesign::updateAggregates);
    // Counting needs no number format, so the format choice is disabled for it.
    connect(ui->AggregateCombo, &QComboBox::currentIndexChanged, this, [this] {
        ui->FormatCombo->setEnabled(ui->AggregateCombo->currentData().toString() != u"count");
    });
    // Rows carry their band and index as item data. Changes made while the window fills or moves
    // the list itself are ignored, or every rebuild would re-select.
    connect(ui->ElementList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling || row < 0)
            return;
        const QListWidgetItem *it = ui->ElementList->item(row);
        select(it->data(Qt::UserRole).toInt(), it->data(Qt::UserRole + 1).toInt());
    });
    for (QDoubleSpinBox *s : {ui->EditX, ui->EditY, ui->EditW, ui->EditH})
        connect(s, &QDoubleSpinBox::editingFinished, this, &TF_ReportDesign::applyGeometryFields);
    connect(ui->EditText, &QLineEdit::editingFinished, this, &TF_ReportDesign::applyTextFields);
    connect(ui->SizeSpin, &QDoubleSpinBox::editingFinished, this, &TF_ReportDesign::applyTextFields);
    connect(ui->FontCombo, &QComboBox::activated, this, &TF_ReportDesign::applyTextFields);
    connect(ui->AlignCombo, &QComboBox::activated, this, &TF_ReportDesign::applyTextFields);
    connect(ui->BoldCheck, &QCheckBox::clicked, this, &TF_ReportDesign::applyTextFields);
    connect(ui->WrapCheck, &QCheckBox::clicked, this, &TF_ReportDesign::applyTextFields);
    for (QDoubleSpinBox *s : {ui->PageWidth, ui->PageHeight, ui->PageMargin})
        connect(s, &QDoubleSpinBox::editingFinished, this, &TF_ReportDesign::applyPageFields);
    connect(ui->PrinterCombo, &QComboBox::activated, this, &TF_ReportDesign::applyPageFields);
    connect(ui->PrinterCombo->lineEdit(), &QLineEdit::editingFinished, this, &TF_ReportDesign::applyPageFields);
    connect(ui->BandCombo, &QComboBox::activated, this, &TF_ReportDesign::applyBandCombo);
    // An empty band reads as height 0 here, and setBandHeight creates it if a height is entered.
    connect(ui->BandHeight, &QDoubleSpinBox::editingFinished, this, [this] {
        const int b = ui->BandCombo->currentData().toInt();
        const double old = m_t.bands[b] ? m_t.bands[b]->height : 0;
        setBandHeight(b, edited(ui->BandHeight, old));
    });
    refresh();
}

// The commands hold a pointer to this window and call setModel() on it; deleting the stack first
// keeps it from outliving the ui members they would touch.
TF_ReportDesign::~TF_ReportDesign()
{
    // The undo stack's commands call back into the window: gone before it is.
    delete m_undo;
    m_undo = nullptr;
}

// Opens the template and runs the window modally; false only when the template could not be opened
// and no shipped default was used.
bool TF_ReportDesign::design(const QString &relativePath, QWidget *parent)
{
    TF_ReportDesign d(parent);
    if (!d.openTemplate(relativePath))
        return false;
    ui::execModal(&d);
    return true;
}

// Reads the template from its file. When the file is missing or unparsable, the template shipped
// with the program is offered instead; with no shipped template, or when the operator declines it,
// the window's state is left as it was and false is returned.
bool TF_ReportDesign::openTemplate(const QString &relativePath)
{
    const QString path = findReportFile(relativePath);
    QFile f(path);
    const bool there = QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly);
    std::optional<ReportTemplate> t;
    if (there)
        t = parseReportTemplate(f.readAll());
    bool fromDefault = false;
    if (!t) {
        const QString problem = (there ? QStringLiteral("报表模板文件格式不能识别：") : QStringLiteral("报表模板文件不存在："))
                                + relativePath;
        const QByteArray shipped = shippedReportTemplate(relativePath);
        if (shipped.isEmpty()) {
            ui::message(problem, ui::InfoCaption, ui::Icon::Warning, this);
            return false;
        }
        if (!ui::ask(problem + QStringLiteral("\n是否从程序自带的默认模板开始设计？"), ui::HintCaption, false, this))
            return false;
        t = parseReportTemplate(shipped);
        // The shipped templates are taken to parse; only debug builds check that here.
        Q_ASSERT(t);
        fromDefault = true;
    }
    m_file = relativePath;
    // A template started from the shipped default counts as modified although the undo stack is
    // clean, so closing still asks to save it.
    m_unwritten = fromDefault;
    m_band = ReportTemplate::Title;
    m_index = -1;
    // Steps from the previous template must not be undone onto this one. setModel() runs outside
    // the stack, and setClean() then marks this state as unmodified.
    m_undo->clear();
    setModel(*t);
    m_undo->setClean();
    setWindowTitle(QStringLiteral("报表设计 - ") + reportCaption(relativePath));
    const int entry = ui->TemplateCombo->findData(relativePath);
    if (entry >= 0)
        ui->TemplateCombo->setCurrentIndex(entry);
    fillFieldChoices();
    return true;
}

bool TF_ReportDesign::isModified() const { return m_unwritten || !m_undo->isClean(); }

// Keeps the selection valid for the new template: a band out of range falls back to Title, and an
// index past the end of its band, or into a missing band, becomes no element.
void TF_ReportDesign::setModel(const ReportTemplate &t)
{
    m_t = t;
    if (m_band < 0 || m_band >= ReportTemplate::BandCount)
        m_band = ReportTemplate::Title;
    if (m_index >= 0 && (!m_t.bands[m_band] || m_index >= m_t.bands[m_band]->elements.size()))
        m_index = -1;
    refresh();
}

// Edits a copy of the template. An edit that changes nothing, such as re-entering the same value,
// pushes no undo step.
void TF_ReportDesign::change(const QString &what, const std::function<void(ReportTemplate &)> &edit)
{
    ReportTemplate after = m_t;
    edit(after);
    if (after == m_t)
        return;
    m_undo->push(new DesignSnapshot(this, what, m_t, after));
}

void TF_ReportDesign::refresh()
{
    rebuildScene();
    fillList();
    fillFields();
}

// The band's top on the page: the margin plus the heights of the bands before it that exist. With
// margin 5, band 0 of height 20, band 1 absent and band 2 of height 10, band 3 starts at 35.
double TF_ReportDesign::bandTop(int band) const
{
    double y = m_t.margin;
    for (int b = 0; b < band; ++b)
        if (m_t.bands[b])
            y += m_t.bands[b]->height;
    return y;
}

// Builds the whole scene from m_t; every item from the last build is deleted by clear(), so no
// item may be used after this.
void TF_ReportDesign::rebuildScene()
{
    m_scene->clear();
    const double bandsEnd = bandTop(ReportTemplate::BandCount);
    // A roll is as tall as its bands.
    const double pageHeight = m_t.height > 0 ? m_t.height : bandsEnd + m_t.margin;
    const double width = std::min(m_t.width, ReportTemplate::Limit);
    m_scene->addRect(QRectF(0, 0, width, std::min(pageHeight, ReportTemplate::Limit)), QPen(Qt::gray, 0), Qt::white)->setZValue(-2);
    // The dashed area is the space inside the margins that the bands take up.
    m_scene->addRect(QRectF(m_t.margin, m_t.margin, std::max(0.0, width - 2 * m_t.margin), std::max(0.0, bandsEnd - m_t.margin)),
                     QPen(QColor(220, 220, 220), 0, Qt::DashLine))
        ->setZValue(-1);
    for (int b = 0; b < ReportTemplate::BandCount; ++b) {
        if (!m_t.bands[b])
            continue;
        const ReportBand &band = *m_t.bands[b];
        const double top = bandTop(b);
        // A dashed line marks each band's bottom, with the band's name beside the page's right
        // edge.
        m_scene->addLine(QLineF(0, top + band.height, width, top + band.height), QPen(QColor(120, 120, 255), 0, Qt::DashLine))->setZValue(-1);
        QGraphicsSimpleTextItem *label = m_scene->addSimpleText(bandName(b));
        label->setFlag(QGraphicsItem::ItemIgnoresTransformations); // a screen font, whatever the zoom
        label->setBrush(QColor(90, 90, 200));
        label->setPos(width + 1, top);
        // Beside the page the edge is free of elements to grab.
        m_scene->addItem(new BandEdge(this, b, band.height, QRectF(0, top + band.height - 0.6, width + 20, 1.2)));
        for (int i = 0; i < band.elements.size(); ++i)
            m_scene->addItem(new ElementItem(this, b, i, band.elements[i], QPointF(m_t.margin, top)));
    }
    // The scene rect depends on the items just added, and the new items need their chosen mark, so
    // both follow the rebuild.
    applyZoom();
    markSelection();
}

// Pixels per millimetre now shown, read from the view's horizontal scale.
double TF_ReportDesign::zoom() const { return ui->PageView->transform().m11(); }

void TF_ReportDesign::setZoom(double pixelsPerMm)
{
    // Values above 0 are clamped to the allowed range; 0 or less selects fit to width.
    m_zoom = pixelsPerMm > 0 ? std::clamp(pixelsPerMm, MinZoom, MaxZoom) : 0;
    applyZoom();
}

void TF_ReportDesign::applyZoom()
{
    // The band names beside the page keep their screen size whatever the zoom.
    const int names = ui->PageView->fontMetrics().horizontalAdvance(QStringLiteral("数据集1表头")) + 12;
    const double page = std::max(10.0, std::min(m_t.width, ReportTemplate::Limit)) + 6;
    double scale = m_zoom;
    // Fit to width: the viewport's width less the names and 4 pixels, over the page width plus 6
    // mm, clamped to the zoom range. An 800-pixel view with 100 pixels of names and an 80 mm page
    // gives (800-100-4)/86, about 8.1 pixels per mm.
    if (scale <= 0) // the page with its band names and edges beside it, as wide as the view
        scale = std::clamp((ui->PageView->viewport()->width() - names - 4) / page, MinZoom, MaxZoom);
    const QRectF items = m_scene->itemsBoundingRect();
    // The names are in screen pixels, so their width in millimetres is names / scale; the scene
    // rect widens by that much to scroll to them.
    m_scene->setSceneRect(QRectF(-5, -5, page + names / scale, items.height() + 10));
    ui->PageView->setTransform(QTransform::fromScale(scale, scale));
}

// Marks only the element at m_band and m_index as chosen; all others are cleared.
void TF_ReportDesign::markSelection()
{
    for (QGraphicsItem *it : m_scene->items())
        if (it->type() == ElementItem::Type) {
            auto *e = static_cast<ElementItem *>(it);
            e->setChosen(e->band() == m_band && e->index() == m_index);
        }
}

void TF_ReportDesign::fillList()
{
    // The flag keeps the currentRowChanged handler from selecting while the list is refilled.
    m_filling = true;
    ui->ElementList->clear();
    for (int b = 0; b < ReportTemplate::BandCount; ++b) {
        if (!m_t.bands[b])
            continue;
        const QList<ReportElement> &els = m_t.bands[b]->elements;
        for (int i = 0; i < els.size(); ++i) {
            auto *it = new QListWidgetItem(elementLabel(b, els[i]), ui->ElementList);
            it->setData(Qt::UserRole, b);
            it->setData(Qt::UserRole + 1, i);
            if (b == m_band && i == m_index)
                ui->ElementList->setCurrentItem(it);
        }
    }
    m_filling = false;
}

// Loads every property field from m_t and the selection, enabling only the fields that fit the
// chosen element. Text fields are disabled unless a text element is chosen, and a line shows its
// start and end points in the four geometry fields instead of place and size.
void TF_ReportDesign::fillFields()
{
    m_filling = true;
    setSpin(ui->PageWidth, m_t.width);
    setSpin(ui->PageHeight, m_t.height);
    setSpin(ui->PageMargin, m_t.margin);
    {
        const QSignalBlocker b(ui->PrinterCombo);
        ui->PrinterCombo->setEditText(m_t.printer);
    }
    {
        const QSignalBlocker b(ui->BandCombo);
        ui->BandCombo->setCurrentIndex(ui->BandCombo->findData(m_band));
    }
    // Before the first template is loaded no band is chosen yet.
    const bool band = m_band >= 0 && m_band < ReportTemplate::BandCount && m_t.bands[m_band];
    setSpin(ui->BandHeight, band ? m_t.bands[m_band]->height : 0);
    // current() takes a template it may hand out a writable pointer into, so a copy is used here.
    ReportTemplate copy = m_t;
    const ReportElement *e = current(copy);
    const bool any = e != nullptr, text = any && e->kind == ReportElement::Text;
    for (QWidget *w : std::initializer_list<QWidget *>{ui->EditX, ui->EditY, ui->EditW, ui->EditH, ui->DeleteButton})
        w->setEnabled(any);
    for (QWidget *w : std::initializer_list<QWidget *>{ui->EditText, ui->FontCombo, ui->SizeSpin, ui->AlignCombo,
                                                       ui->BoldCheck, ui->WrapCheck})
        w->setEnabled(text);
    const bool line = any && e->kind == ReportElement::Line;
    ui->LabelX->setText(line ? QStringLiteral("起点左(毫米)：") : QStringLiteral("左(毫米)："));
    ui->LabelY->setText(line ? QStringLiteral("起点上(毫米)：") : QStringLiteral("上(毫米)："));
    ui->LabelW->setText(line ? QStringLiteral("终点左(毫米)：") : QStringLiteral("宽(毫米)："));
    ui->LabelH->setText(line ? QStringLiteral("终点上(毫米)：") : QStringLiteral("高(毫米)："));
    setSpin(ui->EditX, any ? e->x : 0);
    setSpin(ui->EditY, any ? e->y : 0);
    setSpin(ui->EditW, any ? (line ? e->x2 : e->w) : 0);
    setSpin(ui->EditH, any ? (line ? e->y2 : e->h) : 0);
    {
        const QSignalBlocker b1(ui->EditText), b2(ui->FontCombo), b3(ui->AlignCombo), b4(ui->BoldCheck), b5(ui->WrapCheck);
        ui->EditText->setText(text ? e->text : QString());
        // A selection other than text looks up the empty family of the default entry, so only a
        // text element's unknown family adds an item.
        int font = ui->FontCombo->findData(text ? e->family : QString());
        if (font < 0) { // a font this machine lacks is kept as it is
            ui->FontCombo->addItem(e->family, e->family);
            font = ui->FontCombo->count() - 1;
        }
        ui->FontCombo->setCurrentIndex(font);
        // Combo rows 0, 1 and 2 are left, centre and right; an alignment with neither centre nor
        // right shows as left.
        ui->AlignCombo->setCurrentIndex(!text ? 0 : (e->align & Qt::AlignHCenter) ? 1 : (e->align & Qt::AlignRight) ? 2 : 0);
        ui->BoldCheck->setChecked(text && e->bold);
        ui->WrapCheck->setChecked(text && e->wrap);
    }
    setSpin(ui->SizeSpin, text ? e->size : 9);
    m_filling = false;
}

// Fills the field choices for the open template. Item data is "v:" plus a variable name, or
// "f:N.field" for a field of dataset N (1 to 3). With no choices, both the combo and the add
// button are disabled.
void TF_ReportDesign::fillFieldChoices()
{
    const ReportFields f = reportFields(m_file);
    ui->FieldCombo->clear();
    for (const QString &v : f.variables)
        ui->FieldCombo->addItem(v, QStringLiteral("v:") + v);
    for (int n = 0; n < 3; ++n) {
        const ReportDatasetFields &d = f.datasets[n];
        for (const QString &field : d.fields)
            ui->FieldCombo->addItem(QStringLiteral("数据集%1 %2：%3（%4）").arg(n + 1).arg(d.caption, fieldCaption(field), field),
                                    QStringLiteral("f:%1.%2").arg(n + 1).arg(field));
    }
    ui->FieldCombo->setEnabled(ui->FieldCombo->count() > 0);
    ui->AddFieldButton->setEnabled(ui->FieldCombo->count() > 0);
    updateAggregates();
}

// Every choice can be shown as a value. Dataset fields can also be counted, and only number fields
// summed. For "f:2.amount", mid(4) gives the field name "amount".
void TF_ReportDesign::updateAggregates()
{
    const QString choice = ui->FieldCombo->currentData().toString();
    ui->AggregateCombo->clear();
    ui->AggregateCombo->addItem(QStringLiteral("值"), QStringLiteral("value"));
    if (choice.startsWith(u"f:")) {
        if (isNumberField(choice.mid(4)))
            ui->AggregateCombo->addItem(QStringLiteral("合计"), QStringLiteral("sum"));
        ui->AggregateCombo->addItem(QStringLiteral("计数"), QStringLiteral("count"));
    }
    ui->AggregateCombo->setEnabled(ui->AggregateCombo->count() > 1);
}

// Returns a pointer into the given template at the selection, or null when nothing valid is
// selected. It stays valid only while that template is not resized.
ReportElement *TF_ReportDesign::current(ReportTemplate &t) const
{
    if (m_band < 0 || m_index < 0 || !t.bands[m_band] || m_index >= t.bands[m_band]->elements.size())
        return nullptr;
    return &t.bands[m_band]->elements[m_index];
}

// A negative band keeps the current band, so select(-1, -1) only clears the element. The fields
// are then refilled to match.
void TF_ReportDesign::select(int band, int index)
{
    m_band = band >= 0 ? band : m_band;
    m_index = index;
    if (m_band < 0)
        m_band = ReportTemplate::Title;
    markSelection();
    // The list stays as it is (this may run from its own signal): only its current line moves.
    m_filling = true;
    ui->ElementList->setCurrentRow(-1);
    for (int row = 0; row < ui->ElementList->count(); ++row) {
        const QListWidgetItem *it = ui->ElementList->item(row);
        if (it->data(Qt::UserRole).toInt() == m_band && it->data(Qt::UserRole + 1).toInt() == m_index) {
            ui->ElementList->setCurrentRow(row);
            break;
        }
    }
    m_filling = false;
    fillFields();
}

// Band and index come from a queued drag and are checked again. An index that no longer exists
// changes nothing, so change() pushes no step.
void TF_ReportDesign::moveElement(int band, int index, const ReportElement &e)
{
    change(QStringLiteral("移动"), [&](ReportTemplate &t) {
        if (t.bands[band] && index < t.bands[band]->elements.size())
            t.bands[band]->elements[index] = e;
    });
}

// Setting a height creates a band the template lacks, so a band can be added from its height
// field.
void TF_ReportDesign::setBandHeight(int band, double height)
{
    change(QStringLiteral("区域高度"), [&](ReportTemplate &t) {
        if (!t.bands[band])
            t.bands[band] = ReportBand{};
        t.bands[band]->height = height;
    });
}

// Each field goes through edited(), so only the fields the operator actually changed replace the
// model's exact values.
void TF_ReportDesign::applyGeometryFields()
{
    if (m_filling)
        return;
    change(QStringLiteral("位置和大小"), [this](ReportTemplate &t) {
        ReportElement *e = current(t);
        if (!e)
            return;
        e->x = edited(ui->EditX, e->x);
        e->y = edited(ui->EditY, e->y);
        if (e->kind == ReportElement::Line) {
            e->x2 = edited(ui->EditW, e->x2);
            e->y2 = edited(ui->EditH, e->y2);
        } else {
            e->w = edited(ui->EditW, e->w);
            e->h = edited(ui->EditH, e->h);
        }
    });
}

void TF_ReportDesign::applyTextFields()
{
    if (m_filling)
        return;
    // All text properties are read at once, so one step records whichever field was edited.
    change(QStringLiteral("文字"), [this](ReportTemplate &t) {
        ReportElement *e = current(t);
        if (!e || e->kind != ReportElement::Text)
            return;
        e->text = ui->EditText->text();
        e->family = ui->FontCombo->currentData().toString();
        e->size = edited(ui->SizeSpin, e->size);
        static const int aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        // A missing or out-of-range combo row is clamped into the table. The stored alignment
        // always adds vertical centring.
        e->align = aligns[std::clamp(ui->AlignCombo->currentIndex(), 0, 2)] | Qt::AlignVCenter;
        e->bold = ui->BoldCheck->isChecked();
        e->wrap = ui->WrapCheck->isChecked();
    });
}

void TF_ReportDesign::applyPageFields()
{
    if (m_filling)
        return;
    change(QStringLiteral("纸张"), [this](ReportTemplate &t) {
        t.width = edited(ui->PageWidth, t.width);
        t.height = edited(ui->PageHeight, t.height);
        t.margin = edited(ui->PageMargin, t.margin);
        // The printer name is trimmed; an empty name stands for the default printer.
        t.printer = ui->PrinterCombo->currentText().trimmed();
    });
}

// Clears the element selection so the fields show the band itself.
void TF_ReportDesign::applyBandCombo()
{
    // The band chosen takes what is added next, and its height is edited beside it.
    select(ui->BandCombo->currentData().toInt(), -1);
}

// The arrow-key form of a drag, with the same limits: sizes at least 1 mm, a line's end not below
// 0. Each press is one undo step.
void TF_ReportDesign::nudge(double dx, double dy, bool resize)
{
    change(resize ? QStringLiteral("大小") : QStringLiteral("移动"), [&](ReportTemplate &t) {
        ReportElement *e = current(t);
        if (!e)
            return;
        if (resize) {
            if (e->kind == ReportElement::Line) {
                e->x2 = std::max(0.0, snap(e->x2 + dx));
                e->y2 = std::max(0.0, snap(e->y2 + dy));
            } else {
                e->w = std::max(1.0, snap(e->w + dx));
                e->h = std::max(1.0, snap(e->h + dy));
            }
            return;
        }
        // Nothing moves past the band's top or left edge.
        const double left = e->kind == ReportElement::Line ? std::min(e->x, e->x2) : e->x;
        const double top = e->kind == ReportElement::Line ? std::min(e->y, e->y2) : e->y;
        dx = std::max(dx, -left);
        dy = std::max(dy, -top);
        e->x = snap(e->x + dx);
        e->y = snap(e->y + dy);
        if (e->kind == ReportElement::Line) {
            e->x2 = snap(e->x2 + dx);
            e->y2 = snap(e->y2 + dy);
        }
    });
}

bool TF_ReportDesign::eventFilter(QObject *watched, QEvent *event)
{
    // While fitting to width, the refit is posted so it runs after the view has taken its new
    // size.
    if (watched == ui->PageView && event->type() == QEvent::Resize && m_zoom <= 0)
        QMetaObject::invokeMethod(this, &TF_ReportDesign::applyZoom, Qt::QueuedConnection);
    if (event->type() == QEvent::KeyPress && (watched == ui->PageView || watched == ui->ElementList)) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Delete) {
            DeleteButtonClick();
            return true;
        }
        // The page's own keys, also where the window's shortcuts do not reach it.
        const QKeyCombination combo = k->keyCombination();
        for (QAction *a : actions())
            if (a->isEnabled() && a->shortcuts().contains(QKeySequence(combo))) {
                a->trigger();
                return true;
            }
        // Undo is matched by its standard sequence, which can differ between platforms.
        if (k->matches(QKeySequence::Undo)) {
            ui->UndoButton->click();
            return true;
        }
        // Arrows act on the element only in the page and with an element chosen; in the list they
        // still move the current row.
        if (watched == ui->PageView && m_index >= 0) {
            const bool resize = k->modifiers() & Qt::ShiftModifier;
            switch (k->key()) {
            case Qt::Key_Left:
                nudge(-Step, 0, resize);
                return true;
            case Qt::Key_Right:
                nudge(Step, 0, resize);
                return true;
            case Qt::Key_Up:
                nudge(0, -Step, resize);
                return true;
            case Qt::Key_Down:
                nudge(0, Step, resize);
                return true;
            default:
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

// Where an element's place is taken: its box, a line as a strip 1 mm tall.
QRectF footprint(const ReportElement &e)
{
    // A line's strip spans half a millimetre above and below its lowest and highest points.
    if (e.kind == ReportElement::Line)
        return QRectF(QPointF(std::min(e.x, e.x2), std::min(e.y, e.y2) - 0.5),
                      QPointF(std::max(e.x, e.x2), std::max(e.y, e.y2) + 0.5));
    return QRectF(e.x, e.y, e.w, e.h);
}

// The free place nearest the band's top left for a box of that size, inside the band and
// the page's width; nullopt when there is none.
std::optional<QPointF> freePlace(const ReportBand &band, QSizeF size, double inner)
{
    QList<double> xs{0}, ys{0};
    for (const ReportElement &e : band.elements) {
        const QRectF r = footprint(e);
        xs << r.right();
        ys << r.bottom();
    }
    std::optional<QPointF> best;
    for (double y : ys)
        for (double x : xs) {
            const QRectF place(QPointF(x, y), size);
            if (place.right() > inner + 1e-9 || place.bottom() > band.height + 1e-9)
                continue;
            bool free = true;
            for (const ReportElement &e : band.elements)
                if (footprint(e).intersects(place.adjusted(1e-6, 1e-6, -1e-6, -1e-6))) {
                    free = false;
                    break;
                }
            if (free && (!best || std::hypot(x, y) < std::hypot(best->x(), best->y())))
                best = QPointF(x, y);
        }
    return best;
}

} // namespace

void TF_ReportDesign::addElement(const ReportElement &proto)
{
    // Elements go into the band shown in the band field; a band the template lacks is created.
    const int band = ui->BandCombo->currentData().toInt();
    int index = 0;
    change(QStringLiteral("添加"), [&](ReportTemplate &t) {
        if (!t.bands[band])
            t.bands[band] = ReportBand{};
        ReportBand &b = *t.bands[band];
        ReportElement e = proto;
        // The width inside the margins, at least 1 mm. A new line spans it, and boxes and text are
        // narrowed to it.
        const double inner = std::max(1.0, t.width - 2 * t.margin);
        if (e.kind == ReportElement::Line)
            e.x2 = inner;
        else
            e.w = std::min(e.w, inner);
        const QSizeF size = footprint(e).size();
        // The free place nearest the band's top left; a band without room grows by a row.
        std::optional<QPointF> at = freePlace(b, size, inner);
        // With no room, the element goes below the band's last row and the band grows by its
        // height; a line's strip adds 1 mm.
        if (!at) {
            at = QPointF(0, b.height);
            b.height = snap(b.height + size.height());
        }
        if (e.kind == ReportElement::Line) {
            e.x = at->x();
            e.x2 = at->x() + inner;
            // The line sits in the middle of its strip; its end is then clamped to the inner
            // width, so a line placed right of 0 ends at the margin.
            e.y = e.y2 = snap(at->y() + 0.5);
            e.x2 = std::min(e.x2, inner);
        } else {
            e.x = snap(at->x());
            e.y = snap(at->y());
        }
        b.elements << e;
        index = int(b.elements.size()) - 1;
    });
    // The new element is the one chosen, and its fields are shown.
    select(band, index);
    // In view, whatever the zoom and scroll, once the page has its final size.
    const ReportElement &e = m_t.bands[band]->elements[index];
    const QRectF place = footprint(e).translated(m_t.margin, bandTop(band));
    QMetaObject::invokeMethod(
        this, [this, place] { ui->PageView->ensureVisible(place, 8, 8); }, Qt::QueuedConnection);
}

// A new text element is 40 by 5 mm with placeholder text.
void TF_ReportDesign::NewTextButtonClick()
{
    ReportElement e;
    e.kind = ReportElement::Text;
    e.w = 40;
    e.h = 5;
    e.text = QStringLiteral("文字");
    addElement(e);
}

// Width and place of a line are all set in addElement.
void TF_ReportDesign::NewLineButtonClick()
{
    ReportElement e;
    e.kind = ReportElement::Line;
    addElement(e);
}

void TF_ReportDesign::NewBoxButtonClick()
{
    ReportElement e;
    e.kind = ReportElement::Box;
    e.w = 20;
    e.h = 10;
    addElement(e);
}

// Builds a text element from the field and aggregate chosen. The format chosen, if not the first
// entry, is appended after "|", except for counts. name is the choice without its prefix, so
// "f:2.amount" gives name "2.amount", dataset "2" and field "amount".
void TF_ReportDesign::AddFieldButtonClick()
{
    const QString choice = ui->FieldCombo->currentData().toString();
    if (choice.isEmpty())
        return;
    const QString aggregate = ui->AggregateCombo->currentData().toString();
    const QString format = ui->FormatCombo->currentIndex() > 0 && aggregate != u"count"
                               ? QStringLiteral("|") + ui->FormatCombo->currentText()
                               : QString();
    const QString name = choice.mid(2);
    ReportElement e;
    e.kind = ReportElement::Text;
    e.w = 40;
    e.h = 5;
    if (choice.startsWith(u"v:")) {
        e.text = QStringLiteral("%1：{%1%2}").arg(name, format);
    } else {
        const QString dataset = name.left(1), field = name.mid(2);
        if (aggregate == u"sum")
            e.text = QStringLiteral("%1合计：{sum:%2%3}").arg(fieldCaption(field), name, format);
        else if (aggregate == u"count")
            e.text = QStringLiteral("共{count:%1}项").arg(dataset);
        else
            e.text = QStringLiteral("{%1%2}").arg(name, format);
    }
    // Whether the new text wraps is decided by the text it was given.
    e.wrap = wrapsByDefault(e.text);
    addElement(e);
}

void TF_ReportDesign::DeleteButtonClick()
{
    if (m_index < 0)
        return;
    // The selection is copied before the change, since the change resets the selection that the
    // lambda would otherwise read.
    const int band = m_band, index = m_index;
    change(QStringLiteral("删除"), [&](ReportTemplate &t) {
        if (t.bands[band] && index < t.bands[band]->elements.size())
            t.bands[band]->elements.removeAt(index);
    });
    select(band, -1);
}

// Fills a report with made-up data for preview and print: every variable with its sample value,
// and each dataset with fields with two sample rows.
void TF_ReportDesign::fillSample(Report &report) const
{
    const ReportFields f = reportFields(m_file);
    for (const QString &v : f.variables)
        report.setVariable(v, sampleValue(v));
    for (int n = 0; n < 3; ++n) {
        const ReportDatasetFields &d = f.datasets[n];
        if (d.fields.isEmpty())
            continue;
        ReportDataset data;
        data.fields = d.fields;
        for (int row = 0; row < 2; ++row) {
            QStringList values;
            for (const QString &field : d.fields)
                values << sampleFieldValue(field, row);
            data.rows << values;
        }
        report.setDataset(n + 1, data);
    }
}

// Preview and print use the template as it is on screen, saved or not.
void TF_ReportDesign::PreviewButtonClick()
{
    if (m_file.isEmpty())
        return;
    Report r;
    r.setTemplate(m_t, m_file);
    fillSample(r);
    r.preview(this);
}

void TF_ReportDesign::PrintButtonClick()
{
    if (m_file.isEmpty())
        return;
    Report r;
    r.setTemplate(m_t, m_file);
    fillSample(r);
    // Print errors are shown to the operator instead of leaving the window.
    try {
        r.print(this);
    } catch (const ReportError &e) {
        ui::message(e.text(), ui::InfoCaption, ui::Icon::Warning, this);
    }
}

bool TF_ReportDesign::SaveButtonClick()
{
    if (m_file.isEmpty()) // nothing opened yet
        return false;
    // What is written must read back as the template shown, or nothing is written.
    const QByteArray xml = writeReportTemplate(m_t);
    const auto back = parseReportTemplate(xml);
    if (!back || !(*back == m_t)) {
        ui::message(QStringLiteral("报表模板不能保存：纸张宽度要大于0，纸张、区域和元素的尺寸和位置要在0到10000毫米之间。"),
                    ui::HintCaption, ui::Icon::Warning, this);
        return false;
    }
    const QString path = findReportFile(m_file);
    // The folder is created if it does not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    // Written beside the file and renamed over it: a crash never leaves half a template.
    QSaveFile out(path);
    // A short write or a failed commit leaves the old file in place and the template still marked
    // as modified.
    if (!out.open(QIODevice::WriteOnly) || out.write(xml) != xml.size() || !out.commit()) {
        ui::message(QStringLiteral("文件不能写入：") + m_file, ui::InfoCaption, ui::Icon::Warning, this);
        return false;
    }
    // Both marks are cleared, so a template started from the default stops counting as modified
    // once written.
    m_unwritten = false;
    m_undo->setClean();
    ui::message(QStringLiteral("保存成功！"), ui::InfoCaption, ui::Icon::Information, this);
    return true;
}

// Returns true when the caller may go on: nothing changed, the operator chose not to save, or the
// save succeeded.
bool TF_ReportDesign::confirmDiscard(const QString &question)
{
    if (!isModified())
        return true;
    switch (ui::askSave(question, ui::HintCaption, this)) {
    case ui::SaveChoice::Save:
        return SaveButtonClick(); // a refused save keeps the designer open
    case ui::SaveChoice::Discard:
        return true;
    case ui::SaveChoice::Cancel:
        break;
    }
    return false;
}

// A failed open leaves the old template in the window; the template combo is set back to it
// without a signal.
void TF_ReportDesign::OpenButtonClick()
{
    const QString file = ui->TemplateCombo->currentData().toString();
    if (file.isEmpty())
        return;
    if (!confirmDiscard(QStringLiteral("报表模板已修改，打开其他报表前是否保存？")))
        return;
    if (!openTemplate(file)) {
        const QSignalBlocker b(ui->TemplateCombo);
        ui->TemplateCombo->setCurrentIndex(ui->TemplateCombo->findData(m_file));
    }
}

// The close button, Escape and closing the window all come through here, so none of them loses
// unsaved edits without asking.
void TF_ReportDesign::reject()
{
    if (!confirmDiscard(QStringLiteral("报表模板已修改，关闭前是否保存？")))
        return;
    QDialog::reject();
}

} // namespace kv::widgets
