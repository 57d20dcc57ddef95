#include "widgets/Report.h"
#include "util/AppPaths.h"
#include "util/Dialogs.h"
#include "util/Money.h"
#include "util/RawPrinter.h"
#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <QXmlStreamWriter>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <numeric>
#include <QPdfWriter>
#include <QGuiApplication>
#include <QAction>
#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamReader>
#include <optional>

namespace kv::widgets {

namespace {

constexpr char Missing[] = "报表模板文件不存在：";
constexpr char Unreadable[] = "报表模板文件格式不能识别：";

double number(const QXmlStreamAttributes &a, const char *name, double def, bool *ok)
{
    const QStringView v = a.value(QLatin1String(name));
    if (v.isEmpty())
        return def;
    bool good = false;
    const double d = v.toDouble(&good);
    if (!good || !(d >= 0 && d <= ReportTemplate::Limit)) // NaN too
        *ok = false;
    return good ? d : def;
}

bool flag(const QXmlStreamAttributes &a, const char *name)
{
    const QStringView v = a.value(QLatin1String(name));
    return v == u"1" || v == u"true";
}

int alignment(QStringView v)
{
    int h = Qt::AlignLeft;
    if (v == u"center")
        h = Qt::AlignHCenter;
    else if (v == u"right")
        h = Qt::AlignRight;
    return h | Qt::AlignVCenter;
}

// Largest template file read; ours are a few kilobytes.
constexpr qint64 MaxTemplateBytes = 1024 * 1024;

// Within the size, and without a document type: ours never has one, and its entities are
// how a small file expands past any size.
bool plainTemplateText(const QByteArray &xml)
{
    if (xml.size() > MaxTemplateBytes)
        return false;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.tokenType() == QXmlStreamReader::DTD)
            return false;
        if (r.isStartElement())
            return true;
    }
    return false;
}

// Reads the template; nullopt when the text is not a template of ours.
std::optional<ReportTemplate> parse(const QByteArray &xml)
{
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement() || r.name() != u"kvreport")
        return std::nullopt;
    ReportTemplate t;
    bool ok = true;
    while (r.readNextStartElement()) {
        const QStringView tag = r.name();
        const QXmlStreamAttributes a = r.attributes();
        if (tag == u"page") {
            t.width = number(a, "width", t.width, &ok);
            t.height = number(a, "height", t.height, &ok);
            t.margin = number(a, "margin", t.margin, &ok);
            t.printer = a.value(QLatin1String("printer")).toString();
            r.skipCurrentElement();
            continue;
        }
        int slot = -1;
        if (tag == u"title")
            slot = ReportTemplate::Title;
        else if (tag == u"summary")
            slot = ReportTemplate::Summary;
        else if (tag == u"header" || tag == u"detail" || tag == u"footer") {
            const int n = a.value(QLatin1String("dataset")).toInt();
            if (n < 1 || n > 3)
                return std::nullopt;
            slot = ReportTemplate::bandIndex(n, tag == u"header" ? 0 : tag == u"detail" ? 1 : 2);
        } else
            return std::nullopt;
        ReportBand band;
        band.height = number(a, "height", 0, &ok);
        while (r.readNextStartElement()) {
            const QXmlStreamAttributes ea = r.attributes();
            ReportElement e;
            if (r.name() == u"text") {
                e.kind = ReportElement::Text;
                e.x = number(ea, "x", 0, &ok);
                e.y = number(ea, "y", 0, &ok);
                e.w = number(ea, "w", t.width, &ok);
                e.h = number(ea, "h", 4, &ok);
                e.size = number(ea, "size", 9, &ok);
                e.bold = flag(ea, "bold");
                e.align = alignment(ea.value(QLatin1String("align")));
                e.family = ea.value(QLatin1String("font")).toString();
                const bool marked = ea.hasAttribute(QLatin1String("wrap"));
                const bool wrap = flag(ea, "wrap");
                e.text = r.readElementText(QXmlStreamReader::SkipChildElements);
                e.wrap = marked ? wrap : wrapsByDefault(e.text);
            } else if (r.name() == u"line") {
                e.kind = ReportElement::Line;
                e.x = number(ea, "x1", 0, &ok);
                e.y = number(ea, "y1", 0, &ok);
                e.x2 = number(ea, "x2", 0, &ok);
                e.y2 = number(ea, "y2", 0, &ok);
                r.skipCurrentElement();
            } else if (r.name() == u"box") {
                e.kind = ReportElement::Box;
                e.x = number(ea, "x", 0, &ok);
                e.y = number(ea, "y", 0, &ok);
                e.w = number(ea, "w", 0, &ok);
                e.h = number(ea, "h", 0, &ok);
                r.skipCurrentElement();
            } else
                return std::nullopt;
            band.elements << e;
        }
        t.bands[slot] = band;
    }
    if (r.hasError() || !ok || t.width <= 0)
        return std::nullopt;
    return t;
}

