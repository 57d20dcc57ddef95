#pragma once
#include "widgets/Report.h"
#include <QDialog>
#include <functional>
#include <memory>

class QGraphicsScene;
class QUndoStack;

namespace kv::widgets {

namespace Ui { class TF_ReportDesign; }

// "报表设计": the shop's editor of a receipt or statement template. It shows the page at its
// size in millimetres with its bands one under the other; texts, lines and boxes are moved
// and sized with the mouse, the arrow keys or their fields; every change can be undone.
// Saving writes the file only after the reader has taken what is written.
class TF_ReportDesign : public QDialog {
    Q_OBJECT
public:
    explicit TF_ReportDesign(QWidget *parent = nullptr);
    ~TF_ReportDesign() override;

    // Opens report/<Name>.rmf. A file that is missing or not readable is offered to start
    // from the program's own default; false when nothing was opened.
    bool openTemplate(const QString &relativePath);
    // Opens the template and shows the designer modally; false when nothing was opened.
    static bool design(const QString &relativePath, QWidget *parent = nullptr);

    QString templateFile() const { return m_file; }
    const ReportTemplate &reportTemplate() const { return m_t; }
    // Changes not saved yet (also a default not yet written to its file).
    bool isModified() const;
    // The element chosen now: its band and index, -1 when none.
    int currentBand() const { return m_band; }
    int currentElement() const { return m_index; }
    void select(int band, int index);
    // Pixels per millimetre the page is drawn at; setZoom(0) fits the page's width to the view.
    double zoom() const;
    void setZoom(double pixelsPerMm);

    // The report filled with sample values of every variable and two rows of each dataset.
    void fillSample(Report &report) const;

public slots:
    void OpenButtonClick();
    bool SaveButtonClick();
    void PreviewButtonClick();
    void PrintButtonClick();
    void NewTextButtonClick();
    void NewLineButtonClick();
    void NewBoxButtonClick();
    void DeleteButtonClick();
    void AddFieldButtonClick();

public:
    // Called by the page's items when a drag ends (queued: the item is rebuilt).
    void moveElement(int band, int index, const ReportElement &e);
    void setBandHeight(int band, double height);
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class DesignSnapshot;
    void setModel(const ReportTemplate &t);
    void change(const QString &what, const std::function<void(ReportTemplate &)> &edit);
    void refresh();
    void markSelection();
    void rebuildScene();
    void fillList();
    void fillFields();
    void fillFieldChoices();
    void updateAggregates();
    void applyGeometryFields();
    void applyTextFields();
    void applyPageFields();
    void applyBandCombo();
    void nudge(double dx, double dy, bool resize);
    void addElement(const ReportElement &e);
    ReportElement *current(ReportTemplate &t) const;
    bool confirmDiscard(const QString &question);
    double bandTop(int band) const;
    void applyZoom();
    static constexpr double MinZoom = 0.5, MaxZoom = 40;

    std::unique_ptr<Ui::TF_ReportDesign> ui;
    QGraphicsScene *m_scene = nullptr;
    QUndoStack *m_undo = nullptr;
    QString m_file; // "report/Consumption0.rmf"
    ReportTemplate m_t;
    bool m_unwritten = false; // started from the default: the file is not there yet
    int m_band = -1, m_index = -1;
    bool m_filling = false;
    double m_zoom = 0; // 0: the page's width fits the view
};

} // namespace kv::widgets
