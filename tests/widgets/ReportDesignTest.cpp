/*
 * Drives the report designer widget through its child widgets by object name, as an operator
 * would, and checks the template it holds, what it writes to disk and what the report seam records
 * when printing. The fixture turns every user message into a failure unless the test queued that
 * exact text first, and fails at teardown if a queued message was never shown. Each test first
 * opens a template by choosing its caption and clicking the open button. Its edits then go through
 * the element list, the page view's keys and mouse, and the property fields. Saves are read back
 * with the template parser, and a discard answer is queued before closing a modified designer so
 * the close question is answered.
 */
#include "widgets/TF_ReportDesign.h"
#include "ReceiptSupport.h"
#include "ReportUiTest.h"
#include "TestDb.h"
#include "util/AppPaths.h"
#include "util/Dialogs.h"
#include "util/SaveQuestion.h"
#include "widgets/Report.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using namespace kv;
using namespace kv::widgets;

namespace {

// Project-relative path of the 76 mm roll receipt template that most tests open, edit and read
// back from disk.
const QString Roll = QStringLiteral("report/Consumption0.rmf");

// Fixture with helpers that reach the designer's children by object name and send real key and
// mouse events, so each signal path runs as it does for the operator.
class ReportDesignTest : public test::ReportUiTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the strict handler and the installed templates apply on
        // top of whatever state it prepares.
        ReportUiTest::SetUp();
        // Every message must be expected here, with its text.
        ui::seam::setStrict([](const QString &complaint) { ADD_FAILURE() << complaint.toStdString(); });
        // Writes the default template files into the program folder, so each test starts from the
        // shipped layouts whatever an earlier test saved.
        test::installDefaultTemplates();
    }
    void TearDown() override
    {
        // Any message still queued here was expected but never shown, which means a save or
        // question path the test relied on did not run.
        EXPECT_EQ(ui::seam::pending(), 0);
        ReportUiTest::TearDown();
    }

    template <class T> static T *child(QWidget &w, const char *name)
    {
        // Records a failure rather than stopping the test when the name is missing; callers then
        // use the null pointer, so a renamed widget shows up as a failure plus a crash in that
        // test.
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        if (!c)
            ADD_FAILURE() << "no child " << name;
        return c;
    }
    static void click(QWidget &w, const char *name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }
    // Types into a field as the operator does: select what is there, type, Enter.
    template <class T> static void type(QWidget &w, const char *name, const QString &text)
    {
        T *f = child<T>(w, name);
        f->setFocus();
        // Ctrl+A selects the current content first, so the typed text replaces the value instead
        // of being appended to it.
        QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
        if constexpr (std::is_same_v<T, QLineEdit>)
            f->insert(text); // the test's keyboard types ASCII only
        else
            QTest::keyClicks(f, text);
        // Enter commits the edit, which is when the designer takes the value from the field.
        QTest::keyClick(f, Qt::Key_Return);
    }
    static void choose(QWidget &w, const char *name, const QString &text)
    {
        auto *c = child<QComboBox>(w, name);
        // Looks the entry up by its visible caption; a missing caption stops the helper before the
        // index is used.
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
        // setCurrentIndex alone emits only currentIndexChanged; emitting activated also reaches
        // handlers that listen for a user's choice.
        emit c->activated(i); // as the operator's pick does
    }
    // Picks the element whose list line ends with the text, by a click on the list.
    static void pick(QWidget &w, const QString &lineEnd)
    {
        auto *list = child<QListWidget>(w, "ElementList");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().endsWith(lineEnd)) {
                // Scrolling first makes the row's visual rectangle lie inside the viewport, so the
                // click lands on it even in a long list.
                list->scrollToItem(list->item(i));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                // Confirms that the click itself selected the row, since the designer reacts to
                // the list's selection.
                ASSERT_EQ(list->currentRow(), i);
                return;
            }
        FAIL() << "no element " << lineEnd.toStdString();
    }
    static void key(QWidget &w, Qt::Key k, int times = 1, Qt::KeyboardModifiers mods = {})
    {
        // Movement, deletion, zoom and undo/redo keys go to the page view, so focus is put there
        // before each key press.
        auto *view = child<QGraphicsView>(w, "PageView");
        view->setFocus();
        for (int i = 0; i < times; ++i)
            QTest::keyClick(view, k, mods);
    }
    static QByteArray bytes(const QString &relative)
    {
        QFile f(paths::programFile(relative));
        // An unreadable file gives an empty array, which later compares unequal to any real
        // content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static ReportTemplate onDisk(const QString &relative)
    {
        // An unparsable file is recorded as a failure and gives a default template, which then
        // fails the equality checks that follow.
        const auto t = parseReportTemplate(bytes(relative));
        EXPECT_TRUE(t) << relative.toStdString();
        return t ? *t : ReportTemplate();
    }
    static const ReportText *textAt(const ReportPage &p, const QString &text, double top)
    {
        // Matches both the text and its top edge within 1e-6 mm, so a line that is repeated on the
        // page is found at the expected position only.
        for (const ReportText &t : p.texts)
            if (t.text == text && std::abs(t.rect.top() - top) < 1e-6)
                return &t;
        return nullptr;
    }
    // The roll open in a shown designer of that size; its page view.
    QGraphicsView *openShownRoll(TF_ReportDesign &d, QSize size)
    {
        // Resizing before openRoll shows the window means the page view is first laid out and
        // fitted at this size.
        d.resize(size);
        openRoll(d);
        // Waits until the window is on screen, because view mapping and scroll bars only hold real
        // values once it is exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        return child<QGraphicsView>(d, "PageView");
    }
    void openRoll(TF_ReportDesign &d)
    {
        d.show();
        choose(d, "TemplateCombo", QStringLiteral("会员消费小票（76毫米小票）"));
        click(d, "OpenButton");
        // Picking the caption alone must not open anything; the open button loads the file, and a
        // freshly opened template is unmodified.
        ASSERT_EQ(d.templateFile(), Roll);
        ASSERT_FALSE(d.isModified());
    }
};

} // namespace

