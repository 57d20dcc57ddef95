#pragma once
#include <QList>
#include <QPointF>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>
#include <QtCore/qnamespace.h>

class QPagedPaintDevice;
class QSqlQuery;
class QWidget;

// Receipts and small statements printed from template files (report/<Name>.rmf, our own
// XML format, see docs/templates.md): named text variables, up to three detail datasets,
// printed straight to a printer or shown in the print preview.
namespace kv::widgets {

// A template that cannot be found or read, or a printing failure; text() is for the operator.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Detail rows of a report: field names (compared without regard to case) and the rows'
// values as the report shows them.
struct ReportDataset {
    QStringList fields;
    QList<QStringList> rows;

    int fieldIndex(const QString &name) const;
    // Every row of an executed query; numbers in their shortest decimal form.
    static ReportDataset fromQuery(QSqlQuery &query);
};

// A template as its file holds it: positions in millimetres from the band's top left
// corner inside the margin. Read and written by parseReportTemplate / writeReportTemplate.
struct ReportElement {
    enum Kind { Text, Line, Box } kind = Text;
    double x = 0, y = 0, w = 0, h = 0, x2 = 0, y2 = 0; // a line runs from (x, y) to (x2, y2)
    QString text;     // a text's words with their tokens, as written
    double size = 9;  // points
    bool bold = false;
    int align = Qt::AlignLeft | Qt::AlignVCenter;
    QString family;
    bool wrap = false; // wraps inside its width, and its band grows to hold it
    bool operator==(const ReportElement &) const = default;
};

struct ReportBand {
    double height = 0;
    QList<ReportElement> elements;
    bool operator==(const ReportBand &) const = default;
};

struct ReportTemplate {
    // Bands in the order they are laid out: the title, then header, detail and footer of
    // datasets 1, 2 and 3, then the summary.
    enum { Title = 0, Summary = 10, BandCount = 11 };
    static int bandIndex(int dataset, int part) { return 1 + 3 * (dataset - 1) + part; } // part 0 header, 1 detail, 2 footer
    static constexpr double Limit = 10000; // no size or place beyond this is read

    double width = 210, height = 297, margin = 5;
    QString printer;
    std::optional<ReportBand> bands[BandCount];
    bool operator==(const ReportTemplate &) const = default;
};

// The smallest size (points) a one-line figure shrinks to so that it fits its box.
constexpr double SmallestFigureSize = 6;

// Whether a text without its own mark wraps: one that prints a dataset field or the remark.
bool wrapsByDefault(const QString &text);
// nullopt when the text is not a template of ours or holds a value out of range.
std::optional<ReportTemplate> parseReportTemplate(const QByteArray &xml);
QByteArray writeReportTemplate(const ReportTemplate &t);
// The default of report/<Name>.rmf as the program ships it; empty when there is none.
QByteArray shippedReportTemplate(const QString &relativePath);

// What a prepared page holds, in millimetres from the page's top left corner.
struct ReportText {
    QRectF rect;
    QString text;
    double size = 9; // points
    bool bold = false;
    int align = 0; // Qt::Alignment flags
    QString family;
    // A wrapped text: its lines, each lineHeight tall from the top of rect.
    QStringList lines;
    double lineHeight = 0;
    // A one-line figure too long for its box even at the smallest size: drawn past the box
    // rather than cut.
    bool whole = false;
};
struct ReportLine {
    QPointF from, to;
};
struct ReportPage {
    double width = 0, height = 0;
    QList<ReportText> texts;
    QList<ReportLine> lines;
    QList<QRectF> boxes;
    QStringList textList() const;
};

class Report {
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // Loads report/<relative path> of the program folder, the file name found without
    // regard to case. Throws ReportError: "报表模板文件不存在：" or
    // "报表模板文件格式不能识别：" followed by the name.
    void load(const QString &relativePath);
    // Parses a template from text; name is what an error names.
    void loadFromText(const QByteArray &xml, const QString &name);
    // A template already read (the designer's); name is what the seam and errors name.
    void setTemplate(const ReportTemplate &t, const QString &name);

    // Variables are plain text: whatever they hold is printed as it is.
    void setVariable(const QString &name, const QString &value);
    QString variable(const QString &name) const { return m_vars.value(name); }
    // Dataset 1, 2 or 3.
    void setDataset(int number, const ReportDataset &data);

    QString printerName() const;
    double pageWidth() const;
    double pageHeight() const;
    // Lays the template out with the variables and datasets set now.
    QList<ReportPage> pages() const;
    void paint(QPagedPaintDevice &device) const;

    // Prints at once on the template's printer, else the default printer; a named printer
    // that is not installed is refused ("打印机不能使用："), never replaced. The job is a PDF
    // job of the print scheduler, checked and followed as a raw receipt is; a job that then
    // does not print is told over parent later. Throws ReportError.
    void print(QWidget *parent = nullptr);
    // The print preview, a modal window through the dialog seam; the operator prints from it
    // (the print dialog "PrintDialog" through the seam too), as print() does.
    void preview(QWidget *parent = nullptr);
    // The pages as a PDF file. Throws ReportError when it cannot be written.
    void toPdf(const QString &path) const;

private:
    void printTo(const QString &printer, int copies, QWidget *parent) const;

    std::unique_ptr<ReportTemplate> m_t;
    QString m_name;
    QMap<QString, QString> m_vars;
    ReportDataset m_data[3];
};

// The file that stands for report/<relative path>: found without regard to case, or the
// path as given when there is none.
QString findReportFile(const QString &relativePath);

// Test seam: with it installed, print() writes nothing to a printer; every print and
// preview is recorded, and with a folder given each run is also written there as a PDF
// file named after its template ("Card0.pdf").
namespace reportseam {
struct Run {
    QString name; // the template as loaded, "report/Card0.rmf"
    bool preview = false;
    QString printer;
    QList<ReportPage> pages;
    QMap<QString, QString> variables;
};
void install(const QString &pdfFolder = QString());
void uninstall();
bool installed();
const QList<Run> &runs();
void clear();
} // namespace reportseam

} // namespace kv::widgets