// The shortest text that reads back as the same number.
QString numberText(double d)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// Number attributes of the open element, in the order given.
void writeNumbers(QXmlStreamWriter &w, std::initializer_list<std::pair<const char *, double>> numbers)
{
    for (const auto &[attribute, value] : numbers)
        w.writeAttribute(QLatin1String(attribute), numberText(value));
}

// Applies a number format: "0", "0.0" … "0.0000" fix the decimals; anything else leaves the text.
QString formatted(const QString &value, const QString &format)
{
    if (format.isEmpty())
        return value;
    static const QStringList fixed{QStringLiteral("0"), QStringLiteral("0.0"), QStringLiteral("0.00"),
                                   QStringLiteral("0.000"), QStringLiteral("0.0000")};
    const int decimals = fixed.indexOf(format);
    if (decimals < 0)
        return value;
    const auto m = Money::parse(value);
    return m ? m->toString(decimals) : value;
}

struct Expander {
    const QMap<QString, QString> &vars;
    const ReportDataset *data;
    int row[3] = {-1, -1, -1};

    QString field(int n, const QString &name) const
    {
        const ReportDataset &d = data[n];
        const int r = row[n];
        const int c = d.fieldIndex(name);
        if (r < 0 || r >= d.rows.size() || c < 0)
            return QString();
        return d.rows[r].value(c);
    }

    // "1.zje" → dataset 0, "zje"; false when the text is not of that form.
    static bool datasetRef(const QString &s, int *n, QString *name)
    {
        if (s.size() < 3 || s[1] != u'.' || s[0] < u'1' || s[0] > u'3')
            return false;
        *n = s[0].unicode() - '1';
        *name = s.mid(2);
        return true;
    }

    QString token(QString inner) const
    {
        QString format;
        const qsizetype bar = inner.lastIndexOf(u'|');
        if (bar >= 0) {
            format = inner.mid(bar + 1).trimmed();
            inner = inner.left(bar);
        }
        inner = inner.trimmed();
        int n = 0;
        QString name;
        if (inner.startsWith(QLatin1String("sum:")) && datasetRef(inner.mid(4), &n, &name)) {
            const ReportDataset &d = data[n];
            const int c = d.fieldIndex(name);
            Money total;
            for (const QStringList &r : d.rows)
                total += Money::fromText(r.value(c));
            return formatted(total.toString(), format);
        }
        if (inner.startsWith(QLatin1String("count:"))) {
            const int k = inner.mid(6).toInt();
            return k >= 1 && k <= 3 ? QString::number(data[k - 1].rows.size()) : QString();
        }
        if (datasetRef(inner, &n, &name))
            return formatted(field(n, name), format);
        return formatted(vars.value(inner), format);
    }

    // Tokens are replaced by their values; the values themselves are never read again.
    QString expand(const QString &text) const
    {
        QString out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if ((c == u'{' || c == u'}') && i + 1 < text.size() && text[i + 1] == c) {
                out += c;
                ++i;
                continue;
            }
            if (c == u'{') {
                const qsizetype end = text.indexOf(u'}', i + 1);
                if (end > i) {
                    out += token(text.mid(i + 1, end - i - 1));
                    i = end;
                    continue;
                }
            }
            out += c;
        }
        return out;
    }
};