TEST_F(ReportDesignTest, EditsOfTheSaleRollAreSavedAndPrinted)
{
    TF_ReportDesign d;
    openRoll(d);
    // The title joins a fixed prefix with the caption of the open template.
    EXPECT_EQ(d.windowTitle(), QStringLiteral("报表设计 - 会员消费小票（76毫米小票）"));

    // Move the name line by the keyboard, change its words and size.
    pick(d, QStringLiteral("会员姓名：{会员姓名}"));
    // Each arrow press moves the element by 0.5 mm: the name line starts at y 13 and x 0, so two
    // Downs give 14 and one Right gives 0.5.
    key(d, Qt::Key_Down, 2);
    key(d, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "EditY")->value(), 14);
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "EditX")->value(), 0.5);
    type<QLineEdit>(d, "EditText", QStringLiteral("姓名：{会员姓名}"));
    type<QDoubleSpinBox>(d, "SizeSpin", QStringLiteral("12"));

    // The plate number under the title, the sum of the services' amounts in their footer.
    choose(d, "BandCombo", QStringLiteral("标题"));
    choose(d, "FieldCombo", QStringLiteral("车牌号码"));
    click(d, "AddFieldButton");
    choose(d, "BandCombo", QStringLiteral("数据集1表尾"));
    // With the aggregate and format set, the added token takes the form
    // aggregate:dataset.field|format, as the expected text below shows.
    choose(d, "FieldCombo", QStringLiteral("数据集1 服务：金额（zje）"));
    choose(d, "AggregateCombo", QStringLiteral("合计"));
    choose(d, "FormatCombo", QStringLiteral("0.00"));
    click(d, "AddFieldButton");
    EXPECT_EQ(child<QLineEdit>(d, "EditText")->text(), QStringLiteral("金额合计：{sum:1.zje|0.00}"));
    EXPECT_TRUE(d.isModified());

    // The success message is queued before the click, because the strict handler fails any message
    // that was not expected.
    ui::seam::expectMessage(QStringLiteral("保存成功！"));
    click(d, "SaveButton");
    EXPECT_FALSE(d.isModified());
    // What was saved must parse back to exactly the template held in memory.
    EXPECT_TRUE(onDisk(Roll) == d.reportTemplate());

    // The next receipt of the kind prints the new layout, filled.
    Report r;
    r.load(Roll);
    r.setVariable(QStringLiteral("会员姓名"), QStringLiteral("王五"));
    r.setVariable(QStringLiteral("车牌号码"), QStringLiteral("粤B12345"));
    // Two service rows with amounts 60 and 100, so the footer sum must read 160.00.
    r.setDataset(1, test::serviceLines({{"洗车", "30", "2", "60", "小李"}, {"打蜡", "100", "1", "100", "小王"}}));
    r.print();
    ASSERT_EQ(reportseam::runs().size(), 1);
    const ReportPage &p = reportseam::runs()[0].pages[0];
    // Positions on the printed page add the 3 mm page margin: the name line at y 14 in the title
    // prints with its top at 17, and x 0.5 gives a left edge of 3.5.
    const ReportText *name = textAt(p, QStringLiteral("姓名：王五"), 3 + 14);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->rect, QRectF(3.5, 17, 70, 5));
    EXPECT_DOUBLE_EQ(name->size, 12);
    // The title grew by the new line: 80 + 5.
    const ReportText *plate = textAt(p, QStringLiteral("车牌号码：粤B12345"), 3 + 80);
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->rect.left(), 3);
    // Title 85, header 5, two rows of 5, the footer's new line under its 7.
    EXPECT_NE(textAt(p, QStringLiteral("金额合计：160.00"), 3 + 85 + 5 + 10 + 7), nullptr);

    // The designer's own sample print and preview: every variable and two rows filled.
    reportseam::clear();
    // The print button prints directly; no dialog is involved, so the modal handler is only
    // registered after it, for the preview.
    click(d, "PrintButton");
    // The preview's dialog is answered Rejected, yet the preview run is still recorded, as the
    // count of two runs below requires.
    ui::seam::modal([](QDialog *dlg) {
        EXPECT_EQ(dlg->objectName(), QStringLiteral("PrintPreview"));
        return int(QDialog::Rejected);
    });
    click(d, "PreviewButton");
    ASSERT_EQ(reportseam::runs().size(), 2);
    for (const reportseam::Run &run : reportseam::runs()) {
        EXPECT_EQ(run.name, Roll);
        const QStringList texts = run.pages[0].textList();
        EXPECT_TRUE(texts.contains(QStringLiteral("姓名：张三")));
        EXPECT_TRUE(texts.contains(QStringLiteral("精致洗车")));
        EXPECT_TRUE(texts.contains(QStringLiteral("全车打蜡")));
        // The designer's sample data gives a sum of 230.00, different from the 160.00 of the real
        // print above, so each check shows where its values came from.
        EXPECT_TRUE(texts.contains(QStringLiteral("金额合计：230.00")));
        EXPECT_TRUE(texts.contains(QStringLiteral("车牌号码：粤B12345")));
        for (const QString &t : texts)
            EXPECT_FALSE(t.contains(u'{')) << t.toStdString();
    }
    // Runs are recorded in click order: the direct print first, then the preview.
    EXPECT_FALSE(reportseam::runs()[0].preview);
    EXPECT_TRUE(reportseam::runs()[1].preview);
}

