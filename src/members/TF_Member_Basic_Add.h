#pragma once
#include "members/MemberEditorStore.h"
#include "members/TF_Member_Temp.h"
#include "widgets/MemberOpeners.h"
#include <QDialog>
#include <QSize>
#include <memory>

class QTableWidget;

namespace Ui { class TF_Member_Basic_Add; }

namespace kv::members {

// "添加会员" / "修改会员": the member's data, the card type and package sold with a new
// card, the cars, the remark and the introducer with the reward.
class TF_Member_Basic_Add : public QDialog {
    Q_OBJECT
public:
    explicit TF_Member_Basic_Add(QWidget *parent = nullptr);
    ~TF_Member_Basic_Add() override;

    // Edit mode for that member (before prepare()).
    void setModify(const QString &memberId);
    // Opened by the consumption panel: a save always closes the window.
    void fromConsumptionPanel();
    // A new member from a prospect: name, phone and address filled in (after prepare()).
    void fromProspect(const QString &name, const QString &tel, const QString &address);
    // Loads the pick lists, clears the operator's package lines and proposes the card
    // number (add) or fills the member (edit); false (shown) when that fails.
    bool prepare();

    bool editMode() const { return m_edit; }
    // The card number of the last member saved, and how many were saved.
    QString savedId() const { return m_savedId; }
    int savedCount() const { return m_saved; }
    // Called after each save that keeps the window open for the next member.
    std::function<void(const QString &memberId)> onSavedAndContinued;

public slots:
    void Button1Click(); // 保存(F5)
    void AdvComboBox3Change();
    void AdvComboBox5Change();
    void SpeedButton1Click();  // new card type
    void SpeedButton9Click();  // new adviser
    void SpeedButton2Click();  // add a package line
    void SpeedButton3Click();  // modify the current line
    void SpeedButton4Click();  // delete the current line
    void SpeedButton10Click(); // the ID panel
    void SpeedButton13Click(); // the introducer list
    void BitBtn1Click();       // pick the introducer

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadLines();
    void linesChanged();
    void introducerSearch(const QString &text);
    void showIntroducers(const QString &text);
    void hideIntroducers();
    void resetCars(int rows = 9);
    void setCars(const QVector<editor::Car> &cars);
    QVector<editor::Car> cars() const;
    void carKey(QKeyEvent *e);
    editor::Entry entry() const;
    void afterCommit(const editor::Entry &e, qint64 awarded, const std::optional<data::Settlement> &pay);
    void resetForNext();
    std::unique_ptr<Ui::TF_Member_Basic_Add> ui;
    bool m_edit = false;
    QString m_editId;
    QVector<editor::Choice> m_cardTypes;
    QVector<editor::Choice> m_packages;
    QString m_introducerId;
    bool m_quietIntroducer = false;
    QSize m_sizeBeforeIntroducers; // the window's size before the picker made it taller
    QString m_savedId;
    int m_saved = 0;
};

// The editor as other modules open it (widgets::openMemberEditor): the add of the
// consumption panel, or the member with that card number.
bool openMemberEditor(QWidget *parent, widgets::MemberEditorMode mode, const QString &memberId, QString *savedId);
// "转正": the editor adding the prospect as a member; true when the member was saved.
bool convertProspect(QWidget *parent, const ProspectDetails &prospect);

} // namespace kv::members