// Where the text measures itself: a fixed resolution, so a layout never depends on the screen.
constexpr double MeasureDpi = 600;
QPaintDevice *measureDevice()
{
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(int(MeasureDpi / 0.0254));
        i.setDotsPerMeterY(int(MeasureDpi / 0.0254));
        return i;
    }();
    return &img;
}

QFont reportFont(const QString &family, double size, bool bold)
{
    QFont f(family.isEmpty() ? QStringLiteral("Noto Sans CJK SC") : family);
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

// Room left on both sides of a text, so neighbouring columns stay apart.
constexpr double TextPad = 0.5;

// Whether a line starting at pos would cut a number in two ("1288" | "0.00").
bool insideNumber(const QString &text, int pos)
{
    if (pos <= 0 || pos >= text.size())
        return false;
    const QChar before = text[pos - 1], after = text[pos];
    auto part = [](QChar c) { return c.isDigit() || c == u'.' || c == u','; };
    return part(before) && part(after) && (before.isDigit() || after.isDigit());
}

// The lines a wrapped text breaks into within its width (at words where it can, anywhere
// where a word is longer than the width); lineHeight in mm.
QStringList wrapText(const ReportElement &e, const QString &text, double *lineHeight)
{
    const double k = MeasureDpi / 25.4;
    const QFont font = reportFont(e.family, e.size, e.bold);
    QPaintDevice *dev = measureDevice();
    const QFontMetricsF fm(font, dev);
    *lineHeight = fm.lineSpacing() / k;
    QString flat = text;
    flat.replace(u'\n', QChar::LineSeparator);
    QTextLayout tl(flat, font, dev);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    tl.setTextOption(opt);
    const double width = std::max(1.0, (e.w - 2 * TextPad) * k);
    // Where each line starts; a break inside a number is taken back, so that a figure wider
    // than the box stays whole on one line.
    QList<int> starts;
    tl.beginLayout();
    for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
        line.setLineWidth(width);
        const int start = line.textStart();
        if (starts.isEmpty() || !insideNumber(flat, start))
            starts << start;
    }
    tl.endLayout();
    QStringList lines;
    for (int i = 0; i < starts.size(); ++i) {
        const int end = i + 1 < starts.size() ? starts[i + 1] : int(flat.size());
        QString part = flat.mid(starts[i], end - starts[i]);
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
            part.chop(1);
        lines << part;
    }
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

// Whether the text holds a figure: an amount, a count, a card or phone number.
bool holdsDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

double widthOf(const QString &text, const QString &family, double size, bool bold)
{
    const QFontMetricsF fm(reportFont(family, size, bold), measureDevice());
    return fm.horizontalAdvance(text) / (MeasureDpi / 25.4);
}

// The size at which a one-line figure fits its box, no smaller than SmallestFigureSize;
// *whole when it does not fit even then.
double fittedSize(const ReportElement &e, const QString &text, bool *whole)
{
    *whole = false;
    const double room = e.w - 2 * TextPad;
    const double natural = widthOf(text, e.family, e.size, e.bold);
    if (natural <= room || !holdsDigit(text))
        return e.size;
    if (e.size <= SmallestFigureSize) {
        *whole = true;
        return e.size;
    }
    // The width follows the size nearly in proportion: start there, then settle on the
    // largest tenth of a point that fits.
    const int lo = int(std::ceil(SmallestFigureSize * 10)), hi = int(std::floor(e.size * 10));
    auto fits = [&](int tenths) { return widthOf(text, e.family, tenths / 10.0, e.bold) <= room; };
    int tenths = std::clamp(int(std::floor(e.size * room / natural * 10)), lo, hi);
    while (tenths > lo && !fits(tenths))
        --tenths;
    while (tenths < hi && fits(tenths + 1))
        ++tenths;
    *whole = !fits(tenths);
    return tenths / 10.0;
}

// A whole text that is one number: an amount or a count.
bool isNumberText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?\\d+(\\.\\d+)?\\s*$"));
    return number.match(text).hasMatch();
}