TEST_F(ReportDesignTest, UndoneChangesLeaveNothingUnsavedAndASaveReadsBack)
{
    TF_ReportDesign d;
    openRoll(d);
    const ReportTemplate before = d.reportTemplate();
    pick(d, QStringLiteral("会员卡号：{会员卡号}"));
    // Shift with an arrow changes the size instead of the position; together with the text edit
    // and the new box this makes three undoable changes.
    key(d, Qt::Key_Right, 1, Qt::ShiftModifier); // wider
    type<QLineEdit>(d, "EditText", QStringLiteral("卡号：{会员卡号}"));
    click(d, "NewBoxButton");
    EXPECT_TRUE(d.isModified());
    for (int i = 0; i < 3; ++i)
        click(d, "UndoButton");
    // Undoing back to the opened state clears the modified flag, and with nothing left to undo the
    // undo button is disabled.
    EXPECT_FALSE(d.isModified());
    EXPECT_TRUE(d.reportTemplate() == before);
    EXPECT_FALSE(child<QPushButton>(d, "UndoButton")->isEnabled());
    click(d, "RedoButton");
    EXPECT_TRUE(d.isModified());
    // The redo made it modified again; this undo returns to the original, so the save below must
    // write the original template.
    click(d, "UndoButton");

    ui::seam::expectMessage(QStringLiteral("保存成功！"));
    click(d, "SaveButton");
    // A save with no effective change still writes, and what it writes reads back as the template
    // as it was opened.
    EXPECT_TRUE(onDisk(Roll) == before);
    // Nothing but the template: no file left beside it.
    EXPECT_EQ(QDir(paths::programFile(QStringLiteral("report"))).entryList(QDir::Files).size(), 24);
}

