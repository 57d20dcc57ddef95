#include "widgets/Report.h"
#include "util/AppPaths.h"
#include "util/Dialogs.h"
#include "util/Money.h"
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamReader>
#include <optional>

namespace kv::widgets {

struct ReportElement {
    enum Kind { Text, Line, Box } kind = Text;
    double x = 0, y = 0, w = 0, h = 0, x2 = 0, y2 = 0;
    QString text;
    double size = 9;
    bool bold = false;
    int align = Qt::AlignLeft | Qt::AlignVCenter;
    QString family;
};

struct ReportBand {
    double height = 0;
    QList<ReportElement> elements;
};

struct ReportTemplate {
    double width = 210, height = 297, margin = 5;
    QString printer;
    std::optional<ReportBand> title, summary;
    std::optional<ReportBand> header[3], detail[3], footer[3];
};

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
    if (!good || !(d >= 0 && d <= 10000)) // NaN too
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
        std::optional<ReportBand> *slot = nullptr;
        if (tag == u"title")
            slot = &t.title;
        else if (tag == u"summary")
            slot = &t.summary;
        else if (tag == u"header" || tag == u"detail" || tag == u"footer") {
            const int n = a.value(QLatin1String("dataset")).toInt();
            if (n < 1 || n > 3)
                return std::nullopt;
            slot = tag == u"header" ? &t.header[n - 1] : tag == u"detail" ? &t.detail[n - 1] : &t.footer[n - 1];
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
                e.text = r.readElementText(QXmlStreamReader::SkipChildElements);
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
        *slot = band;
    }
    if (r.hasError() || !ok || t.width <= 0)
        return std::nullopt;
    return t;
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

struct Layout {
    const ReportTemplate &t;
    QList<ReportPage> pages;
    double y = 0;

    void newPage()
    {
        ReportPage p;
        p.width = t.width;
        p.height = t.height;
        pages << p;
        y = t.margin;
    }

    void place(const ReportBand &band, const Expander &ex)
    {
        if (pages.isEmpty())
            newPage();
        if (t.height > 0 && y > t.margin && y + band.height > t.height - t.margin)
            newPage();
        ReportPage &p = pages.last();
        const double x0 = t.margin;
        for (const ReportElement &e : band.elements) {
            switch (e.kind) {
            case ReportElement::Text:
                p.texts << ReportText{QRectF(x0 + e.x, y + e.y, e.w, e.h), ex.expand(e.text), e.size, e.bold, e.align,
                                      e.family};
                break;
            case ReportElement::Line:
                p.lines << ReportLine{QPointF(x0 + e.x, y + e.y), QPointF(x0 + e.x2, y + e.y2)};
                break;
            case ReportElement::Box:
                p.boxes << QRectF(x0 + e.x, y + e.y, e.w, e.h);
                break;
            }
        }
        y += band.height;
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
    if (t.title)
        lay.place(*t.title, ex);
    for (int n = 0; n < 3; ++n) {
        const ReportDataset &d = m_data[n];
        // A dataset without rows prints none of its bands.
        if (d.rows.isEmpty())
            continue;
        ex.row[n] = 0;
        if (t.header[n])
            lay.place(*t.header[n], ex);
        if (t.detail[n])
            for (int r = 0; r < d.rows.size(); ++r) {
                ex.row[n] = r;
                lay.place(*t.detail[n], ex);
            }
        ex.row[n] = int(d.rows.size()) - 1;
        if (t.footer[n])
            lay.place(*t.footer[n], ex);
    }
    if (t.summary)
        lay.place(*t.summary, ex);
    if (t.height <= 0) // a roll is as long as what it holds
        lay.pages.last().height = lay.y + t.margin;
    return lay.pages;
}

namespace {
void paintPages(QPagedPaintDevice &device, const QList<ReportPage> &pages)
{
    if (pages.isEmpty())
        return;
    auto pageSize = [](const ReportPage &p) {
        return QPageSize(QSizeF(p.width, std::max(p.height, 10.0)), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    };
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
            QFont f(t.family.isEmpty() ? QStringLiteral("Noto Sans CJK SC") : t.family);
            f.setPointSizeF(t.size);
            f.setBold(t.bold);
            p.setFont(f);
            // A little room on both sides keeps neighbouring columns apart.
            p.drawText(rect(t.rect).adjusted(0.5 * k, 0, -0.5 * k, 0), t.align | Qt::TextSingleLine, t.text);
        }
    }
}
} // namespace

void Report::paint(QPagedPaintDevice &device) const { paintPages(device, pages()); }

void Report::print()
{
    Q_ASSERT(m_t);
    QString printer = m_t->printer;
    // A queue that is not there would silently become the default queue: refuse it.
    if (!printer.isEmpty() && !QPrinterInfo::availablePrinterNames().contains(printer))
        throw ReportError(QStringLiteral("打印机不能使用：") + printer);
    if (printer.isEmpty())
        printer = QPrinterInfo::defaultPrinterName();
    if (seamState().on) {
        record(m_name, false, printer, pages(), m_vars, *this);
        return;
    }
    if (printer.isEmpty())
        throw ReportError(QStringLiteral("没有找到打印机，不能打印：") + m_name);
    QPrinter dev(QPrinter::HighResolution);
    dev.setPrinterName(printer);
    if (!dev.isValid())
        throw ReportError(QStringLiteral("打印机不能使用：") + printer);
    dev.setDocName(QFileInfo(m_name).completeBaseName());
    paint(dev);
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