struct Layout {
    const ReportTemplate &t;
    QList<ReportPage> pages;
    double y = 0;
    const ReportBand *title = nullptr;    // starts every sheet the report runs onto, marked "（续）"
    const ReportBand *headings = nullptr; // repeated at the top of a sheet the rows run onto
    bool repeating = false;               // placing the title and headings of a new sheet

    void newPage()
    {
        ReportPage p;
        p.width = t.width;
        p.height = t.height;
        pages << p;
        y = t.margin;
    }

    // continued: the band is the title of a sheet the report runs onto; its first text
    // says so.
    void place(const ReportBand &band, const Expander &ex, bool continued = false)
    {
        if (pages.isEmpty())
            newPage();
        // Wrapped texts first: how much each grows pushes down what lies below it.
        struct Laid {
            QString text;
            QStringList lines;
            double lineHeight = 0, grow = 0, size = 0;
            bool whole = false;
        };
        QList<Laid> laid(band.elements.size());
        bool marked = !continued;
        for (int i = 0; i < band.elements.size(); ++i) {
            const ReportElement &e = band.elements[i];
            if (e.kind != ReportElement::Text)
                continue;
            Laid &l = laid[i];
            l.text = ex.expand(e.text);
            if (!std::exchange(marked, true))
                l.text += QStringLiteral("（续）");
            l.size = e.size;
            // An amount or a count is never broken across lines: "1288.0" over "0" reads wrong.
            if (e.wrap && !isNumberText(l.text)) {
                l.lines = wrapText(e, l.text, &l.lineHeight);
                if (l.lines.size() > 1)
                    l.grow = std::max(0.0, l.lines.size() * l.lineHeight - e.h);
                else
                    l.lines.clear();
            }
            // One line: a figure never loses a digit at its box's edge.
            if (l.lines.isEmpty())
                l.size = fittedSize(e, l.text, &l.whole);
        }
        // How far each element moves down: the growth of every text above it in its column,
        // summed down the chain of texts stacked one under another.
        QList<double> moved(band.elements.size(), 0.0);
        QList<int> order(band.elements.size());
        std::iota(order.begin(), order.end(), 0);
        auto top = [&](int i) {
            const ReportElement &e = band.elements[i];
            return e.kind == ReportElement::Line ? std::min(e.y, e.y2) : e.y;
        };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return top(a) < top(b); });
        double grow = 0;
        for (int i : order) {
            for (int o = 0; o < band.elements.size(); ++o) {
                const ReportElement &above = band.elements[o];
                if (o != i && laid[o].grow > 0 && above.y + above.h <= top(i) + 1e-6)
                    moved[i] = std::max(moved[i], moved[o] + laid[o].grow);
            }
            grow = std::max(grow, moved[i] + laid[i].grow);
        }
        const double height = band.height + grow;
        if (t.height > 0 && !repeating && y > t.margin && y + height > t.height - t.margin) {
            newPage();
            // A sheet of its own is told from the first by its title, with the member, and
            // lines go on under their column headings.
            repeating = true;
            if (title && title != &band)
                place(*title, ex, true);
            if (headings && headings != &band)
                place(*headings, ex);
            repeating = false;
        }
        ReportPage &p = pages.last();
        const double x0 = t.margin;
        for (int i = 0; i < band.elements.size(); ++i) {
            const ReportElement &e = band.elements[i];
            switch (e.kind) {
            case ReportElement::Text: {
                const Laid &l = laid[i];
                const double top = y + e.y + moved[i];
                p.texts << ReportText{QRectF(x0 + e.x, top, e.w, e.h + l.grow), l.text, l.size, e.bold, e.align,
                                      e.family, l.lines, l.lineHeight, l.whole};
                break;
            }
            case ReportElement::Line: {
                const double s1 = moved[i];
                p.lines << ReportLine{QPointF(x0 + e.x, y + e.y + s1), QPointF(x0 + e.x2, y + e.y2 + s1)};
                break;
            }
            case ReportElement::Box:
                p.boxes << QRectF(x0 + e.x, y + e.y + moved[i], e.w, e.h);
                break;
            }
        }
        y += height;
    }
};

