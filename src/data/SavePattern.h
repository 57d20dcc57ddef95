#pragma once
#include <QString>
#include <functional>
#include <stdexcept>

class QWidget;

namespace kv::data {

class TRmoHelper;

// Thrown inside a save when a check against the database refuses it ("already exists").
class SaveRefused : public std::runtime_error {
public:
    explicit SaveRefused(const QString &text, const QString &caption = QStringLiteral("系统信息"))
        : std::runtime_error(text.toStdString()), m_text(text), m_caption(caption) {}
    const QString &text() const { return m_text; }
    const QString &caption() const { return m_caption; }

private:
    QString m_text;
    QString m_caption;
};

// The save of every window: begin, the body, commit. A refusal rolls back and shows its
// text; any error rolls back and shows the error text under "保存失败". True when committed.
bool runSave(const std::function<void()> &body, QWidget *parent = nullptr);
bool runSave(TRmoHelper &helper, const std::function<void()> &body, QWidget *parent = nullptr);

} // namespace kv::data
