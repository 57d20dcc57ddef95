/*
 * Checks that installChineseTranslations loads Qt's own Chinese catalogues, so standard
 * message-box buttons and the file and print-preview dialogs speak Chinese.
 */
#include "util/Application.h"
#include <QAbstractButton>
#include <QMessageBox>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {
// True when any character lies in the CJK Unified Ideographs block, U+4E00 to U+9FFF.
bool hasChinese(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}
} // namespace

TEST(Translations, MessageBoxButtonsAndFileDialogsSpeakChinese)
{
    QTranslator *t = kv::installChineseTranslations(*qApp);
    ASSERT_NE(t, nullptr) << "Qt's Chinese translations (qt6-translations-l10n) are not installed";
    QMessageBox box(QMessageBox::Question, "t", "t", QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        EXPECT_TRUE(hasChinese(box.button(b)->text())) << box.button(b)->text().toStdString();
    EXPECT_TRUE(hasChinese(QCoreApplication::translate("QFileDialog", "Look in:")));
    EXPECT_TRUE(hasChinese(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview")));
    // The translator is removed from the application before it is deleted, so no lookup can reach
    // a freed translator; the caller owns what installChineseTranslations returns.
    QCoreApplication::removeTranslator(t);
    delete t;
}