TEST_F(ReportDesignTest, ARefusedOrFailedSaveLeavesTheFileAsItWas)
{
    const QByteArray original = bytes(Roll);
    // Both widths are refused by the same range check: 20000 exceeds the 10000 mm limit, and 0 is
    // not greater than zero.
    for (const char *width : {"20000", "0"}) {
        TF_ReportDesign d;
        openRoll(d);
        type<QDoubleSpinBox>(d, "PageWidth", QString::fromLatin1(width));
        EXPECT_TRUE(d.isModified());
        ui::seam::expectMessage(
            QStringLiteral("报表模板不能保存：纸张宽度要大于0，纸张、区域和元素的尺寸和位置要在0到10000毫米之间。"));
        click(d, "SaveButton");
        // A refused save keeps the change as unsaved, and the file on disk stays byte for byte the
        // same.
        EXPECT_TRUE(d.isModified()) << width;
        EXPECT_EQ(bytes(Roll), original) << width;
        // The answer is queued before close, because closing a modified designer asks whether to
        // save.
        ui::seam::choose(ui::SaveChoice::Discard); // closing drops the change
        d.close();
    }

    // A folder that cannot take the file: said, the designer keeps its change, the old
    // file is untouched.
    TF_ReportDesign d;
    openRoll(d);
    pick(d, QStringLiteral("会员卡号：{会员卡号}"));
    // One Down press moves the card line from y 8 to 8.5, the change that must survive the failed
    // save.
    key(d, Qt::Key_Down);
    const QString folder = paths::programFile(QStringLiteral("report"));
    // The real report folder is moved aside and a plain file is created under its name, so writing
    // the template path beneath it fails.
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".kept")));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    ui::seam::expectMessage(QStringLiteral("文件不能写入：report/Consumption0.rmf"));
    click(d, "SaveButton");
    // A failed write leaves the designer open and still modified, with the moved element in place.
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.isModified());
    EXPECT_EQ(d.reportTemplate().bands[ReportTemplate::Title]->elements[1].y, 8.5);
    // The original file now lives in the moved folder and must still hold its old bytes.
    QFile kept(folder + QStringLiteral(".kept/Consumption0.rmf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), original);
    ui::seam::choose(ui::SaveChoice::Discard);
    d.close();
}

TEST_F(ReportDesignTest, ClosingWithUnsavedChangesOffersSaveDiscardOrCancel)
{
    const QByteArray original = bytes(Roll);
    TF_ReportDesign d;
    openRoll(d);
    // An unmodified designer closes at once; a question here would fail the test, since none was
    // queued.
    click(d, "CloseButton"); // nothing changed: no question
    EXPECT_FALSE(d.isVisible());

    // 取消 stays, with the change.
    openRoll(d);
    click(d, "NewTextButton");
    // The Cancel answer is queued for the question the close click raises.
    ui::seam::choose(ui::SaveChoice::Cancel);
    click(d, "CloseButton");
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.isModified());
    // The question shown is the last recorded message, checked by its exact text.
    EXPECT_EQ(ui::seam::messages().last(), QStringLiteral("报表模板已修改，关闭前是否保存？"));
    // Opening another template asks the same way.
    choose(d, "TemplateCombo", QStringLiteral("综合统计（标准A4）"));
    ui::seam::choose(ui::SaveChoice::Cancel);
    click(d, "OpenButton");
    // Cancelling the question before opening another template keeps the current template open.
    EXPECT_EQ(d.templateFile(), Roll);
    EXPECT_EQ(ui::seam::messages().last(), QStringLiteral("报表模板已修改，打开其他报表前是否保存？"));
    // 不保存 closes and leaves the file as it was.
    ui::seam::choose(ui::SaveChoice::Discard);
    // Escape goes through the same close path as the close button, so the queued Discard answers
    // its question.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(bytes(Roll), original);

    // 保存 writes the change, then closes.
    {
        TF_ReportDesign again;
        openRoll(again);
        click(again, "NewTextButton");
        const ReportTemplate changed = again.reportTemplate();
        // Save answers the question, and then the save's own success message follows, so both are
        // queued before the click.
        ui::seam::choose(ui::SaveChoice::Save);
        ui::seam::expectMessage(QStringLiteral("保存成功！"));
        click(again, "CloseButton");
        EXPECT_FALSE(again.isVisible());
        // What the close wrote is exactly the template held just before closing.
        EXPECT_TRUE(onDisk(Roll) == changed);
    }
    // A save that is refused keeps the designer open.
    TF_ReportDesign refused;
    openRoll(refused);
    type<QDoubleSpinBox>(refused, "PageWidth", QStringLiteral("0"));
    // The save chosen at close fails validation, so the close is abandoned and the window stays
    // up.
    ui::seam::choose(ui::SaveChoice::Save);
    ui::seam::expectMessage(
        QStringLiteral("报表模板不能保存：纸张宽度要大于0，纸张、区域和元素的尺寸和位置要在0到10000毫米之间。"));
    click(refused, "CloseButton");
    EXPECT_TRUE(refused.isVisible());
    // Discard lets this last close go through without another save attempt.
    ui::seam::choose(ui::SaveChoice::Discard);
    refused.close();
}

TEST_F(ReportDesignTest, ANewElementTakesTheFreePlaceNearestTheTopLeftInView)
{
    TF_ReportDesign d;
    // Shown at a fixed size, so the view's visible area and thus where new elements may go are the
    // same on each run.
    openShownRoll(d, QSize(1000, 700));
    // The summary of the roll: 62 mm, its lines down to 46.5 mm.
    choose(d, "BandCombo", QStringLiteral("汇总"));
    for (const char *button : {"NewTextButton", "NewLineButton"}) {
        click(d, button);
        QCoreApplication::processEvents();
        // The band is read again after each click, because adding an element may replace the
        // template data.
        const ReportBand &summary = *d.reportTemplate().bands[ReportTemplate::Summary];
        EXPECT_DOUBLE_EQ(summary.height, 62) << button;
        const ReportElement &e = summary.elements.last();
        EXPECT_DOUBLE_EQ(e.x, 0) << button;
        // The summary is 62 mm tall with lines down to 46.5 mm, so a free place near the top left
        // lies at x 0 between 46.5 and 52.5, and the band keeps its height.
        EXPECT_GE(e.y, 46.5) << button;
        EXPECT_LE(e.y, 52.5) << button;
    }
    // A band without room grows by the new element's height, which goes under what it holds.
    choose(d, "BandCombo", QStringLiteral("数据集1明细"));
    click(d, "NewTextButton");
    const ReportBand &detail = *d.reportTemplate().bands[ReportTemplate::bandIndex(1, 1)];
    // The detail band is 5 mm tall and full, so adding a 5 mm text grows it to 10 with the text at
    // y 5, under what was there.
    EXPECT_DOUBLE_EQ(detail.height, 10);
    EXPECT_DOUBLE_EQ(detail.elements.last().y, 5);
    ui::seam::choose(ui::SaveChoice::Discard);
    d.close();
}

namespace {
// Where the element lies on the page view, in the view's pixels: the page's bands stand one
// under another inside the margin.
QRect onView(QGraphicsView *view, const ReportTemplate &t, int band, const ReportElement &e)
{
    // Bands are stacked from the top margin; null bands are skipped, so a missing band adds no
    // height.
    double top = t.margin;
    for (int b = 0; b < band; ++b)
        if (t.bands[b])
            top += t.bands[b]->height;
    // A line's two ends may lie in any order, so its box takes the smaller and larger of each
    // coordinate.
    const QRectF r = e.kind == ReportElement::Line
                         ? QRectF(QPointF(std::min(e.x, e.x2), std::min(e.y, e.y2)), QPointF(std::max(e.x, e.x2), std::max(e.y, e.y2)))
                         : QRectF(e.x, e.y, e.w, e.h);
    // Element coordinates are relative to their band, so they are shifted by the margin and the
    // band's top before being mapped into view pixels.
    return view->mapFromScene(r.translated(t.margin, top)).boundingRect();
}
} // namespace