struct SeamState {
    bool on = false;
    QString folder;
    QList<reportseam::Run> runs;
};
SeamState &seamState()
{
    static SeamState s;
    return s;
}

void record(const QString &name, bool preview, const QString &printer, const QList<ReportPage> &pages,
            const QMap<QString, QString> &vars, const Report &report)
{
    SeamState &s = seamState();
    s.runs << reportseam::Run{name, preview, printer, pages, vars};
    if (!s.folder.isEmpty())
        report.toPdf(QDir(s.folder).filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".pdf")));
}

} // namespace

int ReportDataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ReportDataset ReportDataset::fromQuery(QSqlQuery &query)
{
    ReportDataset d;
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i)
        d.fields << rec.fieldName(i);
    if (query.isActive() && query.isSelect()) {
        query.seek(QSql::BeforeFirstRow);
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < rec.count(); ++i) {
                const QVariant v = query.value(i);
                if (v.typeId() == QMetaType::Double) // a query without high precision
                    row << Money::fromText(QString::number(v.toDouble(), 'f', 4)).toString();
                else if (rec.field(i).metaType().id() == QMetaType::Double)
                    row << Money::fromVariant(v).toString();
                else
                    row << v.toString();
            }
            d.rows << row;
        }
    }
    return d;
}

QStringList ReportPage::textList() const
{
    QStringList out;
    for (const ReportText &t : texts)
        out << t.text;
    return out;
}

bool wrapsByDefault(const QString &text)
{
    for (qsizetype i = text.indexOf(u'{'); i >= 0; i = text.indexOf(u'{', i + 1)) {
        if (i + 1 < text.size() && text[i + 1] == u'{') { // an escaped brace
            ++i;
            continue;
        }
        const QStringView rest = QStringView(text).mid(i + 1).trimmed();
        if (rest.size() >= 2 && rest[0] >= u'1' && rest[0] <= u'3' && rest[1] == u'.')
            return true;
        if (rest.startsWith(u"备注"))
            return true;
    }
    return false;
}

std::optional<ReportTemplate> parseReportTemplate(const QByteArray &xml) { return parse(xml); }

QByteArray writeReportTemplate(const ReportTemplate &t)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("kvreport"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    w.writeEmptyElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("width"), numberText(t.width));
    w.writeAttribute(QStringLiteral("height"), numberText(t.height));
    w.writeAttribute(QStringLiteral("margin"), numberText(t.margin));
    w.writeAttribute(QStringLiteral("printer"), t.printer);
    static const char *const parts[] = {"header", "detail", "footer"};
    for (int b = 0; b < ReportTemplate::BandCount; ++b) {
        if (!t.bands[b])
            continue;
        const ReportBand &band = *t.bands[b];
        if (b == ReportTemplate::Title || b == ReportTemplate::Summary) {
            w.writeStartElement(b == ReportTemplate::Title ? QStringLiteral("title") : QStringLiteral("summary"));
        } else {
            w.writeStartElement(QLatin1String(parts[(b - 1) % 3]));
            w.writeAttribute(QStringLiteral("dataset"), QString::number((b - 1) / 3 + 1));
        }
        w.writeAttribute(QStringLiteral("height"), numberText(band.height));
        for (const ReportElement &e : band.elements) {
            switch (e.kind) {
            case ReportElement::Text: {
                w.writeStartElement(QStringLiteral("text"));
                writeNumbers(w, {{"x", e.x}, {"y", e.y}, {"w", e.w}, {"h", e.h}, {"size", e.size}});
                if (e.align & Qt::AlignHCenter)
                    w.writeAttribute(QStringLiteral("align"), QStringLiteral("center"));
                else if (e.align & Qt::AlignRight)
                    w.writeAttribute(QStringLiteral("align"), QStringLiteral("right"));
                if (e.bold)
                    w.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
                if (!e.family.isEmpty())
                    w.writeAttribute(QStringLiteral("font"), e.family);
                // Marked only where it differs from what the text would do unmarked.
                if (e.wrap != wrapsByDefault(e.text))
                    w.writeAttribute(QStringLiteral("wrap"), e.wrap ? QStringLiteral("true") : QStringLiteral("false"));
                w.writeCharacters(e.text);
                w.writeEndElement();
                break;
            }
            case ReportElement::Line:
                w.writeEmptyElement(QStringLiteral("line"));
                writeNumbers(w, {{"x1", e.x}, {"y1", e.y}, {"x2", e.x2}, {"y2", e.y2}});
                break;
            case ReportElement::Box:
                w.writeEmptyElement(QStringLiteral("box"));
                writeNumbers(w, {{"x", e.x}, {"y", e.y}, {"w", e.w}, {"h", e.h}});
                break;
            }
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray shippedReportTemplate(const QString &relativePath)
{
    QFile f(QStringLiteral(":/report/") + QFileInfo(relativePath).fileName());
    if (!f.open(QIODevice::ReadOnly)) {
        // The shipped names keep their case; a request may not.
        const QDir dir(QStringLiteral(":/report"));
        for (const QString &e : dir.entryList(QDir::Files))
            if (e.compare(QFileInfo(relativePath).fileName(), Qt::CaseInsensitive) == 0) {
                f.setFileName(dir.filePath(e));
                break;
            }
        if (!f.isOpen() && !f.open(QIODevice::ReadOnly))
            return QByteArray();
    }
    return f.readAll();
}

QString findReportFile(const QString &relativePath)
{
    // Walk the path one part at a time, each part matched without regard to case.
    QString dir = paths::programDir();
    const QStringList parts = QDir::fromNativeSeparators(relativePath).split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString exact = QDir(dir).filePath(part);
        if (QFileInfo::exists(exact)) {
            dir = exact;
            continue;
        }
        QString found;
        const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &e : entries)
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                found = QDir(dir).filePath(e);
                break;
            }
        if (found.isEmpty())
            return QDir(paths::programDir()).filePath(relativePath);
        dir = found;
    }
    return dir;
}

