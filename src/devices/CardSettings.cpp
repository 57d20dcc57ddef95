/*
 * Loads, checks and saves the IC card reader settings group, both in Sys_Parameter and in this
 * desk's [IC] copy, and moves it to and from a window's controls. CardGroup holds the password in
 * clear, and it is enciphered on every write. cardPasswordReading deciphers a stored value.
 * runCardGroupSave writes the database within one transaction through widgets::runSave. Only after
 * the commit does it run after() and write the desk copy.
 */
#include "devices/CardSettings.h"
#include "util/Captions.h"
#include "data/SavePattern.h"
#include "data/TMyADOQuery.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include "widgets/ErrorBox.h"
#include "widgets/RunSave.h"
#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace kv::devices {

QString cardPasswordReading(const QString &stored)
{
    // The test accepts exactly 6 or 12 hex digits after trimming. The unary plus turns the
    // captureless lambda into a plain function pointer for ReadingOfForm.
    static const auto hasCodeForm = [](const QString &text) {
        static const QRegularExpression code(QStringLiteral("^(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{12})$"));
        return code.match(text.trimmed()).hasMatch();
    };
    return ReadingOfForm(stored, settings::cipherKey(), +hasCodeForm);
}

CardGroup readCardGroup()
{
    CardGroup g;
    g.enabled = settings::read(settings::IC_ICzt);
    g.kind = settings::read(settings::IC_IClx);
    g.port = settings::read(settings::IC_ICdk);
    // A password that cannot be read becomes empty rather than an exception.
    try {
        g.password = cardPasswordReading(settings::read(settings::IC_ICPWD));
    } catch (const std::exception &) {
        g.password.clear();
    }
    return g;
}

void checkCardGroup(const CardGroup &g)
{
    // A disabled reader is saved with any password, an empty one included.
    if (!g.enabled)
        return;
    const QString pwd = g.password.trimmed();
    const QString &field = cardGroupField::Password;
    if (pwd.isEmpty())
        throw data::SaveRefused(QStringLiteral("IC卡密码不能为空，请重新输入！"), ui::InfoCaption, field);
    // Kind 0 with "ffff" (4 characters) is refused, and kind 1 needs 12. Any other kind passes
    // with any non-empty password, and hex content is not checked here.
    if (g.kind == 0 && pwd.size() != 6)
        throw data::SaveRefused(QStringLiteral("IC卡密码必须是6位，请重新输入！"), ui::InfoCaption, field);
    if (g.kind == 1 && pwd.size() != 12)
        throw data::SaveRefused(QStringLiteral("IC卡密码必须是12位，请重新输入！"), ui::InfoCaption, field);
}

void saveCardGroup(data::Tx &, const CardGroup &g)
{
    checkCardGroup(g);
    data::TMyADOQuery q;
    // The update has no WHERE clause, so every Sys_Parameter row gets these values.
    q.setSql(QStringLiteral("update Sys_Parameter set IC=:v0,IC_LX=:v1,IC_DK=:v2,IC_MM=:v3"));
    // Enabled is stored as 1 or 0, and the password trimmed and enciphered.
    q.setParams({g.enabled ? 1 : 0, g.kind, g.port, EncipherText(g.password.trimmed(), settings::cipherKey())});
    q.ExecSQL();
}

void writeCardGroupCopy(const CardGroup &g)
{
    const QString pwd = g.password.trimmed();
    settings::write(settings::IC_ICzt, g.enabled);
    settings::write(settings::IC_IClx, g.kind);
    settings::write(settings::IC_ICdk, g.port);
    // An empty password stays empty rather than enciphered, and the card readers treat empty as
    // the factory default.
    settings::write(settings::IC_ICPWD, pwd.isEmpty() ? QString() : EncipherText(pwd, settings::cipherKey()));
}

bool runCardGroupSave(const CardGroup &g, QWidget *parent, const std::function<void(data::Tx &)> &alsoWrite,
                      const std::function<void()> &after)
{
    const bool committed = widgets::runSave(
        [&](data::Tx &tx) {
            if (alsoWrite)
                alsoWrite(tx);
            saveCardGroup(tx, g);
        },
        parent);
    // A refused or failed save returns before after() and the desk copy, so neither runs for an
    // uncommitted group.
    if (!committed)
        return false;
    if (after)
        after();
    // A failure writing the copy is shown by guarded and gives false even though the database is
    // already committed.
    if (!widgets::guarded<std::exception>(parent, [&] { writeCardGroupCopy(g); }))
        return false;
    return true;
}

QString cardPasswordHint(int kind)
{
    // Kind 1 gets the 12-digit hint; every other index gets the 6-digit one.
    return kind == 1 ? QStringLiteral("原始密码为：ffffffffffff，长度必须是12位。")
                     : QStringLiteral("原始密码为：ffffff，长度必须是6位。");
}

void CardGroupFields::bind(const CardGroup &g) const
{
    password->setEchoMode(QLineEdit::Password);
    // The code goes to the card as hex digits.
    password->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,12}")), password));
    enabled->setChecked(g.enabled);
    // clamp keeps a stored value out of range on a real item: port 9 with 4 items shows index 3.
    kind->setCurrentIndex(std::clamp(g.kind, 0, kind->count() - 1));
    port->setCurrentIndex(std::clamp(g.port, 0, port->count() - 1));
    password->setText(g.password);
    QLabel *h = hint;
    h->setText(cardPasswordHint(kind->currentIndex()));
    // The hint is rewritten on every kind change, for as long as the label exists.
    QObject::connect(kind, &QComboBox::currentIndexChanged, h, [h](int i) { h->setText(cardPasswordHint(i)); });
}

CardGroup CardGroupFields::value() const
{
    CardGroup g;
    g.enabled = enabled->isChecked();
    g.kind = kind->currentIndex();
    g.port = port->currentIndex();
    g.password = password->text();
    return g;
}

} // namespace kv::devices