// On a 1024x768 designer with the page scrolled away from the band, or zoomed in and scrolled
// aside, a new text, line or field is added where the operator sees it, and the band keeps
// its height while the element fits in it.
TEST_F(ReportDesignTest, ANewElementLandsInViewWhereverThePageIsScrolled)
{
    TF_ReportDesign d;
    QGraphicsView *view = openShownRoll(d, QSize(1024, 768));
    // Waiting for the window to be active ensures the key presses below reach the page view.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QCoreApplication::processEvents();
    struct Case {
        const char *band;
        int index;
        int zoomIns;     // Ctrl+plus pressed before
        bool scrollDown; // the view scrolled to the end of the page (else to its top)
        bool room;       // the band has room for the element (the roll's title is full)
    };
    // Each case scrolls the view to the end of the page away from its band: the summary with the
    // view at the top, the title with it at the bottom. Cases with two zoom-ins also start
    // scrolled to the far right.
    const Case cases[] = {
        {"汇总", ReportTemplate::Summary, 0, false, true},
        {"标题", ReportTemplate::Title, 0, true, false},
        {"汇总", ReportTemplate::Summary, 2, false, true},
        {"标题", ReportTemplate::Title, 2, true, false},
    };
    for (const Case &c : cases) {
        // Ctrl+0 resets the zoom to its fitted value, so each case's zoom-ins start from the same
        // scale.
        key(d, Qt::Key_0, 1, Qt::ControlModifier);
        key(d, Qt::Key_Plus, c.zoomIns, Qt::ControlModifier);
        QCoreApplication::processEvents();
        choose(d, "BandCombo", QString::fromUtf8(c.band));
        for (const char *button : {"NewTextButton", "NewLineButton", "AddFieldButton"}) {
            const std::string what = std::string(c.band) + " " + button + " zoom+" + std::to_string(c.zoomIns);
            // The band out of view: the other end of the page, and aside when zoomed in.
            view->verticalScrollBar()->setValue(c.scrollDown ? view->verticalScrollBar()->maximum() : 0);
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
            QCoreApplication::processEvents();
            const double height = d.reportTemplate().bands[c.index]->height;
            // Only with a page taller than the view can the band be out of view, which this test
            // needs.
            ASSERT_GT(view->verticalScrollBar()->maximum(), 0) << what; // the roll is taller than the view
            click(d, button);
            QCoreApplication::processEvents();
            // Events are processed twice so that layout and scrolling triggered by the addition
            // have both settled before the view is measured.
            QCoreApplication::processEvents();
            const ReportTemplate &t = d.reportTemplate();
            const ReportBand &band = *t.bands[c.index];
            if (c.room) {
                // The title has no room, so it may grow; only bands with room must keep their
                // height.
                EXPECT_DOUBLE_EQ(band.height, height) << what;
            }
            // The element in view; one wider than the view (a line of the zoomed page) from its left end.
            const QRect at = onView(view, t, c.index, band.elements.last());
            const QRect room = view->viewport()->rect();
            // An element wider than the viewport cannot fit whole, so only its top left corner
            // must be visible.
            EXPECT_TRUE(at.width() <= room.width() ? room.contains(at) : room.contains(at.topLeft()))
                << what << ": the element at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
                << ", the view " << view->viewport()->width() << "x" << view->viewport()->height();
        }
        // The next case starts from the template as it was opened.
        for (int i = 0; i < 3; ++i)
            click(d, "UndoButton");
        ASSERT_FALSE(d.isModified());
    }
    d.close();
}

TEST_F(ReportDesignTest, ThePreviewOpensOverMostOfTheScreenWithThePageWidthFitting)
{
    TF_ReportDesign d;
    openRoll(d);
    QSize size;
    int mode = -1;
    // The dialog is captured by the handler before it would be shown, and its size and the preview
    // widget's zoom mode are recorded.
    ui::seam::modal([&](QDialog *dlg) {
        size = dlg->size();
        if (auto *view = dlg->findChild<QPrintPreviewWidget *>())
            mode = view->zoomMode();
        return int(QDialog::Rejected);
    });
    click(d, "PreviewButton");
    const QSize room = d.screen()->availableGeometry().size();
    // Multiplying by 10 and 8 checks that the dialog covers at least 80% of the screen's available
    // width and height without floating-point division.
    EXPECT_GE(size.width() * 10, room.width() * 8);
    EXPECT_GE(size.height() * 10, room.height() * 8);
    EXPECT_EQ(mode, int(QPrintPreviewWidget::FitToWidth));
}

