#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Every template the program prints from, by the name the shop knows it, with what its
// writer fills in: the designer offers exactly these, so no template names a value that
// nothing sets.
namespace kv::widgets {

struct ReportTemplateEntry {
    QString file;    // "report/Card0.rmf"
    QString caption; // "储值卡交费小票（76毫米小票）"
};

struct ReportDatasetFields {
    QString caption; // "服务", empty for a dataset the writer does not fill
    QStringList fields;
};

struct ReportFields {
    QStringList variables;
    ReportDatasetFields datasets[3];
};

// The 18 receipt templates (six kinds, layouts 0 to 2), then the shift and the overall
// statistics templates.
QList<ReportTemplateEntry> reportTemplates();
// The Chinese name of report/<Name>.rmf; the file name itself for one not listed.
QString reportCaption(const QString &file);
// What the writers of report/<Name>.rmf set; nothing for a file not listed.
ReportFields reportFields(const QString &file);
// A field's name on screen ("金额" for zje); the field itself when it has none.
QString fieldCaption(const QString &field);
// Whether a field holds numbers (so that it can be summed).
bool isNumberField(const QString &field);
// A value of the variable for a sample print.
QString sampleValue(const QString &variable);
// A value of the field in sample row 0 or 1.
QString sampleFieldValue(const QString &field, int row);

} // namespace kv::widgets
