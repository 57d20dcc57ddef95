/*
 * Tests two DataModuleUi helpers with a card reader scripted in place of the real one. Read_IC
 * stays false and leaves the edit's text alone until the IC_ICzt and IC_IClx settings are written.
 * After that it fills and selects the text only when a card number comes back. GetString lists the
 * codes stored below a tree item, not the item's own, and gives nothing for a null item or a leaf.
 */
#include "data/MemberCardReader.h"
#include "util/Settings.h"
#include "widgets/DataModuleUi.h"
#include "WindowTest.h"
#include <QLineEdit>
#include <QTreeWidget>

using namespace kv;
using namespace kv::data;

namespace {
class DataModuleUi : public test::WindowTest {};

// Both card kinds return `card` and succeed only when it is non-empty, so clearing it stands for a
// failed read.
class ScriptedReader : public MemberCardReader {
public:
    QString card;
    bool Read4442Card(QWidget *, QString &no) override { no = card; return !card.isEmpty(); }
    bool ReadMifareCard(QWidget *, QString &no) override { no = card; return !card.isEmpty(); }
};
} // namespace

TEST_F(DataModuleUi, ReadIcFillsTheEditOnlyWhenACardIsRead)
{
    auto owned = std::make_unique<ScriptedReader>();
    // The raw pointer is taken before the move because `owned` is empty afterwards, and the test
    // still changes the card through it.
    ScriptedReader *reader = owned.get();
    setCardReader(std::move(owned));
    QLineEdit edit;
    edit.setText("typed");
    reader->card = "0001234";
    EXPECT_FALSE(widgets::Read_IC(nullptr, &edit)); // reader off
    EXPECT_EQ(edit.text(), "typed");
    settings::write(settings::IC_ICzt, true);
    settings::write(settings::IC_IClx, 1);
    EXPECT_TRUE(widgets::Read_IC(nullptr, &edit));
    EXPECT_EQ(edit.text(), "0001234");
    EXPECT_EQ(edit.selectedText(), "0001234");
    reader->card.clear();
    edit.setText("typed");
    EXPECT_FALSE(widgets::Read_IC(nullptr, &edit));
    EXPECT_EQ(edit.text(), "typed");
    EXPECT_FALSE(widgets::Read_IC(nullptr, nullptr));
}

TEST_F(DataModuleUi, CategoryCodesBelowATreeNode)
{
    QTreeWidget tree;
    auto node = [](QTreeWidgetItem *parent, const QString &code) {
        auto *n = new QTreeWidgetItem(parent);
        n->setData(0, Qt::UserRole, code);
        return n;
    };
    auto *root = new QTreeWidgetItem(&tree);
    root->setData(0, Qt::UserRole, "00000001");
    auto *a = node(root, "00000002");
    node(a, "00000004");
    node(root, "00000003");
    node(root, "x'y\"z");
    // The order is depth-first: 00000004, under 00000002, comes before its sibling 00000003. Quote
    // characters pass through unchanged.
    EXPECT_EQ(widgets::GetString(root), (QStringList{"00000002", "00000004", "00000003", "x'y\"z"}));
    EXPECT_TRUE(widgets::GetString(nullptr).isEmpty());
    EXPECT_TRUE(widgets::GetString(a->child(0)).isEmpty());
}