TEST_F(ReportDesignTest, TheZoomKeysAndButtonsScaleThePage)
{
    TF_ReportDesign d;
    d.resize(1000, 700);
    openRoll(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QCoreApplication::processEvents();
    auto *view = child<QGraphicsView>(d, "PageView");
    // The page opens as wide as the view, its band names and edges beside it in view.
    const QRectF scene = view->scene()->sceneRect();
    EXPECT_LE(view->mapFromScene(scene.topRight()).x(), view->viewport()->width());
    // The fitted page's right edge lies between 80% and 100% of the viewport width, leaving room
    // beside the page for band names and edges.
    EXPECT_GE(view->mapFromScene(scene.topRight()).x(), view->viewport()->width() * 8 / 10);
    const double fit = d.zoom();
    click(d, "ZoomInButton");
    // Each zoom step scales by 1.25: one step in gives fit×1.25, two out give fit÷1.25, and one in
    // returns to fit.
    EXPECT_NEAR(d.zoom(), fit * 1.25, 1e-6);
    key(d, Qt::Key_Minus, 1, Qt::ControlModifier);
    key(d, Qt::Key_Minus, 1, Qt::ControlModifier);
    EXPECT_NEAR(d.zoom(), fit / 1.25, 1e-6);
    key(d, Qt::Key_Plus, 1, Qt::ControlModifier);
    EXPECT_NEAR(d.zoom(), fit, 1e-6);
    click(d, "ZoomOutButton");
    // After a step out, Ctrl+0 returns to the fitted zoom.
    key(d, Qt::Key_0, 1, Qt::ControlModifier);
    EXPECT_NEAR(d.zoom(), fit, 1e-6);
    // A bill page at 1024 wide: its right edge and band names in view once fitted.
    choose(d, "TemplateCombo", QStringLiteral("会员消费小票（A4 票据）"));
    click(d, "OpenButton");
    QCoreApplication::processEvents();
    // Opening a wider A4 page refits it, so its right edge again lies within the viewport.
    EXPECT_LE(view->mapFromScene(view->scene()->sceneRect().topRight()).x(), view->viewport()->width());
}

TEST_F(ReportDesignTest, CtrlYAndCtrlShiftZBothRedo)
{
    TF_ReportDesign d;
    openRoll(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    const ReportTemplate before = d.reportTemplate();
    click(d, "NewBoxButton");
    const ReportTemplate after = d.reportTemplate();
    // Both shortcuts are tried on the same change: each undo is followed by one of them, and the
    // result must match the state after the new box.
    for (const QKeyCombination redo : {QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
                                       QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)}) {
        click(d, "UndoButton");
        EXPECT_TRUE(d.reportTemplate() == before);
        key(d, redo.key(), 1, redo.keyboardModifiers());
        EXPECT_TRUE(d.reportTemplate() == after) << redo.toCombined();
    }
    ui::seam::choose(ui::SaveChoice::Discard);
    d.close();
}

TEST_F(ReportDesignTest, TheOpenListHoldsEveryTemplateWithItsWritersValues)
{
    TF_ReportDesign d;
    d.show();
    // 24 templates in the list, the same number of files the save test finds in the report folder.
    EXPECT_EQ(child<QComboBox>(d, "TemplateCombo")->count(), 24);
    struct Case {
        const char *caption, *file;
        QStringList has, lacks;
    } cases[] = {
        {"交班统计（76毫米小票）", "report/U_Change0.rmf", {"rq1", "rq2", "操作员", "营业总额", "会员交费储值卡交费"}, {"交费合计", "分店"}},
        {"交班统计及历史交班明细（标准A4）", "report/U_Change1.rmf", {"营业总额", "交费合计", "欠款合计", "现金消费"}, {"分店"}},
        {"交班统计（58毫米小票）", "report/U_Change2.rmf", {"新增会员数", "代金券收入"}, {"消费欠款"}},
        {"综合统计（76毫米小票）", "report/zhtj0.rmf", {"rq1", "分店", "营业总额"}, {"操作员", "交费合计"}},
        {"综合统计（标准A4）", "report/zhtj1.rmf", {"分店", "实退"}, {"车牌号码"}},
        {"综合统计（58毫米小票）", "report/zhtj2.rmf", {"分店"}, {"数据集1 服务：金额（zje）"}},
        {"储值卡交费小票（21X9.5厘米票据）", "report/Card1.rmf", {"交费金额", "实际存入"}, {"车牌号码"}},
        {"会员消费小票（A4 票据）", "report/Consumption2.rmf", {"车牌号码", "数据集1 服务：金额（zje）", "数据集3 套餐消费：剩余次数（sycs）"}, {"分店"}},
    };
    for (const Case &c : cases) {
        choose(d, "TemplateCombo", QString::fromUtf8(c.caption));
        click(d, "OpenButton");
        EXPECT_EQ(d.templateFile(), QString::fromLatin1(c.file));
        auto *fields = child<QComboBox>(d, "FieldCombo");
        for (const QString &v : c.has)
            EXPECT_GE(fields->findText(v), 0) << c.file << " " << v.toStdString();
        for (const QString &v : c.lacks)
            EXPECT_LT(fields->findText(v), 0) << c.file << " " << v.toStdString();
    }
    // A variable has its value only; a text field can be counted, a number also summed.
    choose(d, "TemplateCombo", QStringLiteral("会员消费小票（A4 票据）"));
    click(d, "OpenButton");
    auto *aggregate = child<QComboBox>(d, "AggregateCombo");
    choose(d, "FieldCombo", QStringLiteral("车牌号码"));
    // The aggregate list gives a plain variable one choice, a text field of a dataset two (no
    // sum), and a numeric field three.
    EXPECT_EQ(aggregate->count(), 1);
    choose(d, "FieldCombo", QStringLiteral("数据集1 服务：员工（tcbz）"));
    EXPECT_EQ(aggregate->count(), 2);
    EXPECT_LT(aggregate->findText(QStringLiteral("合计")), 0);
    choose(d, "FieldCombo", QStringLiteral("数据集1 服务：数量（sl）"));
    EXPECT_EQ(aggregate->count(), 3);
}

TEST_F(ReportDesignTest, TokensNotInTheListAreKeptAndTheWrapMarkSaved)
{
    QByteArray old = bytes(Roll);
    // Adds a token that is not in any field list to the remark text, to show the designer keeps
    // text it does not recognise.
    old.replace("备注：{备注}", "备注：{备注} {旧的变量}");
    {
        QFile f(paths::programFile(Roll));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(old);
    }
    TF_ReportDesign d;
    openRoll(d);
    pick(d, QStringLiteral("备注：{备注} {旧的变量}"));
    // The checkbox reflects the element chosen: the remark wraps, the card number line does not.
    EXPECT_TRUE(child<QCheckBox>(d, "WrapCheck")->isChecked());
    QTest::mouseClick(child<QCheckBox>(d, "WrapCheck"), Qt::LeftButton);
    pick(d, QStringLiteral("会员卡号：{会员卡号}"));
    EXPECT_FALSE(child<QCheckBox>(d, "WrapCheck")->isChecked());
    QTest::mouseClick(child<QCheckBox>(d, "BoldCheck"), Qt::LeftButton);
    choose(d, "AlignCombo", QStringLiteral("右对齐"));
    ui::seam::expectMessage(QStringLiteral("保存成功！"));
    click(d, "SaveButton");
    const ReportTemplate t = onDisk(Roll);
    const QList<ReportElement> &summary = t.bands[ReportTemplate::Summary]->elements;
    // The remark is the ninth summary element; its unknown token is saved unchanged and its wrap
    // turned off.
    EXPECT_EQ(summary[8].text, QStringLiteral("备注：{备注} {旧的变量}"));
    EXPECT_FALSE(summary[8].wrap);
    const ReportElement &card = t.bands[ReportTemplate::Title]->elements[1];
    EXPECT_TRUE(card.bold);
    // Only the horizontal bits of the alignment are compared, since the vertical part is not what
    // the test changed.
    EXPECT_EQ(card.align & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST_F(ReportDesignTest, TheMouseMovesAndSizesElementsAndBands)
{
    TF_ReportDesign d;
    QGraphicsView *view = openShownRoll(d, QSize(1100, 800));
    // Converts millimetres on the scene into viewport pixels, so the drags below are given in page
    // units.
    const auto at = [view](QPointF mm) { return view->mapFromScene(mm); };
    // The card number line: page margin 3, title at the top, text at y 8, 70 × 5.
    const QPointF inside(3 + 10, 3 + 8 + 2.5);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(inside));
    // A press both selects the element under it and reports its band and index.
    EXPECT_EQ(d.currentBand(), ReportTemplate::Title);
    EXPECT_EQ(d.currentElement(), 1);
    QTest::mouseMove(view->viewport(), at(inside + QPointF(2, 1)));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(inside + QPointF(2, 1)));
    QCoreApplication::processEvents();
    ReportElement e = d.reportTemplate().bands[ReportTemplate::Title]->elements[1];
    // The tolerance allows for pixel rounding when mapping millimetres to viewport pixels at the
    // current zoom.
    EXPECT_NEAR(e.x, 2, 0.3);
    EXPECT_NEAR(e.y, 9, 0.3);
    // Its bottom right corner sizes it.
    const QPointF corner(3 + e.x + e.w, 3 + e.y + e.h);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(corner));
    QTest::mouseMove(view->viewport(), at(corner + QPointF(-10, 3)));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(corner + QPointF(-10, 3)));
    QCoreApplication::processEvents();
    const ReportElement sized = d.reportTemplate().bands[ReportTemplate::Title]->elements[1];
    // Dragging the corner by (−10, 3) changes 70 × 5 into 60 × 8 and leaves x unchanged.
    EXPECT_NEAR(sized.w, 60, 0.5);
    EXPECT_NEAR(sized.h, 8, 0.5);
    EXPECT_DOUBLE_EQ(sized.x, e.x);
    // The handle answers over its whole area, its part inside the box too.
    const QPointF grip = QPointF(3 + sized.x + sized.w, 3 + sized.y + sized.h) - QPointF(0.5, 0.5);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(grip));
    QTest::mouseMove(view->viewport(), at(grip + QPointF(4, 0)));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(grip + QPointF(4, 0)));
    QCoreApplication::processEvents();
    const ReportElement regripped = d.reportTemplate().bands[ReportTemplate::Title]->elements[1];
    EXPECT_NEAR(regripped.w, sized.w + 4, 0.5);
    EXPECT_DOUBLE_EQ(regripped.x, sized.x);
    // Undoes the third drag only, to check later that each drag is a single undo step.
    click(d, "UndoButton");
    // The title's bottom edge (at 3 + 80), grabbed beside the page, dragged down makes it taller.
    const QPointF edge(76 + 5, 3 + 80);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(edge));
    QTest::mouseMove(view->viewport(), at(edge + QPointF(0, 6)));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(edge + QPointF(0, 6)));
    QCoreApplication::processEvents();
    // Dragging the edge down 6 mm makes the title 86 mm tall.
    EXPECT_NEAR(d.reportTemplate().bands[ReportTemplate::Title]->height, 86, 0.3);
    // Each drag was one change.
    for (int i = 0; i < 3; ++i)
        click(d, "UndoButton");
    EXPECT_FALSE(d.isModified());
    // Delete removes the chosen element.
    pick(d, QStringLiteral("会员卡号：{会员卡号}"));
    key(d, Qt::Key_Delete);
    // Delete removes the chosen card line, leaving 15 of the title's elements.
    EXPECT_EQ(d.reportTemplate().bands[ReportTemplate::Title]->elements.size(), 15);
    ui::seam::choose(ui::SaveChoice::Discard);
    d.close();
}