Report::Report() = default;
Report::~Report() = default;

void Report::load(const QString &relativePath)
{
    const QString path = findReportFile(relativePath);
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        throw ReportError(QString::fromUtf8(Missing) + relativePath);
    // One byte past the cap is enough to refuse it.
    loadFromText(f.read(MaxTemplateBytes + 1), relativePath);
}

void Report::loadFromText(const QByteArray &xml, const QString &name)
{
    auto t = plainTemplateText(xml) ? parse(xml) : std::nullopt;
    if (!t) {
        qWarning().noquote() << "template" << name << "of" << xml.size()
                             << "bytes refused: not one of ours (at most" << MaxTemplateBytes
                             << "bytes, no document type, numbers 0 to 10000)";
        throw ReportError(QString::fromUtf8(Unreadable) + name);
    }
    m_t = std::make_unique<ReportTemplate>(*t);
    m_name = name;
    m_vars.clear();
    for (ReportDataset &d : m_data)
        d = ReportDataset();
}

void Report::setTemplate(const ReportTemplate &t, const QString &name)
{
    m_t = std::make_unique<ReportTemplate>(t);
    m_name = name;
}

void Report::setVariable(const QString &name, const QString &value) { m_vars[name] = value; }

void Report::setDataset(int number, const ReportDataset &data)
{
    Q_ASSERT(number >= 1 && number <= 3);
    m_data[number - 1] = data;
}

QString Report::printerName() const { return m_t ? m_t->printer : QString(); }
double Report::pageWidth() const { return m_t ? m_t->width : 0; }
double Report::pageHeight() const { return m_t ? m_t->height : 0; }

QList<ReportPage> Report::pages() const
{
    Q_ASSERT(m_t);
    const ReportTemplate &t = *m_t;
    Layout lay{t, {}, 0};
    lay.newPage();
    Expander ex{m_vars, m_data};
    if (t.bands[ReportTemplate::Title]) {
        lay.place(*t.bands[ReportTemplate::Title], ex);
        lay.title = &*t.bands[ReportTemplate::Title];
    }
    for (int n = 0; n < 3; ++n) {
        const ReportDataset &d = m_data[n];
        // A dataset without rows prints none of its bands.
        if (d.rows.isEmpty())
            continue;
        ex.row[n] = 0;
        const auto &header = t.bands[ReportTemplate::bandIndex(n + 1, 0)];
        const auto &detail = t.bands[ReportTemplate::bandIndex(n + 1, 1)];
        const auto &footer = t.bands[ReportTemplate::bandIndex(n + 1, 2)];
        if (header)
            lay.place(*header, ex);
        // Lines that run onto the next sheet go on under their column headings again.
        lay.headings = header ? &*header : nullptr;
        if (detail)
            for (int r = 0; r < d.rows.size(); ++r) {
                ex.row[n] = r;
                lay.place(*detail, ex);
            }
        lay.headings = nullptr;
        ex.row[n] = int(d.rows.size()) - 1;
        if (footer)
            lay.place(*footer, ex);
    }
    if (t.bands[ReportTemplate::Summary])
        lay.place(*t.bands[ReportTemplate::Summary], ex);
    if (t.height <= 0) // a roll is as long as what it holds
        lay.pages.last().height = lay.y + t.margin;
    return lay.pages;
}

namespace {
QPageSize pageSizeOf(const ReportPage &p)
{
    return QPageSize(QSizeF(p.width, std::max(p.height, 10.0)), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

void paintPages(QPagedPaintDevice &device, const QList<ReportPage> &pages)
{
    if (pages.isEmpty())
        return;
    const auto pageSize = pageSizeOf;
    // Drawn from the paper's edge: in its default mode a printer puts the origin at its
    // driver's printable area, moving everything by the driver's margins.
    if (auto *printer = dynamic_cast<QPrinter *>(&device))
        printer->setFullPage(true);
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    device.setPageSize(pageSize(pages.first()));
    QPainter p(&device);
    for (int i = 0; i < pages.size(); ++i) {
        const ReportPage &page = pages[i];
        if (i > 0) {
            device.setPageSize(pageSize(page));
            device.newPage();
        }
        const double k = device.logicalDpiX() / 25.4;
        auto pt = [k](QPointF mm) { return mm * k; };
        auto rect = [k](const QRectF &mm) { return QRectF(mm.topLeft() * k, mm.size() * k); };
        p.setPen(QPen(Qt::black, std::max(1.0, 0.2 * k)));
        for (const ReportLine &l : page.lines)
            p.drawLine(pt(l.from), pt(l.to));
        for (const QRectF &b : page.boxes)
            p.drawRect(rect(b));
        for (const ReportText &t : page.texts) {
            p.setFont(reportFont(t.family, t.size, t.bold));
            const QRectF box = rect(t.rect).adjusted(TextPad * k, 0, -TextPad * k, 0);
            if (t.lines.isEmpty()) {
                // One line, cut at its box; a figure that does not fit even at its smallest
                // size is drawn whole past it.
                p.save();
                if (!t.whole)
                    p.setClipRect(box, Qt::IntersectClip);
                p.drawText(box, t.align | Qt::TextSingleLine | (t.whole ? Qt::TextDontClip : 0), t.text);
                p.restore();
                continue;
            }
            const int horizontal = t.align & Qt::AlignHorizontal_Mask;
            for (int i = 0; i < t.lines.size(); ++i) {
                const QRectF line(box.left(), box.top() + i * t.lineHeight * k, box.width(), t.lineHeight * k);
                p.drawText(line, horizontal | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, t.lines[i]);
            }
        }
    }
}
} // namespace

void Report::paint(QPagedPaintDevice &device) const { paintPages(device, pages()); }

void Report::print(QWidget *parent)
{
    Q_ASSERT(m_t);
    QString printer = m_t->printer;
    // A queue that is not there would silently become the default queue: refuse it.
    if (!printer.isEmpty() && !QPrinterInfo::availablePrinterNames().contains(printer))
        throw ReportError(QStringLiteral("打印机不能使用：") + printer);
    if (printer.isEmpty())
        printer = QPrinterInfo::defaultPrinterName();
    printTo(printer, 1, parent);
}

void Report::printTo(const QString &printer, int copies, QWidget *parent) const
{
    if (seamState().on) {
        record(m_name, false, printer, pages(), m_vars, *this);
        return;
    }
    if (printer.isEmpty())
        throw ReportError(QStringLiteral("没有找到打印机，不能打印：") + m_name);
    // Rendered here and handed to the scheduler as a PDF job, as the raw receipts are: the
    // queue is checked first and the job followed, so a receipt that does not print is told
    // (and cancelled) rather than counted printed.
    const QList<ReportPage> laid = pages();
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QFileInfo(m_name).completeBaseName());
        paintPages(writer, laid);
    }
    // The paper the job is on, so the driver neither centres it on its own default paper
    // nor scales it: a size the driver knows by name, else one of the job's own.
    const QSizeF size = laid.isEmpty() ? QSizeF(m_t->width, m_t->height) : pageSizeOf(laid.first()).size(QPageSize::Millimeter);
    const QPageSize::PageSizeId id = QPageSize::id(size, QPageSize::Millimeter, QPageSize::ExactMatch);
    const QByteArray paper = id != QPageSize::Custom ? QPageSize::key(id).toLatin1()
                                                      : QStringLiteral("Custom.%1x%2mm").arg(size.width()).arg(size.height()).toLatin1();
    const raw::PrintOutcome sent = raw::printPdf(printer, pdf, QFileInfo(m_name).completeBaseName(),
                                                 ui::laterMessage(parent, ui::InfoCaption, ui::Icon::Warning),
                                                 {{"PageSize", paper}, {"copies", QByteArray::number(std::max(1, copies))}});
    if (!sent)
        throw ReportError(sent.refusal.isEmpty() ? QStringLiteral("打印机不能使用：") + printer : sent.refusal);
}