TEST_F(ReportDesignTest, PageSizeMarginPrinterAndBandHeightsAreSaved)
{
    TF_ReportDesign d;
    d.show();
    choose(d, "TemplateCombo", QStringLiteral("会员消费小票（A4 票据）"));
    click(d, "OpenButton");
    type<QDoubleSpinBox>(d, "PageHeight", QStringLiteral("280"));
    type<QDoubleSpinBox>(d, "PageMargin", QStringLiteral("4"));
    auto *printer = child<QComboBox>(d, "PrinterCombo");
    // The printer combo is editable, so its name is typed into its line edit and committed with
    // Enter rather than chosen from the list.
    printer->lineEdit()->setFocus();
    printer->lineEdit()->selectAll();
    printer->lineEdit()->insert(QStringLiteral("前台票据打印机"));
    QTest::keyClick(printer->lineEdit(), Qt::Key_Return);
    choose(d, "BandCombo", QStringLiteral("汇总"));
    type<QDoubleSpinBox>(d, "BandHeight", QStringLiteral("70"));
    ui::seam::expectMessage(QStringLiteral("保存成功！"));
    click(d, "SaveButton");
    const ReportTemplate t = onDisk(QStringLiteral("report/Consumption2.rmf"));
    // The A4 width was not touched and is saved as it was, 210 mm.
    EXPECT_DOUBLE_EQ(t.width, 210);
    EXPECT_DOUBLE_EQ(t.height, 280);
    EXPECT_DOUBLE_EQ(t.margin, 4);
    EXPECT_EQ(t.printer, QStringLiteral("前台票据打印机"));
    EXPECT_DOUBLE_EQ(t.bands[ReportTemplate::Summary]->height, 70);
    // A roll stays a roll: its height is kept 0 whatever the page shows.
    choose(d, "TemplateCombo", QStringLiteral("会员消费小票（76毫米小票）"));
    click(d, "OpenButton");
    click(d, "NewLineButton");
    ui::seam::expectMessage(QStringLiteral("保存成功！"));
    click(d, "SaveButton");
    // A roll template has height 0, and saving after an edit keeps it 0.
    EXPECT_DOUBLE_EQ(onDisk(Roll).height, 0);
}

TEST_F(ReportDesignTest, AFileNotOfOurFormatCanStartAgainFromTheDefault)
{
    const QString card = QStringLiteral("report/Card0.rmf");
    {
        QFile f(paths::programFile(card));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file starts like a template but is not one the parser accepts, so opening it fails
        // on format.
        f.write("RMF\x01\x02 a file of another report program");
    }
    const QByteArray foreign = bytes(card);
    {
        TF_ReportDesign d;
        // Refusing the offer to start from the default leaves the file exactly as it was, without
        // saving anything.
        ui::seam::answer(false);
        EXPECT_FALSE(d.openTemplate(card));
        EXPECT_EQ(ui::seam::messages().last(),
                  QStringLiteral("报表模板文件格式不能识别：report/Card0.rmf\n是否从程序自带的默认模板开始设计？"));
    }
    EXPECT_EQ(bytes(card), foreign);
    TF_ReportDesign d;
    d.show();
    ui::seam::answer(true);
    ASSERT_TRUE(d.openTemplate(card));
    // Accepting loads the shipped default in memory and marks it modified, since the file on disk
    // still holds the foreign bytes.
    EXPECT_TRUE(d.isModified());
    ui::seam::expectMessage(QStringLiteral("保存成功！"));
    click(d, "SaveButton");
    EXPECT_FALSE(d.isModified());
    // The saved file reads back equal to the program's own default for that template path.
    EXPECT_TRUE(onDisk(card) == *parseReportTemplate(shippedReportTemplate(card)));
    // A file the program has no default of is only said.
    ui::seam::expectMessage(QStringLiteral("报表模板文件不存在：report/Other0.rmf"));
    // With no file and no default for the path, the open only shows a message and the designer
    // keeps the template it had.
    EXPECT_FALSE(d.openTemplate(QStringLiteral("report/Other0.rmf")));
    EXPECT_EQ(d.templateFile(), card);
}