void Report::preview(QWidget *parent)
{
    Q_ASSERT(m_t);
    if (seamState().on)
        record(m_name, true, m_t->printer, pages(), m_vars, *this);
    QPrinter dev(QPrinter::HighResolution);
    if (!m_t->printer.isEmpty())
        dev.setPrinterName(m_t->printer);
    QPrintPreviewDialog dlg(&dev, parent);
    dlg.setObjectName(QStringLiteral("PrintPreview"));
    dlg.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [this](QPrinter *pr) { paint(*pr); });
    // Printing from the preview goes the way "print" goes (the queue checked, the job
    // followed), on the printer and copies the operator picks.
    for (QAction *a : dlg.findChildren<QAction *>())
        if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print")) {
            QObject::disconnect(a, &QAction::triggered, &dlg, nullptr);
            QObject::connect(a, &QAction::triggered, &dlg, [this, &dlg, &dev, parent] {
                QPrintDialog choose(&dev, &dlg);
                choose.setObjectName(QStringLiteral("PrintDialog"));
                if (ui::execModal(&choose) != QDialog::Accepted)
                    return;
                try {
                    printTo(dev.printerName(), dev.copyCount(), parent);
                    dlg.accept();
                } catch (const ReportError &e) {
                    ui::message(e.text(), ui::InfoCaption, ui::Icon::Information, &dlg);
                }
            });
        }
    // Most of the screen, the page as wide as the window: a roll would otherwise open as a
    // strip at a few per cent.
    if (auto *view = dlg.findChild<QPrintPreviewWidget *>())
        view->setZoomMode(QPrintPreviewWidget::FitToWidth);
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        dlg.resize(room.width() * 9 / 10, room.height() * 9 / 10);
    }
    ui::execModal(&dlg);
}

void Report::toPdf(const QString &path) const
{
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    pdf.setTitle(QFileInfo(m_name).completeBaseName());
    paint(pdf);
    if (!QFileInfo(path).isFile())
        throw ReportError(QStringLiteral("文件不能写入：") + path);
}

namespace reportseam {
void install(const QString &pdfFolder)
{
    seamState().on = true;
    seamState().folder = pdfFolder;
    seamState().runs.clear();
}
void uninstall() { seamState() = SeamState(); }
bool installed() { return seamState().on; }
const QList<Run> &runs() { return seamState().runs; }
void clear() { seamState().runs.clear(); }
} // namespace reportseam

} // namespace kv::widgets
